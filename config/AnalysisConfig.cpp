/*
 * Sets up the Analysis section of the settings: its defaults, a checking rule per key, and checks
 * across keys on the merged settings. The constructor fills the defaults, then the rules, then
 * calls resetToDefaults. furtherCheck warns when the sample list and its count disagree or a
 * parameter lies outside its bounds. It also rewrites both folder keys through settleFolder, and
 * reports errors for inconsistent parameter links, stopping at the first one.
 */
#include "config/AnalysisConfig.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// The system's folder for temporary files; "/tmp" when TMPDIR names
// something that is not a folder.
fs::path temporaryFolder() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : folder;
}

// The same path as the Result_dir default, so an emptied Result_dir goes back to its default.
fs::path fallbackFolder() { return temporaryFolder() / "Dorvane"; }

// Makes the folder under key usable: an unset folder becomes the fallback
// folder, a configured one stays as written even when it does not exist yet.
// One that cannot be examined (a name too long, a folder on the way the user
// may not enter) is reported and also stays: it may be reachable where the
// project runs, and an error would keep the project's value from being stored.
void settleFolder(ValidationReport& report, SettingMap& merged, const std::string& key) {
    std::string configured;
    auto it = merged.find(key);
    if (it != merged.end()) {
        // A value of another type is treated like an unset one.
        if (const auto* text = std::get_if<std::string>(&it->second)) configured = *text;
    }
    const fs::path fallback = fallbackFolder();
    // An empty Spectrum_dir also becomes this fallback, not the bare temporary folder its default
    // holds.
    const fs::path examined = configured.empty() ? fallback : fs::path(configured);
    std::error_code error;
    const bool present = fs::exists(examined, error);
    if (error) {
        report.addWarning("Analysis", key,
                          "The folder cannot be examined (" + error.message() + "): " + examined.string());
    } else if (!present && configured.empty()) {
        std::cout << "[AnalysisConfig] Path check failed for " << key << ": " << examined.string() << "\n";
        report.addWarning("Analysis", key, "Path invalid or not set; using " + fallback.string());
    }
    // Written back in every case, so afterwards the key holds a string; for example an empty
    // Result_dir becomes the temporary folder plus Dorvane.
    merged[key] = examined.string();
}

}  // namespace

AnalysisConfig::AnalysisConfig() : ConfigBase("Analysis") {
    // Qualified calls run this class's own versions, so defaults and rules are in place before
    // resetToDefaults runs.
    AnalysisConfig::defineDefaults();
    AnalysisConfig::defineRules();
    resetToDefaults();
}

void AnalysisConfig::defineDefaults() {
    const fs::path temporary = temporaryFolder();
    defaults["Spectrum_dir"] = temporary.string();
    defaults["Result_dir"] = (temporary / "Dorvane").string();
    defaults["Positioning_mode"] = std::string("Scan");
    defaults["Export_dorv"] = true;
    defaults["Export_xlsx"] = false;
    defaults["Export_states"] = false;
    defaults["Export_log"] = true;
    defaults["Restart_mode"] = std::string("Resume");
    defaults["Sample_selection"] = std::string("All");
    // One selection rule by default: key Chi2, method Minimum, threshold 5000, in the order the
    // rule's description gives.
    defaults["Sample_selection_method"] = std::vector<SelectionMethodEntry>{{"Chi2", "Minimum", 5000.0}};
    // 0 goes with the empty Sample_list; furtherCheck compares the count only when the list is not
    // empty.
    defaults["Number_of_samples"] = std::int64_t{0};
    defaults["Sample_list"] = std::vector<std::string>{};
    defaults["Parameters"] = std::vector<ParameterEntry>{};
    defaults["Parameter_constraints"] = std::vector<ParameterConstraint>{};
}

void AnalysisConfig::defineRules() {
    SettingRule selectionList;
    selectionList.type = SettingType::SelectionMethodList;
    selectionList.description = "List of [key, method, threshold]. Method must be Minimum or Maximum.";
    SettingRule parameterList;
    parameterList.type = SettingType::ParameterList;
    parameterList.description = "List of parameters [name,value,lower,upper,status]";

    rules["Spectrum_dir"] = SettingRule::String("");
    rules["Result_dir"] = SettingRule::String("");
    rules["Positioning_mode"] = SettingRule::Choice({"Scan", "Batch"}, "");
    rules["Export_dorv"] = SettingRule::Bool("");
    rules["Export_xlsx"] = SettingRule::Bool("");
    rules["Export_states"] = SettingRule::Bool("");
    rules["Export_log"] = SettingRule::Bool("");
    rules["Restart_mode"] = SettingRule::Choice({"Resume", "New"}, "");
    rules["Sample_selection"] = SettingRule::Choice({"All", "Custom"}, "");
    rules["Sample_selection_method"] = selectionList;
    rules["Number_of_samples"] = SettingRule::Int(0, 1e9, "");
    rules["Sample_list"] = SettingRule::StringList({}, "");
    rules["Parameters"] = parameterList;
    rules["Parameter_constraints"] = SettingRule::ParamConstraintList(
        "List of [link_name, [param...], [ratio...], value, status, lower, upper]");
    // Each sample, parameter, link and selection rule stands on its own: one
    // that a file gives wrong costs only itself.
    for (const char* key : {"Sample_list", "Parameters", "Parameter_constraints", "Sample_selection_method"}) {
        rules[key].badEntry = BadListEntry::LeftOut;
    }
    rules["Sample_list"].entryNoun = "A sample name";
    rules["Sample_list"].countKey = "Number_of_samples";
}

void AnalysisConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    auto samples = merged.find("Sample_list");
    auto count = merged.find("Number_of_samples");
    if (samples != merged.end() && count != merged.end()) {
        // std::get throws if either value has another type, so this relies on the rules having
        // typed both keys.
        const auto& names = std::get<std::vector<std::string>>(samples->second);
        const std::int64_t expected = std::get<std::int64_t>(count->second);
        // Example: three names with a count of 5 warn; an empty list with any count does not.
        if (!names.empty() && static_cast<std::int64_t>(names.size()) != expected) {
            report.addWarning(name, "Sample_list", "Sample_list size does not match Number_of_samples.");
        }
    }

    settleFolder(report, merged, "Spectrum_dir");
    settleFolder(report, merged, "Result_dir");

    // An out-of-bounds parameter only warns; lower <= value <= upper passes, equal bounds
    // included.
    if (auto it = merged.find("Parameters"); it != merged.end()) {
        if (const auto* parameters = std::get_if<std::vector<ParameterEntry>>(&it->second)) {
            for (const auto& parameter : *parameters) {
                if (parameter.lower > parameter.value || parameter.value > parameter.upper) {
                    report.addWarning(name, "Parameters", "Value out of bounds for " + parameter.name);
                }
            }
        }
    }

    auto it = merged.find("Parameter_constraints");
    if (it == merged.end()) return;
    const auto* constraints = std::get_if<std::vector<ParameterConstraint>>(&it->second);
    if (constraints == nullptr) return;
    const std::string key = "Parameter_constraints";
    std::set<std::string> linkNames;
    std::set<std::string> linkedParameters;
    for (const auto& constraint : *constraints) {
        // Each parameter of a link has one ratio at the same position, so the two lists must be
        // the same length.
        if (constraint.parameters.size() != constraint.ratios.size()) {
            report.addError(name, key, "Constraint " + constraint.name + " parameters/ratios size mismatch.");
            // The first error ends the checks of all later constraints.
            return;
        }
        if (!linkNames.insert(constraint.name).second) {
            report.addError(name, key, "Duplicate constraint name: " + constraint.name);
            return;
        }
        for (const auto& parameter : constraint.parameters) {
            // Example: links over [p, q] and [q, r] fail at q; the break leaves only the inner
            // loop, and hasErrors below ends the outer one.
            if (!linkedParameters.insert(parameter).second) {
                report.addError(name, key, "Parameter " + parameter + " appears in multiple constraints.");
                break;
            }
        }
        // hasErrors looks at the whole report, so an error already in it from earlier checks also
        // ends the loop here, after the first constraint.
        if (report.hasErrors()) return;
        // A link value outside its bounds is only a warning, as for single parameters.
        if (constraint.lower > constraint.value || constraint.value > constraint.upper) {
            report.addWarning(name, key, "Value out of bounds for " + constraint.name);
        }
    }
}

}  // namespace dorvane
