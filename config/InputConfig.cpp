#include "config/InputConfig.h"

#include "config/AtomicFile.h"
#include "config/ParameterEntry.h"
#include "config/ReadableListEntries.h"
#include "config/TomlConversion.h"
#include "config/TomlFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <iostream>
#include <sstream>
#include <ostream>
#include <type_traits>
#include <vector>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// The project's path from the root; as given when the current folder, which a
// relative path is taken from, is gone.
std::string absolutePathText(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.string();
}

// The empty list of the kind a rule expects. An empty TOML array carries no
// element kind, so it is read as the empty list its key needs; that keeps
// everything the writer produces loadable.
std::optional<SettingValue> emptyListFor(const SettingRule* rule) {
    if (rule == nullptr) return std::nullopt;
    switch (rule->type) {
        case SettingType::BoolList: return SettingValue(std::vector<bool>{});
        case SettingType::IntList: return SettingValue(std::vector<std::int64_t>{});
        case SettingType::FloatList: return SettingValue(std::vector<double>{});
        case SettingType::StringList: return SettingValue(std::vector<std::string>{});
        case SettingType::ParameterList: return SettingValue(std::vector<ParameterEntry>{});
        case SettingType::ParameterConstraintList: return SettingValue(std::vector<ParameterConstraint>{});
        case SettingType::SelectionMethodList: return SettingValue(std::vector<SelectionMethodEntry>{});
        default: return std::nullopt;
    }
}

void loadSection(const toml::table& table, const std::string& name, ConfigBase& section, ValidationReport& report,
                 bool strict) {
    const toml::node* node = table.get(name);
    if (node == nullptr) return;
    const toml::table* sectionTable = node->as_table();
    if (sectionTable == nullptr) {
        // Ignoring it would silently run the project on the section's defaults.
        report.addError("InputConfig", name, "Section " + name + " must be a table; it is ignored.");
        return;
    }
    SettingMap incoming;
    for (const auto& [tomlKey, node] : *sectionTable) {
        const std::string key(tomlKey.str());
        const auto* array = node.as_array();
        std::optional<SettingValue> empty;
        if (array != nullptr && array->empty()) empty = emptyListFor(section.ruleFor(key));
        incoming[key] = empty ? *empty : tomlNodeToSettingValue(node);
    }
    ValidationReport found = section.set(incoming, strict);
    if (!strict) {
        const std::set<std::string> refused = found.errorKeys();
        // A list whose entries pair with another's is read once that other
        // list holds what can be kept of it.
        for (const bool paired : {false, true}) {
            for (const auto& [tomlKey, node] : *sectionTable) {
                const std::string key(tomlKey.str());
                const auto* array = node.as_array();
                const SettingRule* rule = section.ruleFor(key);
                if (array == nullptr || refused.count(key) == 0 || rule == nullptr) continue;
                if (rule->pairedList.empty() == paired) continue;
                const toml::node* pairedNode = paired ? sectionTable->get(rule->pairedList) : nullptr;
                keepReadableEntries(section, key, *array, pairedNode == nullptr ? nullptr : pairedNode->as_array(),
                                    found);
            }
        }
    }
    report.diagnostics.insert(report.diagnostics.end(), found.diagnostics.begin(), found.diagnostics.end());
}

const char* const kSectionNames[] = {"Layers", "Fit", "Optimizer", "IBA", "Analysis"};

bool holdsAnySection(const toml::table& table) {
    return std::any_of(std::begin(kSectionNames), std::end(kSectionNames),
                       [&table](const char* section) { return table.contains(section); });
}

// A fit needs something to vary: a FREE parameter that no constraint drives,
// or a FREE constraint.
bool hasFreeParameter(const AnalysisConfig& analysis) {
    std::set<std::string> linked;
    bool freeConstraint = false;
    if (const SettingValue* value = analysis.getPtr("Parameter_constraints")) {
        if (const auto* constraints = std::get_if<std::vector<ParameterConstraint>>(value)) {
            for (const ParameterConstraint& constraint : *constraints) {
                linked.insert(constraint.parameters.begin(), constraint.parameters.end());
                freeConstraint = freeConstraint || isFreeStatus(constraint.status);
            }
        }
    }
    if (freeConstraint) return true;
    const SettingValue* value = analysis.getPtr("Parameters");
    const auto* parameters = value == nullptr ? nullptr : std::get_if<std::vector<ParameterEntry>>(value);
    if (parameters == nullptr) return false;
    return std::any_of(parameters->begin(), parameters->end(), [&linked](const ParameterEntry& parameter) {
        return isFreeStatus(parameter.status) && linked.count(parameter.name) == 0;
    });
}

// A layer thickness must be a number a layer can have: not below 0, as
// ThicknessPerLayer says, and finite (an infinite layer simulates alike for
// every candidate, so the fit ends at its start and reports it Finished).
bool notALayerThickness(double thickness) { return !(thickness >= 0.0) || !std::isfinite(thickness); }

// What a fit may set a parameter to: the value, and with it the bounds when
// the value is fitted. `scale` is a link's ratio.
std::vector<double> reachedValues(double value, double lower, double upper, const std::string& status,
                                  double scale = 1.0) {
    if (!isFreeStatus(status)) return {scale * value};
    return {scale * value, scale * lower, scale * upper};
}

// The finding for reached thicknesses that are no layer's, or nothing: a
// negative one is named before one that is not finite.
std::optional<std::string> thicknessFault(const std::vector<double>& reached, const std::string& negative,
                                          const std::string& infinite) {
    if (std::any_of(reached.begin(), reached.end(), [](double t) { return t < 0.0; })) return negative;
    if (std::any_of(reached.begin(), reached.end(), notALayerThickness)) return infinite;
    return std::nullopt;
}

// Every thickness the fit may give a layer, from the Parameters or through a
// link, is held to what a layer can be; otherwise the fit would report a
// negative layer as a result, or fit nothing and call it finished. Every
// value a link gives a parameter is a finite number (a ratio of 1e308 turns
// a link's 2 into inf). The value of every other parameter, fixed or the
// start of its fit, is a finite number too. A parameter a link holds takes
// the link's values: its own entry is never used. (Concentrations are held
// to their layer's depth profiles by the core's project check, which knows
// the profiles.)
void checkLayerParameters(const AnalysisConfig& analysis, ValidationReport& report) {
    const SettingValue* parametersValue = analysis.getPtr("Parameters");
    const SettingValue* constraintsValue = analysis.getPtr("Parameter_constraints");
    const auto* parameters =
        parametersValue == nullptr ? nullptr : std::get_if<std::vector<ParameterEntry>>(parametersValue);
    const auto* constraints =
        constraintsValue == nullptr ? nullptr : std::get_if<std::vector<ParameterConstraint>>(constraintsValue);
    std::set<std::string> linked;
    if (constraints != nullptr) {
        for (const ParameterConstraint& constraint : *constraints) {
            linked.insert(constraint.parameters.begin(), constraint.parameters.end());
        }
    }
    if (parameters != nullptr) {
        for (const ParameterEntry& parameter : *parameters) {
            if (linked.count(parameter.name) != 0) continue;
            const bool thickness = isThicknessParameterName(parameter.name);
            // A fixed value, or the start of a fitted one, that is no finite
            // number fails every simulation of every point. (Bounds other
            // than a thickness's may be infinite: the search is unbounded.)
            if (!thickness && std::isinf(parameter.value)) {
                report.addError("Analysis", "Parameters",
                                "Parameter " + parameter.name +
                                    (isConcentrationParameterName(parameter.name) ? " is a concentration: its value"
                                                                                  : ": its value") +
                                    " must be a finite number.");
                continue;
            }
            if (!thickness) continue;
            const std::string fitted = isFreeStatus(parameter.status) ? "its value and bounds" : "its value";
            const std::vector<double> reached =
                reachedValues(parameter.value, parameter.lower, parameter.upper, parameter.status);
            const std::string start = "Parameter " + parameter.name + " is a layer thickness: " + fitted;
            const auto fault = thicknessFault(
                reached, start + " must not be negative.",
                start + (isFreeStatus(parameter.status) ? " must be finite numbers." : " must be a finite number."));
            if (fault) report.addError("Analysis", "Parameters", *fault);
        }
    }
    if (constraints != nullptr) {
        for (const ParameterConstraint& constraint : *constraints) {
            const std::size_t targets = std::min(constraint.parameters.size(), constraint.ratios.size());
            const std::string fitted = isFreeStatus(constraint.status) ? "the link's value and bounds" : "the link's value";
            for (std::size_t i = 0; i < targets; ++i) {
                const std::string& member = constraint.parameters[i];
                const std::vector<double> reached = reachedValues(
                    constraint.value, constraint.lower, constraint.upper, constraint.status, constraint.ratios[i]);
                const std::string what = isThicknessParameterName(member)       ? "the layer thickness "
                                         : isConcentrationParameterName(member) ? "the concentration "
                                                                                : "the parameter ";
                const std::string start =
                    "Constraint " + constraint.name + ": " + what + member + " (" + fitted + " times its ratio) must ";
                std::optional<std::string> fault;
                if (isThicknessParameterName(member)) {
                    fault = thicknessFault(reached, start + "not be negative.", start + "be finite.");
                } else if (!std::all_of(reached.begin(), reached.end(), [](double v) { return std::isfinite(v); })) {
                    fault = start + "be finite.";
                }
                if (fault) report.addError("Analysis", "Parameter_constraints", *fault);
            }
        }
    }
}

bool hasMeasurementMethod(const IBAConfig& iba) {
    const SettingValue* value = iba.getPtr("Methods");
    const auto* methods = value == nullptr ? nullptr : std::get_if<std::shared_ptr<SettingTable>>(value);
    return methods != nullptr && *methods != nullptr && !(*methods)->map.empty();
}

void precheckSection(ConfigBase& section, ValidationReport& report) {
    const ValidationReport found = section.set(section.all(), false);
    report.diagnostics.insert(report.diagnostics.end(), found.diagnostics.begin(), found.diagnostics.end());
}

void sectionToToml(toml::table& root, const std::string& name, const ConfigBase& section) {
    toml::table table;
    for (const auto& [key, value] : section.all()) settingValueToToml(table, key, value);
    root.insert_or_assign(name, std::move(table));
}

void printMethodValue(const MethodSettingValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        std::cout << *integer;
    } else if (const auto* number = std::get_if<double>(&value)) {
        std::cout << *number;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        std::cout << *text;
    } else if (const auto* rows = std::get_if<std::vector<std::vector<double>>>(&value)) {
        std::cout << "[";
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (i > 0) std::cout << ", ";
            std::cout << "[";
            for (std::size_t j = 0; j < (*rows)[i].size(); ++j) {
                if (j > 0) std::cout << ", ";
                std::cout << (*rows)[i][j];
            }
            std::cout << "]";
        }
        std::cout << "]";
    } else {
        std::cout << "<value>";
    }
}

template <typename List, typename Print>
void printJoined(const List& list, Print print) {
    bool first = true;
    for (const auto& element : list) {
        if (!first) std::cout << ", ";
        first = false;
        print(element);
    }
}

void printSettingMap(const SettingMap& map, const std::string& indent);

void printMethodsTable(const SettingTable& methods, const std::string& indent) {
    for (const auto& [entryName, entry] : methods.map) {
        std::cout << indent << "Methods." << entryName << ":\n";
        if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) {
            for (const auto& [key, value] : method->map) {
                std::cout << indent << "    " << key << " = ";
                printMethodValue(value);
                std::cout << "\n";
            }
        } else if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry)) {
            if (*table) printSettingMap((*table)->map, indent + "    ");
        }
    }
}

void printSettingMap(const SettingMap& map, const std::string& indent) {
    for (const auto& entry : map) {
        const std::string& key = entry.first;
        const SettingValue& value = entry.second;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                auto plain = [](const auto& element) { std::cout << element; };
                if constexpr (std::is_same_v<T, bool>) {
                    std::cout << indent << key << " = " << (v ? 1 : 0) << "\n";
                } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                                     std::is_same_v<T, std::string>) {
                    std::cout << indent << key << " = " << v << "\n";
                } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [](bool element) { std::cout << (element ? 1 : 0); });
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>> ||
                                     std::is_same_v<T, std::vector<double>> ||
                                     std::is_same_v<T, std::vector<std::string>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, plain);
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::vector<std::vector<std::int64_t>>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [&](const auto& row) {
                        std::cout << "[";
                        printJoined(row, plain);
                        std::cout << "]";
                    });
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::vector<ParameterConstraint>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [&](const ParameterConstraint& c) {
                        std::cout << "[" << c.name << ", [";
                        printJoined(c.parameters, plain);
                        std::cout << "], [";
                        printJoined(c.ratios, plain);
                        std::cout << "], " << c.value << ", " << c.status << ", " << c.lower << ", " << c.upper
                                  << "]";
                    });
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::shared_ptr<SettingTable>>) {
                    if (!v) {
                        std::cout << indent << key << " = {table}\n";
                    } else if (key == "Methods" && !v->map.empty()) {
                        printMethodsTable(*v, indent);
                    } else {
                        std::cout << indent << key << " = {table}\n";
                        printSettingMap(v->map, indent + "  ");
                    }
                } else if constexpr (std::is_same_v<T, std::vector<std::vector<double>>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [&](const auto& row) {
                        std::cout << "[";
                        printJoined(row, plain);
                        std::cout << "]";
                    });
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::vector<ParameterEntry>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [](const ParameterEntry& p) {
                        std::cout << "[" << p.name << ", " << p.value << ", " << p.lower << ", " << p.upper << ", "
                                  << p.status << "]";
                    });
                    std::cout << "]\n";
                } else if constexpr (std::is_same_v<T, std::vector<SelectionMethodEntry>>) {
                    std::cout << indent << key << " = [";
                    printJoined(v, [](const SelectionMethodEntry& s) {
                        std::cout << "[" << s.key << ", " << s.method << ", " << s.threshold << "]";
                    });
                    std::cout << "]\n";
                } else {
                    static_assert(std::is_same_v<T, SettingIBAMethod>);
                    std::cout << indent << key << ":\n";
                    for (const auto& [methodKey, methodValue] : v.map) {
                        std::cout << indent << "    " << methodKey << " = ";
                        printMethodValue(methodValue);
                        std::cout << "\n";
                    }
                }
            },
            value);
    }
}

void printReport(const ValidationReport& report, const std::string& path) {
    if (report.diagnostics.empty()) {
        std::cout << "InputConfig parsed successfully from " << path << "\n";
        return;
    }
    std::cout << "InputConfig parse report:\n";
    for (const auto& d : report.diagnostics) {
        std::cout << " - [" << (d.level == 1 ? "Error" : "Warning") << "] " << d.section << "." << d.key << ": "
                  << d.message << "\n";
    }
}

}  // namespace

void InputConfig::copyFrom(const InputConfig& other) {
    if (this == &other) return;
    layers = other.layers;
    fit = other.fit;
    optimizer = other.optimizer;
    iba = other.iba;
    analysis = other.analysis;
    sourcePath = other.sourcePath;
}

ValidationReport InputConfig::loadConfig(const std::string& path) { return parseFile(path); }

ValidationReport InputConfig::parseFile(const std::string& path) {
    // Only a regular file is a project: a folder reads as an empty document,
    // and a FIFO or device could block or never end.
    toml::table root;
    try {
        root = parseTomlFile(path);
    } catch (const toml::parse_error& error) {
        resetAllSections();
        sourcePath = absolutePathText(path);
        ValidationReport report;
        report.addError("InputConfig", "toml_file_error", error.what());
        printReport(report, path);
        return report;
    }
    return loadParsedDocument(root, path);
}

ValidationReport InputConfig::loadParsedDocument(const toml::table& root, const std::string& path) {
    ValidationReport report;
    resetAllSections();
    sourcePath = absolutePathText(path);
    const toml::node* configNode = root.get("Config");
    const toml::table* config = configNode == nullptr ? nullptr : configNode->as_table();
    if (configNode != nullptr && config == nullptr) {
        report.addError("InputConfig", "Config", "Config must be a table of sections; it is ignored.");
    }
    const toml::table& sections = config != nullptr ? *config : root;
    if (!holdsAnySection(sections)) {
        report.addWarning("InputConfig", "empty_file",
                          "The project file holds no settings; every section keeps its defaults: " + path);
    }
    parseTable(sections, report, false);
    printReport(report, path);
    return report;
}

void InputConfig::resetAllSections() {
    layers.resetToDefaults();
    fit.resetToDefaults();
    optimizer.resetToDefaults();
    iba.resetToDefaults();
    analysis.resetToDefaults();
}

void InputConfig::parseTable(const toml::table& table, ValidationReport& report, bool strict) {
    loadSection(table, "Layers", layers, report, strict);
    loadSection(table, "Fit", fit, report, strict);
    loadSection(table, "Optimizer", optimizer, report, strict);
    loadSection(table, "IBA", iba, report, strict);
    loadSection(table, "Analysis", analysis, report, strict);
}

ValidationReport InputConfig::precheck() {
    ValidationReport report;
    precheckSection(layers, report);
    precheckSection(fit, report);
    precheckSection(optimizer, report);
    precheckSection(iba, report);
    precheckSection(analysis, report);
    // Each section may be sound on its own while the project cannot be fitted.
    if (!hasMeasurementMethod(iba)) {
        report.addError("IBA", "Methods", "The project has no measurement methods.");
    }
    if (!hasFreeParameter(analysis)) {
        report.addError("Analysis", "Parameters",
                        "No free parameters to fit: mark at least one parameter or constraint as FREE.");
    }
    checkLayerParameters(analysis, report);
    return report;
}

toml::table InputConfig::toTomlTable() const {
    toml::table root;
    sectionToToml(root, "Layers", layers);
    sectionToToml(root, "Fit", fit);
    sectionToToml(root, "Optimizer", optimizer);
    sectionToToml(root, "IBA", iba);
    sectionToToml(root, "Analysis", analysis);
    return root;
}

bool InputConfig::save(const std::string& path) const {
    // The checks may correct values; they run on a copy so that saving leaves
    // this object, and anyone reading it, untouched.
    InputConfig checked;
    checked.copyFrom(*this);
    checked.precheck();
    std::ostringstream text;
    text << toml::toml_formatter{checked.toTomlTable()} << "\n";
    const std::string failure = writeFileAtomically(path, text.str());
    if (!failure.empty()) {
        std::cout << "[InputConfig] Failed to save configuration to " << path << ": " << failure << "\n";
        return false;
    }
    return true;
}

void InputConfig::printAll() const {
    InputConfig checked;
    checked.copyFrom(*this);
    checked.precheck();
    const std::pair<const char*, const ConfigBase*> sections[] = {{"[Layers]\n", &checked.layers},
                                                                  {"[Fit]\n", &checked.fit},
                                                                  {"[Optimizer]\n", &checked.optimizer},
                                                                  {"[IBA]\n", &checked.iba},
                                                                  {"[Analysis]\n", &checked.analysis}};
    for (const auto& [header, section] : sections) {
        std::cout << header;
        printSettingMap(section->all(), "  ");
    }
}

}  // namespace dorvane
