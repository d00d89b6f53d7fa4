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

std::optional<PointSpectrumSimulations::Job> PointSpectrumSimulations::start(const std::string& sample,
                                                                             const Values& values,
                                                                             const SimulationSettings& settings) {
    if (m_inWorks || failure(sample, values, settings)) return std::nullopt;
    m_inWorks = Job{sample, values, settings, m_store, std::make_shared<CalculationStop>()};
    return m_inWorks;
}

bool PointSpectrumSimulations::finish(const Job& job) {
    if (m_inWorks && m_inWorks->stop == job.stop) m_inWorks.reset();
    return job.store == m_store && !job.stop->requested();
}

const std::string* PointSpectrumSimulations::failure(const std::string& sample, const Values& values,
                                                     const SimulationSettings& wanted) const {
    const auto found = m_failures.find(sample);
    if (found == m_failures.end()) return nullptr;
    const Failure& failed = found->second;
    return failed.values == values && failed.settings.serves(wanted) ? &failed.why : nullptr;
}

void PointSpectrumSimulations::fail(const Job& job, std::string why) {
    m_failures[job.sample] = Failure{job.values, job.settings, std::move(why)};
}

void PointSpectrumSimulations::forget() {
    m_failures.clear();
    callOff();
    ++m_store;
}

void PointSpectrumSimulations::keepOnlyMadeWith(const SimulationSettings& wanted) {
    if (m_inWorks && !m_inWorks->settings.sameSettings(wanted)) callOff();
}

void PointSpectrumSimulations::callOff() {
    if (m_inWorks) m_inWorks->stop->request();
}

}  // namespace dorvane
