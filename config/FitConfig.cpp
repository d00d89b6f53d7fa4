#include "config/FitConfig.h"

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
    }
}

}  // namespace dorvane
