/*
 * Keeps at most one spectra calculation in the works and one recorded failure per sample. start
 * hands out a job only while none is in the works and no failure of a serving origin is recorded.
 * fail stores the reason under the origin's sample, replacing any earlier one. Calling off only
 * requests the job's shared stop: the job stays in the works until finish is given it.
 */
#include "gui/analysis/PointSpectrumSimulations.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

bool PointSpectrumSimulations::simulates(const ResultEntry& entry) {
    if (!hasFittedValues(entry)) return false;
    return std::all_of(entry.parameters.begin(), entry.parameters.end(),
                       [](const auto& parameter) { return std::isfinite(parameter.second); });
}

PointSpectrumSimulations::Values PointSpectrumSimulations::valuesOf(const ResultEntry& entry) {
    Values values(entry.parameters.begin(), entry.parameters.end());
    std::sort(values.begin(), values.end());
    return values;
}

std::optional<PointSpectrumSimulations::Job> PointSpectrumSimulations::start(const SpectraOrigin& origin,
                                                                             const Values& values) {
    if (m_inWorks || failure(origin)) return std::nullopt;
    m_inWorks = Job{origin, values, std::make_shared<CalculationStop>()};
    return m_inWorks;
}

bool PointSpectrumSimulations::finish(const Job& job) {
    // Compared by its stop, so only the job in the works is cleared; the return still says whether
    // that job's stop was requested.
    if (m_inWorks && m_inWorks->stop == job.stop) m_inWorks.reset();
    return !job.stop->requested();
}

const std::string* PointSpectrumSimulations::failure(const SpectraOrigin& wanted) const {
    const auto found = m_failures.find(wanted.sample);
    if (found == m_failures.end()) return nullptr;
    // One failure is kept per sample, and it blocks only an origin it serves, so a changed request
    // for the same sample may be tried again.
    return found->second.origin.serves(wanted) ? &found->second.why : nullptr;
}

void PointSpectrumSimulations::fail(const Job& job, std::string why) {
    m_failures[job.origin.sample] = Failure{job.origin, std::move(why)};
}

const PointSpectrumSimulations::Job* PointSpectrumSimulations::inWorks() const {
    return m_inWorks ? &*m_inWorks : nullptr;
}

void PointSpectrumSimulations::forget() {
    m_failures.clear();
    callOff();
}

void PointSpectrumSimulations::keepOnlyMadeOf(const SpectraOrigin& wanted) {
    if (m_inWorks && !m_inWorks->origin.sameInputs(wanted)) callOff();
}

void PointSpectrumSimulations::callOff() {
    if (m_inWorks) m_inWorks->stop->request();
}

}  // namespace dorvane
