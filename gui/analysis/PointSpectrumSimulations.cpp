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
                                                                             const Values& values) {
    if (m_running || failure(sample, values)) return std::nullopt;
    m_running = true;
    return Job{sample, values, m_generation};
}

bool PointSpectrumSimulations::finish(const Job& job) {
    if (job.generation != m_generation) return false;
    m_running = false;
    return true;
}

const std::string* PointSpectrumSimulations::failure(const std::string& sample, const Values& values) const {
    const auto found = m_failures.find(sample);
    return found != m_failures.end() && found->second.values == values ? &found->second.why : nullptr;
}

void PointSpectrumSimulations::fail(const Job& job, std::string why) {
    m_failures[job.sample] = Failure{job.values, std::move(why)};
}

void PointSpectrumSimulations::forget() {
    m_failures.clear();
    m_running = false;
    ++m_generation;
}

}  // namespace dorvane
