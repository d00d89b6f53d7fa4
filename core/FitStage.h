#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

class FitConfig;

// One step of a fit's pipeline: an optimiser and the most candidates it may score.
struct FitStage {
    std::string algorithm;
    std::uint64_t evaluationLimit = 0;
};

// The steps a fit runs for the Fit section's Pipeline and MaxEvals, in order:
// ARRDE alone when the pipeline names nothing; each step with its own limit,
// the last limit given when MaxEvals is shorter, and 10000 evaluations when
// it is empty. Programs print from here what the solver runs.
std::vector<FitStage> fitStages(const FitConfig& fit);

}  // namespace dorvane
