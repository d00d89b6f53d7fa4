#include "core/FitParameters.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "config/InputConfig.h"
#include "config/LayerComposition.h"
#include "config/ParameterEntry.h"
#include "core/CoreError.h"
#include "core/LayerModel.h"
#include "core/NaturalOrder.h"

namespace dorvane {

namespace {

// Setup parameters of every method, in this order, with the defaults of a
// fresh setup.
const std::pair<const char*, double> kSetupParameters[] = {
    {"particlesSr", 1e11}, {"calibrationOffset", 0.0}, {"calibrationLinear", 2.6},
    {"calibrationQuadratic", 0.0}, {"fwhm", 25.0}, {"beamEnergy", 2950.0}, {"beamSpread", 0.0},
};

// A missing or wrongly typed list counts as empty.
template <typename List>
const List* listValue(const ConfigBase& section, std::string_view key) {
    const SettingValue* value = section.getPtr(key);
    return value == nullptr ? nullptr : std::get_if<List>(value);
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isSetupParameter(const std::string& name) {
    return std::any_of(setupParameterNames().begin(), setupParameterNames().end(),
                       [&name](const std::string& setupName) { return endsWith(name, "_" + setupName); });
}

// The names as the model lists them, the layers' in the order a reader
// counts them (Thickness_2 before Thickness_10): the setup parameters first,
// as they come, then the layers' parameters.
std::string joined(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        const bool leftSetup = isSetupParameter(left);
        const bool rightSetup = isSetupParameter(right);
        if (leftSetup || rightSetup) return leftSetup && !rightSetup;
        return naturalLess(left, right);
    });
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The known names of the kind of `name`: the same setup quantity of every
// method, or the layer parameters of the same prefix (Thickness_, Cons_ ...).
std::vector<std::string> namesOfSameKind(const std::string& name, const std::vector<std::string>& known) {
    std::string prefix;
    std::string suffix;
    for (const std::string& setupName : setupParameterNames()) {
        if (endsWith(name, "_" + setupName)) suffix = "_" + setupName;
    }
    if (suffix.empty()) {
        const std::size_t underscore = name.find('_');
        if (underscore == std::string::npos) return {};
        prefix = name.substr(0, underscore + 1);
    }
    std::vector<std::string> same;
    for (const std::string& candidate : known) {
        if (suffix.empty() ? candidate.rfind(prefix, 0) == 0 : endsWith(candidate, suffix)) same.push_back(candidate);
    }
    return same;
}

std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A profile parameter's name read back: its profile, layer (from 1) and the
// composition entry it belongs to ("Poly_2_Si_1": Polynomial, 2, "Si").
struct ProfileParameterName {
    std::string profile;
    std::string prefix;
    std::size_t layer = 0;
    std::string entry;
};

std::optional<ProfileParameterName> readProfileParameterName(const std::string& name) {
    static const std::pair<const char*, const char*> kProfiles[] = {
        {"Cons_", "Constant"}, {"Poly_", "Polynomial"}, {"Erf_", "Erf-polynomial"}};
    for (const auto& [prefix, profile] : kProfiles) {
        const std::string start(prefix);
        if (name.compare(0, start.size(), start) != 0) continue;
        std::size_t at = start.size();
        while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
        const std::string number = name.substr(start.size(), at - start.size());
        if (number.empty() || number.size() > 9 || number[0] == '0' || at >= name.size() || name[at] != '_') {
            return std::nullopt;
        }
        std::string entry = name.substr(at + 1);
        // What follows the entry: a power's number, or the part of the step.
        const auto cut = [&entry](const std::string& tail) {
            if (entry.size() <= tail.size() || entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0) {
                return false;
            }
            entry.erase(entry.size() - tail.size());
            return true;
        };
        const auto cutNumbered = [&entry](const std::string& tail) {
            const std::size_t digits = entry.find_last_not_of("0123456789");
            if (digits == std::string::npos || digits + 1 == entry.size() || digits + 1 < tail.size()) return false;
            if (entry.compare(digits + 1 - tail.size(), tail.size(), tail) != 0) return false;
            entry.erase(digits + 1 - tail.size());
            return true;
        };
        if (start == "Poly_" && !cutNumbered("_")) return std::nullopt;
        if (start == "Erf_" && !cutNumbered("_poly_") && !cut("_A") && !cut("_a") && !cut("_b") && !cut("_c")) {
            return std::nullopt;
        }
        if (entry.empty()) return std::nullopt;
        return ProfileParameterName{profile, start, std::stoul(number), entry};
    }
    return std::nullopt;
}

// For a profile parameter that the model does not have ("Cons_2_Si"), what
// the layers say of it: the layer it names is not there, its profile is
// another, or its composition has no such entry (the entry was replaced when
// the file was read). Empty for any other name.
std::string profileParameterNote(const std::string& name, const LayerModel& model,
                                 const std::vector<std::string>& parameterizations,
                                 const std::vector<std::string>& compositions) {
    const std::optional<ProfileParameterName> read = readProfileParameterName(name);
    if (!read) return {};
    const std::size_t layers = model.elementParams.size();
    if (read->layer > layers) {
        return "the project has " + std::to_string(layers) + (layers == 1 ? " layer; " : " layers; ");
    }
    const std::size_t layer = read->layer - 1;
    const std::string number = std::to_string(read->layer);
    if (layer < parameterizations.size() && parameterizations[layer] != read->profile) {
        return "layer " + number + " has a " + parameterizations[layer] + " profile, whose parameters are not " +
               read->prefix + " ones; ";
    }
    // The entry as the model reads a layer's entry, without the blanks around it.
    const std::string entry = LayerComposition::nameAsRead(read->entry);
    const auto& entries = model.elementParams[layer];
    const bool listed = std::any_of(entries.begin(), entries.end(), [&entry](const LayerModel::ElementParam& param) {
        return param.element == entry;
    });
    if (listed || layer >= compositions.size()) return {};
    return "layer " + number + " has no entry " + entry + ", its composition being \"" + compositions[layer] +
           "\"; ";
}

// A profile parameter's name with the layer entry it names read as the
// layer model reads the entry, without the blanks around it ("Cons_2_ O" is
// "Cons_2_O"); the name itself for any other.
std::string withEntryAsRead(const std::string& name) {
    const std::optional<ProfileParameterName> read = readProfileParameterName(name);
    if (!read) return name;
    const std::size_t entryStart = read->prefix.size() + std::to_string(read->layer).size() + 1;
    return name.substr(0, entryStart) + LayerComposition::nameAsRead(read->entry) +
           name.substr(entryStart + read->entry.size());
}

// `note` says, when it is not empty, what the layers say of the name.
std::string unknownParameterMessage(const std::string& name, const std::vector<std::string>& known,
                                    const std::string& note = std::string()) {
    std::string text = "Unknown parameter '" + name + "': the model has no parameter of this name; ";
    const auto isKnown = [&known](const std::string& candidate) {
        return std::find(known.begin(), known.end(), candidate) != known.end();
    };
    // A blank typed before or after a name is easy to miss in a table cell.
    const std::string trimmed = trimmedBlanks(name);
    if (trimmed != name && isKnown(trimmed)) return text + "without the blanks around it, it names '" + trimmed + "'.";
    // A composition written "Ti:0.5, O:0.2" names its entry O: rows named
    // after it with the blank are named as the model names them.
    const std::string asRead = withEntryAsRead(trimmed);
    if (asRead != trimmed && isKnown(asRead)) {
        return text + "a layer's entry is named without the blanks around it: it names '" + asRead + "'.";
    }
    text += note;
    const std::vector<std::string> same = namesOfSameKind(name, known);
    if (!same.empty()) return text + "known names of this kind: " + joined(same) + ".";
    if (known.empty()) return text + "it has no parameters at all.";
    return text + "known parameter names: " + joined(known) + ".";
}

// The names each link holds, by link name.
using LinkMembers = std::map<std::string, std::vector<std::string>>;

LinkMembers linkMembers(const std::vector<ParameterConstraint>& constraints) {
    LinkMembers members;
    for (const ParameterConstraint& constraint : constraints) {
        auto& held = members[constraint.name];
        held.insert(held.end(), constraint.parameters.begin(), constraint.parameters.end());
    }
    return members;
}

// The links from `from` that lead back to `to` through links held by links
// (from, ..., to), or nothing when none does.
std::vector<std::string> linkPath(const std::string& from, const std::string& to, const LinkMembers& members) {
    std::map<std::string, std::string> reachedFrom{{from, std::string()}};
    std::vector<std::string> queue{from};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::string current = queue[next];
        if (current == to) {
            std::vector<std::string> path;
            for (std::string at = to; !at.empty(); at = reachedFrom.at(at)) path.insert(path.begin(), at);
            return path;
        }
        const auto held = members.find(current);
        if (held == members.end()) continue;
        for (const std::string& member : held->second) {
            if (members.count(member) != 0 && reachedFrom.emplace(member, current).second) queue.push_back(member);
        }
    }
    return {};
}

// A link sets the parameters it holds; one that holds a link would set
// nothing, and links holding each other in a cycle have no value at all.
std::string linkHeldByLinkMessage(const std::string& link, const std::string& member, const LinkMembers& members) {
    std::string text = "'" + member + "' is a link, not a parameter; a link holds parameters only";
    const std::vector<std::string> back = linkPath(member, link, members);
    if (back.empty()) return text + ".";
    std::string cycle = link;
    for (const std::string& name : back) cycle += " to " + name;
    return text + ", and " + cycle + " is a cycle.";
}

// Calls `visit` with name, bounds and start value of every parameter a fit
// moves, in the optimiser's order: the FREE rows of Analysis.Parameters that
// no link takes over (a linked parameter takes its value from the link), then
// the FREE links.
template <typename Visit>
void forEachFittedParameter(const InputConfig& config, Visit visit) {
    std::set<std::string> linked;
    const auto* constraints = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints");
    if (constraints != nullptr) {
        for (const ParameterConstraint& constraint : *constraints) {
            linked.insert(constraint.parameters.begin(), constraint.parameters.end());
        }
    }
    if (const auto* entries = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters")) {
        for (const ParameterEntry& entry : *entries) {
            if (isFreeStatus(entry.status) && linked.count(entry.name) == 0) {
                visit(entry.name, entry.lower, entry.upper, entry.value);
            }
        }
    }
    if (constraints == nullptr) return;
    for (const ParameterConstraint& constraint : *constraints) {
        if (isFreeStatus(constraint.status)) visit(constraint.name, constraint.lower, constraint.upper, constraint.value);
    }
}

}  // namespace

const std::vector<std::string>& setupParameterNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [name, value] : kSetupParameters) list.emplace_back(name);
        return list;
    }();
    return names;
}

std::vector<std::pair<std::string, double>> get_all_parameters(const InputConfig& config) {
    std::vector<std::string> methods;
    if (const auto* table = listValue<std::shared_ptr<SettingTable>>(config.iba, "Methods");
        table != nullptr && *table != nullptr) {
        for (const auto& entry : (*table)->map) methods.push_back(entry.first);
        std::sort(methods.begin(), methods.end());
    }

    std::vector<std::pair<std::string, double>> all;
    for (const std::string& method : methods) {
        for (const auto& [setupName, value] : kSetupParameters) all.emplace_back(method + "_" + setupName, value);
    }

    const LayerModel model(config.layers);
    std::vector<std::pair<std::string, double>> layerParameters(model.parameters.begin(),
                                                                model.parameters.end());
    std::sort(layerParameters.begin(), layerParameters.end());
    all.insert(all.end(), layerParameters.begin(), layerParameters.end());
    return all;
}

namespace {

// The model's parameter names, and a message for a name that names none of
// them with the known names of its kind (the layers are looked at only for
// such a name).
class ParameterNaming {
public:
    explicit ParameterNaming(const InputConfig& config) : m_config(config) {
        for (const auto& [name, value] : get_all_parameters(config)) m_known.push_back(name);
        m_knownSet.insert(m_known.begin(), m_known.end());
    }

    bool knows(const std::string& name) const { return m_knownSet.count(name) != 0; }

    std::string unknown(const std::string& name) {
        if (!m_model) m_model.emplace(m_config.layers);
        const auto* parameterizations = listValue<std::vector<std::string>>(m_config.layers, "Parameterization");
        const auto* compositions = listValue<std::vector<std::string>>(m_config.layers, "ElementsPerLayer");
        return unknownParameterMessage(
            name, m_known,
            profileParameterNote(name, *m_model, parameterizations ? *parameterizations : std::vector<std::string>{},
                                 compositions ? *compositions : std::vector<std::string>{}));
    }

private:
    const InputConfig& m_config;
    std::vector<std::string> m_known;
    std::set<std::string> m_knownSet;
    std::optional<LayerModel> m_model;
};

std::vector<std::string> parameterRowNames(const InputConfig& config) {
    std::vector<std::string> names;
    if (const auto* entries = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters")) {
        for (const ParameterEntry& entry : *entries) names.push_back(entry.name);
    }
    return names;
}

std::vector<LinkNameFinding> linkNameFindings(const InputConfig& config, ParameterNaming& naming) {
    std::vector<LinkNameFinding> findings;
    const auto* constraints = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints");
    if (constraints == nullptr) return findings;
    const std::vector<std::string> rows = parameterRowNames(config);
    const std::set<std::string> listed(rows.begin(), rows.end());
    const LinkMembers members = linkMembers(*constraints);
    for (const ParameterConstraint& constraint : *constraints) {
        // Results hold values by name: the link's value would replace the
        // parameter's, and the parameter itself would no longer be fitted.
        if (naming.knows(constraint.name) || listed.count(constraint.name) != 0) {
            findings.push_back({constraint.name, LinkNameFinding::Kind::NamedLikeAParameter,
                                "Constraint " + constraint.name + ": the link has the name of the parameter '" +
                                    constraint.name + "'; a link needs a name of its own."});
        }
        for (const std::string& name : constraint.parameters) {
            if (members.count(name) != 0 && !naming.knows(name)) {
                findings.push_back({constraint.name, LinkNameFinding::Kind::HoldsALink,
                                    "Constraint " + constraint.name + ": " +
                                        linkHeldByLinkMessage(constraint.name, name, members)});
            } else if (!naming.knows(name)) {
                findings.push_back({constraint.name, LinkNameFinding::Kind::HoldsAnUnknownName,
                                    "Constraint " + constraint.name + ": " + naming.unknown(name)});
            }
        }
    }
    return findings;
}

}  // namespace

std::vector<LinkNameFinding> checkLinkNames(const InputConfig& config) {
    ParameterNaming naming(config);
    return linkNameFindings(config, naming);
}

ValidationReport checkParameterNames(const InputConfig& config) {
    ParameterNaming naming(config);
    ValidationReport report;
    std::set<std::string> held;
    if (const auto* constraints = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints")) {
        for (const ParameterConstraint& constraint : *constraints) {
            held.insert(constraint.parameters.begin(), constraint.parameters.end());
        }
    }
    std::set<std::string> listed;
    std::set<std::string> repeated;
    for (const std::string& name : parameterRowNames(config)) {
        // A name a link holds is reported once, with the link.
        if (!naming.knows(name) && held.count(name) == 0) report.addError("Analysis", "Parameters", naming.unknown(name));
        // A second entry would be dropped or fitted beside the first,
        // whichever of its values the user meant.
        if (!listed.insert(name).second && repeated.insert(name).second) {
            report.addError("Analysis", "Parameters",
                            "Parameter '" + name + "' is listed more than once; each parameter needs one entry.");
        }
    }
    for (const LinkNameFinding& finding : linkNameFindings(config, naming)) {
        report.addError("Analysis", "Parameter_constraints", finding.message);
    }
    return report;
}

std::vector<std::string> fittedParameterNames(const InputConfig& config) {
    std::vector<std::string> names;
    forEachFittedParameter(config, [&names](const std::string& name, double, double, double) { names.push_back(name); });
    return names;
}

FitParameterLayout deriveFitParameters(const InputConfig& config) {
    const ValidationReport names = checkParameterNames(config);
    if (names.hasErrors()) {
        std::string text = "IBASolver: the parameter names of the Analysis section cannot be fitted.";
        for (const Diagnostic& diagnostic : names.diagnostics) text += "\n" + diagnostic.message;
        throw CoreError(text);
    }
    FitParameterLayout layout;
    for (const auto& [name, value] : get_all_parameters(config)) layout.parameterDefaults[name] = value;

    if (const auto* constraints = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints")) {
        layout.constraints = *constraints;
        for (const ParameterConstraint& constraint : layout.constraints) {
            layout.linkNames.insert(constraint.name);
            layout.linkValues[constraint.name] = constraint.value;
            layout.linkedParameters.insert(constraint.parameters.begin(), constraint.parameters.end());
        }
    }

    if (const auto* entries = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters")) {
        for (const ParameterEntry& entry : *entries) layout.parameterDefaults[entry.name] = entry.value;
    }
    forEachFittedParameter(config, [&layout](const std::string& name, double lower, double upper, double start) {
        layout.freeParameterNames.push_back(name);
        layout.bounds.emplace_back(lower, upper);
        layout.startPoint.push_back(start);
    });

    if (layout.freeParameterNames.empty()) {
        throw CoreError(
            "IBASolver: no free parameters to optimize. Mark at least one parameter as FREE in "
            "Analysis.Parameters.");
    }

    for (const auto& entry : layout.parameterDefaults) layout.allParameterNames.push_back(entry.first);
    std::sort(layout.allParameterNames.begin(), layout.allParameterNames.end());
    return layout;
}

std::unordered_map<std::string, double> buildFullParameters(const FitParameterLayout& layout,
                                                            const std::vector<double>& x) {
    std::unordered_map<std::string, double> full = layout.parameterDefaults;
    std::unordered_map<std::string, double> masters = layout.linkValues;
    const std::size_t count = std::min(layout.freeParameterNames.size(), x.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = layout.freeParameterNames[i];
        if (layout.linkNames.count(name) != 0) {
            masters[name] = x[i];
        } else {
            full[name] = x[i];
        }
    }
    for (const ParameterConstraint& constraint : layout.constraints) {
        const auto master = masters.find(constraint.name);
        const double masterValue = master != masters.end() ? master->second : constraint.value;
        const std::size_t targets = std::min(constraint.parameters.size(), constraint.ratios.size());
        for (std::size_t j = 0; j < targets; ++j) {
            full[constraint.parameters[j]] = masterValue * constraint.ratios[j];
        }
    }
    return full;
}

std::vector<double> parameterRow(const FitParameterLayout& layout,
                                 const std::unordered_map<std::string, double>& fullParameters) {
    std::vector<double> row;
    row.reserve(layout.allParameterNames.size());
    for (const std::string& name : layout.allParameterNames) row.push_back(fullParameters.at(name));
    return row;
}

}  // namespace dorvane
