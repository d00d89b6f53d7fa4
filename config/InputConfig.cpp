#include "config/InputConfig.h"

#include "config/AtomicFile.h"
#include "config/ParameterEntry.h"
#include "config/ReadableListEntries.h"
#include "config/SettingValueEquality.h"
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

// The section's values that a setting read from the file stands for: its
// own, and those of the lists its entries pair with, either way (a change of
// the pipeline is a change of its limits too).
SettingMap standInsFor(const ConfigBase& section, const std::string& key) {
    SettingMap standIns;
    const auto add = [&](const std::string& name) {
        if (const SettingValue* value = section.getPtr(name)) standIns[name] = *value;
    };
    add(key);
    if (const SettingRule* rule = section.ruleFor(key); rule != nullptr && !rule->pairedList.empty()) {
        add(rule->pairedList);
    }
    for (const auto& [other, value] : section.all()) {
        const SettingRule* rule = section.ruleFor(other);
        if (rule != nullptr && rule->pairedList == key) add(other);
    }
    return standIns;
}

// How many fields a row of a list of records is read from, or 0 for a list
// of another kind.
std::size_t fieldsRead(const SettingRule& rule) {
    if (rule.type == SettingType::ParameterList) return 5;
    if (rule.type == SettingType::SelectionMethodList) return 3;
    return 0;
}

// The finding for each row of `entries` that has fields after those read.
std::vector<std::string> rowsWithUnreadFields(const toml::array& entries, std::size_t read) {
    std::vector<std::string> findings;
    std::size_t number = 0;
    for (const toml::node& entry : entries) {
        ++number;
        const toml::array* row = entry.as_array();
        if (row == nullptr || row->size() <= read) continue;
        findings.push_back("Entry " + std::to_string(number) + ", " + tomlValueText(entry) + ", has fields after the " +
                           std::to_string(read) +
                           " that are read; they are not used, and a save keeps the entry as the file has it.");
    }
    return findings;
}

std::vector<Diagnostic> findingsOn(const ValidationReport& report, const std::string& section, const std::string& key) {
    std::vector<Diagnostic> findings;
    for (const Diagnostic& diagnostic : report.diagnostics) {
        if (diagnostic.section == section && diagnostic.key == key) findings.push_back(diagnostic);
    }
    return findings;
}

// The findings named after something inside the setting `key` (a key of one
// of its tables, "key.<name>.<key>").
std::vector<Diagnostic> findingsInside(const ValidationReport& report, const std::string& section,
                                       const std::string& key) {
    std::vector<Diagnostic> findings;
    for (const Diagnostic& diagnostic : report.diagnostics) {
        if (diagnostic.section == section && diagnostic.key.size() > key.size() &&
            diagnostic.key.compare(0, key.size() + 1, key + ".") == 0) {
            findings.push_back(diagnostic);
        }
    }
    return findings;
}

// Every key below the setting `key` (in `table`, its tables at `within`)
// that a warning of the section names as "<key>.<table>...<name>" is kept
// as the file has it, with that warning.
void keepKeysNamedInside(const toml::table& table, const ValidationReport& found, const std::string& section,
                         const std::string& key, const std::vector<std::string>& within,
                         std::vector<SettingAsWritten>& asWritten) {
    std::string place = key;
    for (const std::string& name : within) place += "." + name;
    for (const auto& [tomlKey, node] : table) {
        std::vector<std::string> at = within;
        at.emplace_back(tomlKey.str());
        const std::string named = place + "." + at.back();
        std::vector<Diagnostic> findings;
        for (const Diagnostic& diagnostic : found.diagnostics) {
            if (diagnostic.level == 0 && diagnostic.section == section && diagnostic.key == named) {
                findings.push_back(diagnostic);
            }
        }
        if (findings.empty()) {
            if (const toml::table* inner = node.as_table()) keepKeysNamedInside(*inner, found, section, key, at, asWritten);
            continue;
        }
        SettingAsWritten entry{section, key, toml::table{}, {}, std::move(findings)};
        entry.written.insert_or_assign(at.back(), node);
        entry.within = std::move(at);
        asWritten.push_back(std::move(entry));
    }
}

Diagnostic* lastErrorOn(ValidationReport& report, const std::string& section, const std::string& key) {
    for (auto it = report.diagnostics.rbegin(); it != report.diagnostics.rend(); ++it) {
        if (it->level == 1 && it->section == section && it->key == key) return &*it;
    }
    return nullptr;
}

void loadSection(const toml::table& table, const std::string& name, ConfigBase& section, ValidationReport& report,
                 bool strict, std::vector<SettingAsWritten>& asWritten) {
    const toml::node* node = table.get(name);
    if (node == nullptr) return;
    // What the file gave before for this section is replaced by what it gives now.
    asWritten.erase(std::remove_if(asWritten.begin(), asWritten.end(),
                                   [&](const SettingAsWritten& entry) {
                                       return entry.section == name || (entry.section.empty() && entry.key == name);
                                   }),
                    asWritten.end());
    const toml::table* sectionTable = node->as_table();
    if (sectionTable == nullptr) {
        // Ignoring it would silently run the project on the section's defaults.
        report.addError("InputConfig", name, "Section " + name + " must be a table; it is ignored.");
        SettingAsWritten entry{std::string(), name, toml::table{}, section.all(), {report.diagnostics.back()}};
        entry.written.insert_or_assign(name, *node);
        asWritten.push_back(std::move(entry));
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
    std::set<std::string> standInSaid;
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
                if (keepReadableEntries(section, key, *array, pairedNode == nullptr ? nullptr : pairedNode->as_array(),
                                        found)) {
                    standInSaid.insert(key);
                }
            }
        }
    }
    // Whatever the file writes that the section does not hold as written is
    // kept as the file has it, to be written back by a save.
    for (const auto& [tomlKey, node] : *sectionTable) {
        const std::string key(tomlKey.str());
        const SettingRule* rule = section.ruleFor(key);
        SettingAsWritten entry{name, key, toml::table{}, {}, {}};
        entry.written.insert_or_assign(key, node);
        if (rule == nullptr) {
            // Named by the section as a key it ignores.
        } else if (Diagnostic* last = lastErrorOn(found, name, key)) {
            entry.standIns = standInsFor(section, key);
            // What the settings show instead, where the findings do not say it entry by entry.
            if (standInSaid.count(key) == 0) {
                if (const SettingValue* shown = section.getPtr(key)) {
                    if (!last->message.empty() && last->message.back() != '.') last->message += ".";
                    last->message +=
                        " Until it is changed, the settings show " + key + " = " + settingValueText(*shown) +
                        " in its place.";
                }
            }
        } else if (const toml::array* rows = node.as_array(); rows != nullptr && fieldsRead(*rule) > 0) {
            const std::vector<std::string> extra = rowsWithUnreadFields(*rows, fieldsRead(*rule));
            if (extra.empty()) continue;
            for (const std::string& finding : extra) found.addWarning(name, key, finding);
            entry.standIns = standInsFor(section, key);
        } else if (const toml::table* inner = node.as_table(); inner != nullptr && !findingsInside(found, name, key).empty()) {
            // A table the section reads but for keys it does not know: each
            // is kept by itself, so that the user's edits of the rest (the
            // dialog's Save sets every method anew) leave it in place.
            keepKeysNamedInside(*inner, found, name, key, {}, asWritten);
            continue;
        } else {
            continue;
        }
        entry.findings = findingsOn(found, name, key);
        const std::vector<Diagnostic> inside = findingsInside(found, name, key);
        entry.findings.insert(entry.findings.end(), inside.begin(), inside.end());
        asWritten.push_back(std::move(entry));
    }
    // A list that goes with a refused one (a stage's limit, the count of the
    // samples) may have changed with it without a finding of its own: it is
    // written back as the file has it while the refused one is.
    const std::set<std::string> refused = found.errorKeys();
    for (const auto& [key, value] : incoming) {
        const SettingRule* rule = section.ruleFor(key);
        const SettingValue* stored = section.getPtr(key);
        if (rule == nullptr || stored == nullptr || refused.count(key) != 0 || sameSettingValue(*stored, value)) continue;
        std::vector<std::string> related{rule->pairedList, rule->countKey};
        for (const auto& [other, otherValue] : incoming) {
            const SettingRule* otherRule = section.ruleFor(other);
            if (otherRule != nullptr && (otherRule->pairedList == key || otherRule->countKey == key)) related.push_back(other);
        }
        SettingAsWritten entry{name, key, toml::table{}, standInsFor(section, key), {}};
        bool goesWithRefused = false;
        for (const std::string& other : related) {
            if (other.empty() || refused.count(other) == 0) continue;
            goesWithRefused = true;
            if (const SettingValue* otherValue = section.getPtr(other)) entry.standIns[other] = *otherValue;
        }
        if (!goesWithRefused) continue;
        entry.written.insert_or_assign(key, *sectionTable->get(key));
        asWritten.push_back(std::move(entry));
    }
    // An error named after something inside a setting (an optimiser's
    // algorithm, a method) belongs to the setting the file gave it in, which
    // the section does not hold as the file writes it.
    std::vector<Diagnostic> inside;
    for (const Diagnostic& diagnostic : found.diagnostics) {
        if (diagnostic.level == 1 && sectionTable->get(diagnostic.key) == nullptr) inside.push_back(diagnostic);
    }
    for (const auto& setting : inside.empty() ? SettingMap{} : incoming) {
        const std::string& key = setting.first;
        const SettingValue& value = setting.second;
        const SettingValue* stored = section.getPtr(key);
        if (section.ruleFor(key) == nullptr || stored == nullptr || sameSettingValue(*stored, value)) continue;
        auto kept = std::find_if(asWritten.begin(), asWritten.end(), [&](const SettingAsWritten& entry) {
            return entry.section == name && entry.key == key && entry.within.empty();
        });
        if (kept == asWritten.end()) {
            SettingAsWritten entry{name, key, toml::table{}, standInsFor(section, key), {}};
            entry.written.insert_or_assign(key, *sectionTable->get(key));
            kept = asWritten.insert(asWritten.end(), std::move(entry));
        }
        kept->findings.insert(kept->findings.end(), inside.begin(), inside.end());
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
        std::cout << " - " << findingLine(d) << "\n";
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
    m_asWritten = other.m_asWritten;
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
    if (configNode != nullptr && config == nullptr) {
        // No fit may run on the sections beside it as if it were not there.
        SettingAsWritten entry{std::string(), "Config", toml::table{}, {}, {report.diagnostics.front()}};
        entry.written.insert_or_assign("Config", *configNode);
        m_asWritten.push_back(std::move(entry));
    }
    parseTable(sections, report, false);
    // Sections the configuration does not know, beside it or inside Config,
    // and those beside a Config table, whose settings are read from Config
    // alone: each is kept where the file has it. The project file's results
    // are no section.
    for (const toml::table* holder : {&root, config}) {
        if (holder == nullptr) continue;
        const bool besideConfig = holder == &root && config != nullptr;
        for (const auto& [tomlKey, node] : *holder) {
            const std::string key(tomlKey.str());
            const bool known = std::any_of(std::begin(kSectionNames), std::end(kSectionNames),
                                           [&key](const char* section) { return key == section; });
            if (key == "BatchResults" || (holder == &root && key == "Config")) continue;
            if (known && !besideConfig) continue;
            report.addWarning("InputConfig", key,
                              known ? "Section beside Config, whose " + key + " is read; will be ignored."
                                    : std::string("Unknown section; will be ignored."));
            SettingAsWritten entry{std::string(), key, toml::table{}, {}, {report.diagnostics.back()}, holder == &root};
            entry.written.insert_or_assign(key, node);
            m_asWritten.push_back(std::move(entry));
        }
    }
    printReport(report, path);
    return report;
}

void InputConfig::resetAllSections() {
    m_asWritten.clear();
    layers.resetToDefaults();
    fit.resetToDefaults();
    optimizer.resetToDefaults();
    iba.resetToDefaults();
    analysis.resetToDefaults();
}

void InputConfig::parseTable(const toml::table& table, ValidationReport& report, bool strict) {
    loadSection(table, "Layers", layers, report, strict, m_asWritten);
    loadSection(table, "Fit", fit, report, strict, m_asWritten);
    loadSection(table, "Optimizer", optimizer, report, strict, m_asWritten);
    loadSection(table, "IBA", iba, report, strict, m_asWritten);
    loadSection(table, "Analysis", analysis, report, strict, m_asWritten);
}

const ConfigBase* InputConfig::sectionNamed(const std::string& name) const {
    if (name == "Layers") return &layers;
    if (name == "Fit") return &fit;
    if (name == "Optimizer") return &optimizer;
    if (name == "IBA") return &iba;
    if (name == "Analysis") return &analysis;
    return nullptr;
}

bool InputConfig::standsForFile(const SettingAsWritten& entry) const {
    // A section the file gave as no table stands in for it as a whole.
    const ConfigBase* section = sectionNamed(entry.section.empty() ? entry.key : entry.section);
    for (const auto& [key, standIn] : entry.standIns) {
        const SettingValue* now = section == nullptr ? nullptr : section->getPtr(key);
        if (now == nullptr || !sameSettingValue(*now, standIn)) return false;
    }
    return true;
}

std::vector<SettingAsWritten> InputConfig::settingsAsWritten() const {
    std::vector<SettingAsWritten> standing;
    for (const SettingAsWritten& entry : m_asWritten) {
        if (standsForFile(entry)) standing.push_back(entry);
    }
    return standing;
}

std::vector<Diagnostic> InputConfig::unusableSettings() const {
    std::vector<Diagnostic> findings;
    for (const SettingAsWritten& entry : m_asWritten) {
        if (!entry.refused() || !standsForFile(entry)) continue;
        findings.insert(findings.end(), entry.findings.begin(), entry.findings.end());
    }
    return findings;
}

void InputConfig::takeShownValue(const std::string& section, const std::string& key) {
    m_asWritten.erase(std::remove_if(m_asWritten.begin(), m_asWritten.end(),
                                     [&](const SettingAsWritten& entry) {
                                         return entry.section == section && entry.standIns.count(key) != 0;
                                     }),
                      m_asWritten.end());
}

void InputConfig::moveKeptKeys(const std::string& section, const std::string& key,
                               const std::map<std::string, std::optional<std::string>>& tables) {
    std::vector<SettingAsWritten> kept;
    for (SettingAsWritten& entry : m_asWritten) {
        const auto moved = entry.section == section && entry.key == key && !entry.within.empty()
                               ? tables.find(entry.within.front())
                               : tables.end();
        if (moved != tables.end()) {
            if (!moved->second) continue;
            entry.within.front() = *moved->second;
        }
        kept.push_back(std::move(entry));
    }
    m_asWritten = std::move(kept);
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
    for (const SettingAsWritten& entry : m_asWritten) {
        // The project file's own Config is the table this becomes.
        if (entry.section.empty() && entry.key == "Config") continue;
        if (entry.besideConfig || !standsForFile(entry)) continue;
        if (!entry.within.empty()) continue;
        const toml::node* written = entry.written.get(entry.key);
        if (written == nullptr) continue;
        toml::table* into = entry.section.empty() ? &root : root.get_as<toml::table>(entry.section);
        if (into != nullptr) into->insert_or_assign(entry.key, *written);
    }
    // A key kept inside a setting goes where its tables are written now,
    // after any setting written as the file had it, which holds it already.
    for (const SettingAsWritten& entry : m_asWritten) {
        if (entry.within.empty()) continue;
        toml::table* into = root.get_as<toml::table>(entry.section);
        into = into == nullptr ? nullptr : into->get_as<toml::table>(entry.key);
        for (std::size_t depth = 0; into != nullptr && depth + 1 < entry.within.size(); ++depth) {
            into = into->get_as<toml::table>(entry.within[depth]);
        }
        const toml::node* written = entry.written.get(entry.within.back());
        if (into != nullptr && written != nullptr && !into->contains(entry.within.back())) {
            into->insert(entry.within.back(), *written);
        }
    }
    return root;
}

toml::table InputConfig::tablesBesideConfig() const {
    toml::table beside;
    for (const SettingAsWritten& entry : m_asWritten) {
        if (!entry.besideConfig || !standsForFile(entry)) continue;
        if (const toml::node* written = entry.written.get(entry.key)) beside.insert_or_assign(entry.key, *written);
    }
    return beside;
}

bool InputConfig::save(const std::string& path) const {
    // The checks may correct values; they run on a copy so that saving leaves
    // this object, and anyone reading it, untouched.
    InputConfig checked;
    checked.copyFrom(*this);
    checked.precheck();
    // The sections are the file's root here, and so is what it had beside them.
    toml::table root = checked.toTomlTable();
    for (const auto& [key, node] : checked.tablesBesideConfig()) {
        if (!root.contains(key)) root.insert(key, node);
    }
    std::ostringstream text;
    text << toml::toml_formatter{root} << "\n";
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
