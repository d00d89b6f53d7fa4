#include "config/FitConfig.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

FitConfig::FitConfig() : ConfigBase("Fit") {
    FitConfig::defineDefaults();
    FitConfig::defineRules();
    resetToDefaults();
}

void FitConfig::defineDefaults() {
    defaults["Pipeline"] = std::vector<std::string>{"ARRDE", "L-BFGS-B"};
    defaults["MaxEvals"] = std::vector<std::int64_t>{4000, 2000};
    defaults["Multiprocessing"] = false;
    defaults["Verbose"] = true;
    defaults["Nparallels"] = std::int64_t{4};
    defaults["Nthreads"] = std::int64_t{10};
    defaults["InitialValues"] = std::string("Combined");
}

void FitConfig::defineRules() {
    rules["Pipeline"] = SettingRule::StringList({"L-BFGS-B", "ARRDE", "LSHADE", "JADE", "DA", "L-BFGS", "Nelder-Mead",
                                                 "CMAES", "BIPOP_aCMAES", "SPSO2011", "DMSPSO", "LSHADE_cnEpSin"},
                                                "");
    rules["MaxEvals"] = SettingRule::IntList(0, 1e7, "");
    // A stage whose optimiser a file names wrong is left out with its limit;
    // a stage whose limit is wrong keeps its optimiser with the default limit.
    rules["Pipeline"].badEntry = BadListEntry::LeftOut;
    rules["Pipeline"].pairedList = "MaxEvals";
    rules["Pipeline"].entryNoun = "An optimiser's name";
    rules["MaxEvals"].badEntry = BadListEntry::StageDefault;
    rules["Multiprocessing"] = SettingRule::Bool("");
    rules["Verbose"] = SettingRule::Bool("");
    rules["Nparallels"] = SettingRule::Int(1, 100000, "");
    rules["Nthreads"] = SettingRule::Int(1, 100000, "");
    rules["InitialValues"] =
        SettingRule::Choice({"Last Fit", "Current Config", "Machine Learning", "Best Fit", "Combined"}, "");
}

void FitConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    const auto& pipeline = std::get<std::vector<std::string>>(merged.at("Pipeline"));
    // A nested list passes the int-list rule, but the solver needs one limit per stage.
    const auto* maxEvals = std::get_if<std::vector<std::int64_t>>(&merged.at("MaxEvals"));
    if (maxEvals == nullptr) {
        report.addError(name, "MaxEvals", "Expected a flat list of integers for key 'MaxEvals'.");
    } else if (pipeline.size() != maxEvals->size()) {
        report.addError(name, "Pipeline", "Pipeline and MaxEvals must have the same length.");
    } else if (!maxEvals->empty() &&
               std::all_of(maxEvals->begin(), maxEvals->end(), [](std::int64_t limit) { return limit == 0; })) {
        // Each point would end without a single candidate scored, and fail.
        report.addError(name, "MaxEvals",
                        "Every stage of the pipeline may score 0 candidates; give at least one stage a MaxEvals "
                        "above 0.");
    }

    // Values of another kind or outside their ranges are the per-key rules' findings.
    const auto inRange = [this](const char* key, const std::int64_t* value) {
        const SettingRule* rule = ruleFor(key);
        return value != nullptr && rule != nullptr && rule->range && static_cast<double>(*value) >= rule->range->min &&
               static_cast<double>(*value) <= rule->range->max;
    };
    const auto* parallels = std::get_if<std::int64_t>(&merged.at("Nparallels"));
    const auto* threads = std::get_if<std::int64_t>(&merged.at("Nthreads"));
    if (!inRange("Nparallels", parallels) || !inRange("Nthreads", threads)) return;
    const std::int64_t solvers = std::min(*parallels, maxParallelSolvers);
    if (*threads <= maxSimulatorThreadsPerMethod / solvers) return;
    const std::string message = "Nparallels x Nthreads = " + std::to_string(solvers) + " x " + std::to_string(*threads) +
                                " simulator threads per measurement method; at most " +
                                std::to_string(maxSimulatorThreadsPerMethod) +
                                " can be started (Nparallels counts up to " + std::to_string(maxParallelSolvers) + ").";
    report.addError(name, "Nthreads", message);
    // Where fewer solvers would do, a set that raises Nparallels is kept out too.
    if (*threads <= maxSimulatorThreadsPerMethod) report.addError(name, "Nparallels", message);
}

}  // namespace dorvane
