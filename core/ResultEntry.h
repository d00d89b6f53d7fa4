#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FitStatus.h"

namespace dorvane {

// The latest fit result of one sample point as the result store keeps it.
struct ResultEntry {
    FitStatus status = FitStatus::Running;
    double chi2 = std::numeric_limits<double>::infinity();  // infinity: no fit yet
    std::unordered_map<std::string, double> breakdown;      // chi-square by measurement method
    std::uint64_t evalCount = 0;
    double elapsedSeconds = 0.0;
    double x = std::numeric_limits<double>::quiet_NaN();  // NaN: position unknown
    double y = std::numeric_limits<double>::quiet_NaN();
    std::unordered_map<std::string, double> parameters;  // by full parameter name
    // Set by the store on every stored result; whatever a caller puts here is ignored.
    std::uint64_t sequence = 0;
};

// Whether the entry's values are a fit's result: only a fit that finished
// gives a point values. One that failed, was cut off, waits or still runs
// holds the start values or a passing guess, which no view may show as the
// point's own.
inline bool hasFittedValues(const ResultEntry& entry) { return entry.status == FitStatus::Finished; }

// Whether a row read from a file is a fit's result: marked Finished, with a
// finite chi-square, a value for every parameter the fit moves
// (`fittedParameters`, as fittedParameterNames gives them for the project)
// and no parameter value that is not finite. A finished fit writes all of
// them, finite; a row marked Finished without them, or with a nan or an inf
// among its parameters (an edit, another program), holds no values the views
// could show as the point's, whether the project fits that parameter or not.
inline bool isStoredResult(const ResultEntry& entry, const std::vector<std::string>& fittedParameters) {
    if (entry.status != FitStatus::Finished || !std::isfinite(entry.chi2)) return false;
    for (const std::string& name : fittedParameters) {
        if (entry.parameters.count(name) == 0) return false;
    }
    for (const auto& [name, value] : entry.parameters) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

}  // namespace dorvane
