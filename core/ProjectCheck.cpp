#include "core/ProjectCheck.h"

#include "config/InputConfig.h"
#include "config/ParameterEntry.h"
#include "core/BeamSpreadReach.h"
#include "core/FitParameters.h"
#include "core/IBAMethod.h"
#include "core/LayerModel.h"
#include "core/LayerProfileCheck.h"
#include "core/NaturalOrder.h"
#include "core/OptimizerSettings.h"
#include "core/ParserDefinitionKeys.h"
#include "core/ParserDefinitionLookup.h"
#include "core/SetupValuesCheck.h"
#include "core/StateFileExport.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

namespace dorvane {

namespace {

void append(ValidationReport& report, const ValidationReport& more) {
    report.diagnostics.insert(report.diagnostics.end(), more.diagnostics.begin(), more.diagnostics.end());
}

template <typename List>
const List* listValue(const ConfigBase& section, std::string_view key) {
    const SettingValue* value = section.getPtr(key);
    return value == nullptr ? nullptr : std::get_if<List>(value);
}

std::string missingParameterMessage(const std::string& name) {
    return "Missing parameter '" + name +
           "': the model has this parameter, and neither a row of Parameters nor a link gives its value.";
}

// The model's parameters that neither a row nor a link gives a value.
std::vector<std::string> missingParameters(const InputConfig& config) {
    std::set<std::string> given;
    if (const auto* rows = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters")) {
        for (const ParameterEntry& row : *rows) given.insert(row.name);
    }
    if (const auto* links = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints")) {
        for (const ParameterConstraint& link : *links) given.insert(link.parameters.begin(), link.parameters.end());
    }
    std::vector<std::string> missing;
    for (const auto& [name, value] : get_all_parameters(config)) {
        if (given.count(name) == 0) missing.push_back(name);
    }
    std::sort(missing.begin(), missing.end(), naturalLess);
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return missing;
}

// A value of a method's parser definition outside its set would misread
// every spectrum of the method, far from the cause: the definition is
// refused before any fit. An id that names no installed definition is the
// method's own finding.
ValidationReport checkParserDefinitions(const InputConfig& config) {
    ValidationReport report;
    for (const auto& [method, id] : methodParserIds(config)) {
        const std::optional<ParserDefinitions::LoadedDefinition> definition = ParserDefinitions::loadDefinitionById(id);
        if (!definition) continue;
        const std::string refusal = ParserDefinitionKeys::refusalOfValues(definition->table, definition->path);
        if (!refusal.empty()) report.addError(method, "File_type", refusal);
    }
    return report;
}

}  // namespace

bool ProjectCheck::refuses() const {
    return sections.hasErrors() || parameterNames.hasErrors() || !missingParameters.empty();
}

std::vector<std::string> ProjectCheck::parameterAdvice() const {
    std::vector<std::string> advice;
    const bool rowsToRefresh =
        !missingParameters.empty() ||
        std::any_of(parameterNames.diagnostics.begin(), parameterNames.diagnostics.end(),
                    [](const Diagnostic& finding) { return finding.key == "Parameters"; });
    if (rowsToRefresh) {
        advice.push_back("Analysis.Parameters does not match the current model.\n"
                         "Please open Settings > Dorvane Settings, Fit, and click \"Refresh from Config\".");
    }
    if (!linksToChange.empty()) advice.push_back(linkAdvice(linksToChange));
    return advice;
}

std::string linkAdvice(const std::vector<std::string>& links) {
    if (links.empty()) return {};
    std::string named;
    for (std::size_t i = 0; i < links.size(); ++i) {
        named += (i == 0 ? "" : i + 1 == links.size() ? " and " : ", ") + links[i];
    }
    const bool one = links.size() == 1;
    return "Analysis.Parameter_constraints: the link" + std::string(one ? " " : "s ") + named +
           (one ? " cannot be fitted as it is" : " cannot be fitted as they are") +
           ", and \"Refresh from Config\" leaves links as they are.\n"
           "Please change " + (one ? "it" : "them") +
           " in the Parameter Links table (Settings > Dorvane Settings, Fit).";
}

std::vector<Diagnostic> ProjectCheck::findings() const {
    std::vector<Diagnostic> all = sections.diagnostics;
    all.insert(all.end(), parameterNames.diagnostics.begin(), parameterNames.diagnostics.end());
    for (const std::string& name : missingParameters) {
        all.push_back({1, "Analysis", "Parameters", missingParameterMessage(name)});
    }
    return all;
}

ProjectCheck checkProjectBeforeFit(InputConfig& config) {
    ProjectCheck check;
    // What the file gave that could not be used is named first: the values
    // in its place are no value the user gave.
    check.sections.diagnostics = config.unusableSettings();
    for (Diagnostic diagnostic : config.precheck().diagnostics) {
        // A section keeps a parameter's or a link's value outside its bounds
        // as the file says, with a warning; no fit may start from it.
        const bool outOfBounds = diagnostic.section == "Analysis" &&
                                 (diagnostic.key == "Parameters" || diagnostic.key == "Parameter_constraints");
        if (outOfBounds) diagnostic.level = 1;
        // What the file gave is named once.
        const auto& named = check.sections.diagnostics;
        const bool said = std::any_of(named.begin(), named.end(), [&diagnostic](const Diagnostic& d) {
            return d.level == diagnostic.level && d.section == diagnostic.section && d.key == diagnostic.key &&
                   d.message == diagnostic.message;
        });
        if (!said) check.sections.diagnostics.push_back(std::move(diagnostic));
    }
    // The species of the layers are known only to the element tables: they
    // are checked once the sections are sound, and so, once the species are,
    // are the names of the fitted values, which only the layer model the
    // sections describe knows.
    if (!check.sections.hasErrors()) {
        append(check.sections, checkLayerSpecies(config.layers));
        append(check.sections, checkBeamSpreadReach(config));
        append(check.sections, checkSetupValues(config));
    }
    if (!check.sections.hasErrors()) {
        try {
            check.parameterNames = checkParameterNames(config);
            for (const LinkNameFinding& finding : checkLinkNames(config)) {
                if (std::find(check.linksToChange.begin(), check.linksToChange.end(), finding.link) ==
                    check.linksToChange.end()) {
                    check.linksToChange.push_back(finding.link);
                }
            }
            check.missingParameters = missingParameters(config);
            if (!check.parameterNames.hasErrors() && check.missingParameters.empty()) {
                append(check.sections, checkLayerProfiles(config));
            }
        } catch (const std::exception& error) {
            check.sections.addError("Layers", "<model>", error.what());
        }
    }
    append(check.sections, checkParserDefinitions(config));
    // The state files of every point would fail where a file takes the
    // folder's name: refused before the first fit, as no folder is made.
    if (const std::optional<std::string> folder = stateFileFolder(config)) {
        const std::string inTheWay = stateFileFolderInTheWay(*folder);
        if (!inTheWay.empty()) {
            check.sections.addError("Analysis", "Result_dir",
                                    inTheWay + "; the state files Export_states asks for are written there.");
        }
    }
    // The optimiser refuses some settings only when a fit starts, and then
    // every point of it fails: they are refused beforehand with its words.
    append(check.sections, checkOptimizerSettings(config));
    return check;
}

}  // namespace dorvane
