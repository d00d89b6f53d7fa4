#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/FitStatus.h"

namespace dorvane {

// One row of a results file: the final result of one sample point.
struct FitResult {
    std::string sample;
    double chi2 = 0.0;
    std::unordered_map<std::string, double> breakdown;   // chi-square by measurement method
    std::unordered_map<std::string, double> parameters;  // by full parameter name
    std::uint64_t evalCount = 0;
    FitStatus status = FitStatus::Finished;
};

}  // namespace dorvane
