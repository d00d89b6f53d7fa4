#include "core/ProjectCheck.h"

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "config/ParameterEntry.h"
#include "core/BeamSpreadReach.h"
#include "core/FitParameters.h"
#include "core/LayerModel.h"
#include "core/NaturalOrder.h"
#include "core/OptimizerSettings.h"

#include <algorithm>
#include <optional>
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

// Where the fit takes a parameter's values from: the link that holds it, with
// its ratio, or else its row.
struct ValueSource {
    const ParameterConstraint* link = nullptr;
    double ratio = 1.0;
    const ParameterEntry* row = nullptr;
};

ValueSource sourceOf(const std::string& name, const std::vector<ParameterConstraint>* links,
                     const std::vector<ParameterEntry>* rows) {
    ValueSource source;
    if (links != nullptr) {
        for (const ParameterConstraint& link : *links) {
            const std::size_t held = std::min(link.parameters.size(), link.ratios.size());
            for (std::size_t i = 0; i < held; ++i) {
                if (link.parameters[i] != name) continue;
                source.link = &link;
                source.ratio = link.ratios[i];
                return source;
            }
        }
    }
    if (rows != nullptr) {
        for (const ParameterEntry& row : *rows) {
            if (row.name == name) source.row = &row;
        }
    }
    return source;
}

// The largest value the fit may give a parameter: its value, and its bounds
// too when it is fitted, each times the link's ratio.
double largestReached(double value, double lower, double upper, const std::string& status, double ratio) {
    double largest = value * ratio;
    if (isFreeStatus(status)) largest = std::max({largest, lower * ratio, upper * ratio});
    return largest;
}

// Each concentration of a layer of constant profiles with where its largest
// value, 0 or less, comes from; nothing when one of them may be above 0, when
// the layer's profiles are fitted by other parameters, or when a
// concentration has no value to judge (a missing parameter is said on its
// own).
struct ZeroLayer {
    std::vector<std::string> concentrations;
    bool allLinked = true;
};
std::optional<ZeroLayer> zeroLayer(const LayerModel& model, std::size_t layer,
                                   const std::vector<ParameterConstraint>* links,
                                   const std::vector<ParameterEntry>* rows) {
    ZeroLayer zero;
    for (const LayerModel::ElementParam& entry : model.elementParams[layer]) {
        const std::string name = "Cons_" + std::to_string(layer + 1) + "_" + entry.element;
        if (model.parameters.count(name) == 0) return std::nullopt;
        const ValueSource source = sourceOf(name, links, rows);
        if (source.link != nullptr) {
            const ParameterConstraint& link = *source.link;
            const double largest = largestReached(link.value, link.lower, link.upper, link.status, source.ratio);
            if (largest > 0.0) return std::nullopt;
            zero.concentrations.push_back(name + ", which the link " + link.name +
                                          (source.ratio == 0.0 ? " sets to its value times 0"
                                                               : " sets to at most " + cLocaleNumberText(largest)));
            continue;
        }
        zero.allLinked = false;
        if (source.row == nullptr) return std::nullopt;
        const ParameterEntry& row = *source.row;
        const double largest = largestReached(row.value, row.lower, row.upper, row.status, 1.0);
        if (largest > 0.0) return std::nullopt;
        zero.concentrations.push_back(name + (isFreeStatus(row.status) ? ", fitted up to " : ", FIXED at ") +
                                      cLocaleNumberText(largest));
    }
    if (zero.concentrations.empty()) return std::nullopt;
    return zero;
}

// A layer of constant profiles whose every concentration the fit may give is
// 0 holds no species: every simulation of every point fails on it ("layer has
// no isotopes"). Such a layer is named with each concentration and where its
// 0 comes from. Negative concentrations are the precheck's.
void checkLayerConcentrations(const InputConfig& config, ValidationReport& report) {
    const LayerModel model(config.layers);
    const auto* links = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints");
    const auto* rows = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters");
    for (std::size_t layer = 0; layer < model.elementParams.size(); ++layer) {
        const std::optional<ZeroLayer> zero = zeroLayer(model, layer, links, rows);
        if (!zero) continue;
        std::string listed;
        for (const std::string& concentration : zero->concentrations) {
            listed += (listed.empty() ? "" : "; ") + concentration;
        }
        report.addError("Analysis", zero->allLinked ? "Parameter_constraints" : "Parameters",
                        "Layer " + std::to_string(layer + 1) +
                            " has no species to simulate: no concentration of it can be above 0 (" + listed +
                            "). Give at least one of them a value above 0.");
    }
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

}  // namespace

bool ProjectCheck::refuses() const {
    return sections.hasErrors() || parameterNames.hasErrors() || !missingParameters.empty();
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
    }
    if (!check.sections.hasErrors()) {
        try {
            check.parameterNames = checkParameterNames(config);
            check.missingParameters = missingParameters(config);
            if (!check.parameterNames.hasErrors() && check.missingParameters.empty()) {
                checkLayerConcentrations(config, check.sections);
            }
        } catch (const std::exception& error) {
            check.sections.addError("Layers", "<model>", error.what());
        }
    }
    // The optimiser refuses some settings only when a fit starts, and then
    // every point of it fails: they are refused beforehand with its words.
    append(check.sections, checkOptimizerSettings(config));
    return check;
}

}  // namespace dorvane
