/*
 * Keeps each pooled QFuture with its shared stop; add prunes ended ones, callOff asks unfinished
 * ones to stop, and waitForEnds blocks until all have ended, then empties the list.
 */
#include "gui/analysis/CalculationsInFlight.h"

#include <algorithm>
#include <utility>

namespace dorvane {

void CalculationsInFlight::add(const QFuture<void>& work, std::shared_ptr<CalculationStop> stop) {
    // Pruning on each add keeps the list from growing with ended work.
    m_calculations.erase(std::remove_if(m_calculations.begin(), m_calculations.end(),
                                        [](const Calculation& ended) { return ended.work.isFinished(); }),
                         m_calculations.end());
    m_calculations.push_back({work, std::move(stop)});
}

void CalculationsInFlight::callOff() {
    for (const Calculation& calculation : m_calculations) {
        if (!calculation.work.isFinished()) calculation.stop->request();
    }
}

void CalculationsInFlight::waitForEnds() {
    for (Calculation& calculation : m_calculations) calculation.work.waitForFinished();
    m_calculations.clear();
}

}  // namespace dorvane
