/*
 * Holds a stop flag and the attached evaluator under one mutex: a request reaches an attached
 * evaluator at once, or is replayed when Listening attaches one.
 */
#include "gui/analysis/CalculationStop.h"

#include "core/IBAChi2.h"

namespace dorvane {

void CalculationStop::request() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requested = true;
    if (m_evaluator) m_evaluator->requestStop();
}

bool CalculationStop::requested() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requested;
}

CalculationStop::Listening::Listening(CalculationStop* stop, IBAChi2& evaluator) : m_stop(stop) {
    if (!m_stop) return;
    const std::lock_guard<std::mutex> lock(m_stop->m_mutex);
    m_stop->m_evaluator = &evaluator;
    if (m_stop->m_requested) evaluator.requestStop();
}

CalculationStop::Listening::~Listening() {
    if (!m_stop) return;
    const std::lock_guard<std::mutex> lock(m_stop->m_mutex);
    // Cleared so a later request() never calls into an evaluator whose Listening has ended.
    m_stop->m_evaluator = nullptr;
}

}  // namespace dorvane
