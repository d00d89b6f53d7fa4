/*
 * Turns the fit configuration into its ordered stages, each an algorithm name with an evaluation
 * limit.
 */
#include "core/FitStage.h"

#include "config/FitConfig.h"

namespace dorvane {

namespace {

constexpr const char* kDefaultAlgorithm = "ARRDE";
constexpr std::uint64_t kDefaultEvaluationLimit = 10000;

}  // namespace

std::vector<FitStage> fitStages(const FitConfig& fit) {
    std::vector<std::string> pipeline = std::get<std::vector<std::string>>(fit.get("Pipeline"));
    if (pipeline.empty()) pipeline = {kDefaultAlgorithm};
    const auto& limits = std::get<std::vector<std::int64_t>>(fit.get("MaxEvals"));
    std::vector<FitStage> stages;
    for (std::size_t i = 0; i < pipeline.size(); ++i) {
        std::uint64_t limit = kDefaultEvaluationLimit;
        // For three stages with MaxEvals [5000, 20000], the limits are 5000, 20000 and 20000. An
        // empty MaxEvals gives 10000 for each stage.
        if (!limits.empty()) limit = static_cast<std::uint64_t>(i < limits.size() ? limits[i] : limits.back());
        stages.push_back(FitStage{pipeline[i], limit});
    }
    return stages;
}

}  // namespace dorvane
