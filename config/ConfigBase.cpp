/*
 * Keeps one section's settings with their defaults and per-key rules, and checks incoming batches
 * before storing them. set merges a batch into a copy of the stored values, nested tables key by
 * key. checkBatch then checks each key against its rule through validateOne, puts refused values
 * back to what is stored, and lets furtherCheck cross-check the merged map. storePassed writes
 * only the keys that passed and that no level-1 diagnostic names. Subclasses add their own checks
 * through furtherCheck and checkOwnValue, both empty here.
 */
#include "config/ConfigBase.h"

#include "config/KeyNotFoundError.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <type_traits>
#include <utility>

namespace dorvane {

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

// Which alternatives of SettingValue, by index, each type takes. Int takes only alternative 1,
// which validateOne reads as std::int64_t. Float takes that one besides alternative 2, read as
// double, so a whole number passes a Float rule and is widened for its range check.
bool acceptsAlternative(SettingType type, std::size_t index) {
    switch (type) {
        case SettingType::Bool: return index == 0;
        case SettingType::Int: return index == 1;
        case SettingType::Float: return index == 1 || index == 2;
        case SettingType::String: return index == 3;
        case SettingType::BoolList: return index == 4;
        case SettingType::IntList: return index == 5 || index == 6 || index == 7;
        case SettingType::FloatList: return index == 5 || index == 6 || index == 7 || index == 8;
        case SettingType::StringList: return index == 9;
        case SettingType::ParameterList: return index == 10;
        case SettingType::ParameterConstraintList: return index == 11;
        case SettingType::SelectionMethodList: return index == 12;
        case SettingType::Table: return index == 13 || index == 14;
    }
    return false;
}

// Range bounds print with the stream's default of six significant digits.
std::string printNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Only ASCII letters change, so statuses and methods compare case-insensitively: "fixed", "Free"
// and "FIXED" all pass.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool isFixedOrFree(const std::string& status) {
    const std::string upper = upperAscii(status);
    return upper == "FIXED" || upper == "FREE";
}

bool isMinimumOrMaximum(const std::string& method) {
    const std::string upper = upperAscii(method);
    return upper == "MINIMUM" || upper == "MAXIMUM";
}

// Written as the negation of "inside", so that a NaN, which satisfies no
// comparison, is outside every range.
bool outside(double value, const NumericRange& range) { return !(range.min <= value && value <= range.max); }

// Visits every number of a numeric list, also inside nested lists, and
// reports whether one lies outside the range.
bool anyElementOutside(const SettingValue& value, const NumericRange& range) {
    // Only the numeric list alternatives are checked, flat or one level nested; any other
    // alternative reports nothing.
    return std::visit(
        [&range](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<std::int64_t>> || std::is_same_v<T, std::vector<double>>) {
                return std::any_of(v.begin(), v.end(),
                                   [&range](auto element) { return outside(static_cast<double>(element), range); });
            } else if constexpr (std::is_same_v<T, std::vector<std::vector<std::int64_t>>> ||
                                 std::is_same_v<T, std::vector<std::vector<double>>>) {
                for (const auto& row : v) {
                    for (auto element : row) {
                        if (outside(static_cast<double>(element), range)) return true;
                    }
                }
                return false;
            } else {
                return false;
            }
        },
        value);
}

}  // namespace

// An overlay key replaces the base's value, except where both hold a table, and those are merged
// in turn: base {a:{x:1,y:2}} with overlay {a:{y:3}, b:5} gives {a:{x:1,y:3}, b:5}. The base table
// is copied rather than changed. With no overlay, the base pointer itself is returned; with no
// base, the overlay's entries go into an empty table.
std::shared_ptr<SettingTable> mergeSettingTables(const TablePtr& base, const TablePtr& overlay) {
    if (!overlay) return base;
    auto merged = base ? std::make_shared<SettingTable>(*base) : std::make_shared<SettingTable>();
    for (const auto& [key, value] : overlay->map) {
        auto it = merged->map.find(key);
        if (it != merged->map.end()) {
            const auto* existingTable = std::get_if<TablePtr>(&it->second);
            const auto* overlayTable = std::get_if<TablePtr>(&value);
            if (existingTable && overlayTable) {
                it->second = mergeSettingTables(*existingTable, *overlayTable);
                continue;
            }
        }
        merged->map[key] = value;
    }
    return merged;
}

ConfigBase::ConfigBase(std::string sectionName) : name(std::move(sectionName)) {}

namespace {
SettingMap deepCopyMap(const SettingMap& source) {
    SettingMap copy;
    copy.reserve(source.size());
    for (const auto& [key, value] : source) copy.emplace(key, deepCopy(value));
    return copy;
}
}  // namespace

// Defaults and values go through deepCopy so the copy holds its own settings; rules are copied as
// they are.
ConfigBase::ConfigBase(const ConfigBase& other)
    : name(other.name), defaults(deepCopyMap(other.defaults)), values(deepCopyMap(other.values)), rules(other.rules) {}

ConfigBase& ConfigBase::operator=(const ConfigBase& other) {
    if (this == &other) return *this;
    name = other.name;
    defaults = deepCopyMap(other.defaults);
    values = deepCopyMap(other.values);
    rules = other.rules;
    return *this;
}

// Unlike getPtr, a missing key throws KeyNotFoundError rather than giving null.
const SettingValue& ConfigBase::get(std::string_view key) const {
    auto it = values.find(std::string(key));
    if (it == values.end()) throw KeyNotFoundError(std::string(key));
    return it->second;
}

const SettingValue* ConfigBase::getPtr(std::string_view key) const {
    auto it = values.find(std::string(key));
    return it == values.end() ? nullptr : &it->second;
}

// A plain map copy, not passed through deepCopy as the copy constructor and resetToDefaults do.
SettingMap ConfigBase::all() const { return values; }

void ConfigBase::resetToDefaults() { values = deepCopyMap(defaults); }

const SettingRule* ConfigBase::ruleFor(std::string_view key) const {
    auto it = rules.find(std::string(key));
    return it == rules.end() ? nullptr : &it->second;
}

const SettingValue* ConfigBase::defaultPtr(std::string_view key) const {
    auto it = defaults.find(std::string(key));
    return it == defaults.end() ? nullptr : &it->second;
}

// The own-value check of one key outside a batch; firstEntry reaches only checkOwnValue. A key
// without a rule makes rules.at throw std::out_of_range.
ValidationReport ConfigBase::checkRule(const std::string& key, const SettingValue& value,
                                       std::size_t firstEntry) const {
    return validateOne(key, value, firstEntry);
}

void ConfigBase::furtherCheck(ValidationReport&, SettingMap&) {}

void ConfigBase::checkOwnValue(const std::string&, const SettingValue&, std::size_t, ValidationReport&) const {}

ValidationReport ConfigBase::set(const SettingMap& incoming, bool strict) {
    CheckedBatch checked;
    try {
        // Works on a copy, so a batch refused under strict leaves values untouched.
        SettingMap merged = values;
        for (const auto& [key, value] : incoming) {
            const auto* incomingTable = std::get_if<TablePtr>(&value);
            auto it = merged.find(key);
            // A stored table is merged with an incoming one key by key rather than replaced; any
            // other value replaces the stored one.
            if (incomingTable && it != merged.end()) {
                if (const auto* storedTable = std::get_if<TablePtr>(&it->second)) {
                    it->second = mergeSettingTables(*storedTable, *incomingTable);
                    continue;
                }
            }
            merged[key] = value;
        }
        checked = checkBatch(incoming, merged);
        // Under strict, one error anywhere refuses the whole batch; otherwise the keys that passed
        // are stored despite errors on others.
        if (strict && checked.report.hasErrors()) return checked.report;
        storePassed(incoming, merged, checked);
    } catch (const std::exception& e) {
        // Exceptions become error diagnostics under the key "<exception>", so set always returns a
        // report.
        checked.report.addError(name, "<exception>", e.what());
    } catch (...) {
        checked.report.addError(name, "<exception>", "Unknown error during set");
    }
    return checked.report;
}

// merged is changed in place: refused values are put back, and furtherCheck may change it too.
ValidationReport ConfigBase::validate(const SettingMap& incoming, SettingMap& merged) {
    return checkBatch(incoming, merged).report;
}

ConfigBase::CheckedBatch ConfigBase::checkBatch(const SettingMap& incoming, SettingMap& merged) {
    CheckedBatch checked;
    try {
        for (const auto& [key, value] : incoming) {
            // Keys without a rule only warn; they are never validated or stored.
            if (rules.count(key) == 0) {
                checked.report.addWarning(name, key, "Unknown key; will be ignored.");
                continue;
            }
            ValidationReport own = validateOne(key, value);
            if (own.hasErrors()) {
                // The cross-checks read the merged values by their expected
                // kind; a refused value must not reach them, so they see the
                // value that stays stored.
                restoreStored(merged, key);
            } else {
                checked.passedKeys.insert(key);
            }
            checked.report.diagnostics.insert(checked.report.diagnostics.end(), own.diagnostics.begin(),
                                              own.diagnostics.end());
        }
        // Runs once, after every key's own check, so it sees the whole merged map and may add
        // diagnostics for any key.
        furtherCheck(checked.report, merged);
    } catch (const std::exception& e) {
        checked.report.addError(name, "<exception>", e.what());
    } catch (...) {
        checked.report.addError(name, "<exception>", "Unknown error during validation");
    }
    return checked;
}

void ConfigBase::restoreStored(SettingMap& merged, const std::string& key) const {
    // A key that is new in this batch and refused is removed from merged, since there is no stored
    // value to fall back to.
    auto stored = values.find(key);
    if (stored != values.end()) {
        merged[key] = stored->second;
    } else {
        merged.erase(key);
    }
}

void ConfigBase::storePassed(const SettingMap& incoming, const SettingMap& merged, const CheckedBatch& checked) {
    for (const auto& entry : incoming) {
        const std::string& key = entry.first;
        if (rules.count(key) == 0 || checked.passedKeys.count(key) == 0) continue;
        // A passed key is still skipped when any level-1 diagnostic names it, such as one that
        // furtherCheck may add.
        const bool named = std::any_of(checked.report.diagnostics.begin(), checked.report.diagnostics.end(),
                                       [&key](const Diagnostic& d) { return d.level == 1 && d.key == key; });
        if (named) continue;
        auto it = merged.find(key);
        // The merged value is stored, so a table keeps its merge with the stored one, along with
        // any change furtherCheck made to merged.
        values[key] = it != merged.end() ? it->second : entry.second;
    }
}

ValidationReport ConfigBase::validateOne(const std::string& key, const SettingValue& value,
                                         std::size_t firstEntry) const {
    // rules.at throws for a key without a rule; checkBatch filters those keys out first.
    const SettingRule& rule = rules.at(key);
    ValidationReport report;

    // Returning early on a wrong kind lets the std::get calls below assume the alternative matches
    // the rule.
    if (!acceptsAlternative(rule.type, value.index())) {
        report.addError(name, key, "Expected " + settingTypeName(rule.type) + " for key '" + key + "'.");
        return report;
    }

    if ((rule.type == SettingType::Int || rule.type == SettingType::Float) && rule.range) {
        const double number = value.index() == 1 ? static_cast<double>(std::get<std::int64_t>(value))
                                                 : std::get<double>(value);
        if (outside(number, *rule.range)) {
            report.addError(name, key,
                            "Value out of range [" + printNumber(rule.range->min) + ", " +
                                printNumber(rule.range->max) + "].");
        }
    }

    // The match is exact and case-sensitive; the message lists every allowed spelling.
    if (rule.type == SettingType::String && rule.choices) {
        const auto& text = std::get<std::string>(value);
        const auto& allowed = rule.choices->allowed;
        if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) {
            std::string message = "Value must be one of: ";
            for (std::size_t i = 0; i < allowed.size(); ++i) {
                if (i > 0) message += ", ";
                message += allowed[i];
            }
            report.addError(name, key, message);
        }
    }

    if ((rule.type == SettingType::IntList || rule.type == SettingType::FloatList) && rule.elementRange) {
        if (anyElementOutside(value, *rule.elementRange)) report.addError(name, key, "List element out of range.");
    }

    // Only the first invalid element is reported, and an empty list of choices allows any element.
    if (rule.type == SettingType::StringList && rule.choices && !rule.choices->allowed.empty()) {
        const auto& allowed = rule.choices->allowed;
        for (const auto& element : std::get<std::vector<std::string>>(value)) {
            if (std::find(allowed.begin(), allowed.end(), element) == allowed.end()) {
                report.addError(name, key, "List contains invalid choice.");
                break;
            }
        }
    }

    // At most one error per key, since the loop stops at the first bad entry. NaN is tested first
    // because lower > upper is false for a NaN and would let it through.
    if (rule.type == SettingType::ParameterList) {
        for (const auto& entry : std::get<std::vector<ParameterEntry>>(value)) {
            if (std::isnan(entry.value) || std::isnan(entry.lower) || std::isnan(entry.upper)) {
                report.addError(name, key, "Parameter " + entry.name + " value and bounds must be numbers, not NaN.");
                break;
            }
            if (entry.lower > entry.upper) {
                report.addError(name, key, "Parameter " + entry.name + " lower > upper.");
                break;
            }
            if (!isFixedOrFree(entry.status)) {
                report.addError(name, key, "Parameter " + entry.name + " status must be FIXED or FREE.");
                break;
            }
        }
    }

    // The checks run in order and stop at the first failure. The exception is the
    // empty-parameter-name check, which lets the remaining entries still be checked.
    if (rule.type == SettingType::ParameterConstraintList) {
        for (const auto& entry : std::get<std::vector<ParameterConstraint>>(value)) {
            if (entry.name.empty()) {
                report.addError(name, key, "Constraint name cannot be empty.");
                break;
            }
            if (entry.parameters.empty()) {
                report.addError(name, key, "Constraint " + entry.name + " has no parameters.");
                break;
            }
            if (entry.parameters.size() != entry.ratios.size()) {
                report.addError(name, key, "Constraint " + entry.name + " parameters/ratios size mismatch.");
                break;
            }
            if (std::isnan(entry.value) || std::isnan(entry.lower) || std::isnan(entry.upper) ||
                std::any_of(entry.ratios.begin(), entry.ratios.end(), [](double r) { return std::isnan(r); })) {
                report.addError(name, key, "Constraint " + entry.name + " values must be numbers, not NaN.");
                break;
            }
            if (entry.lower > entry.upper) {
                report.addError(name, key, "Constraint " + entry.name + " lower > upper.");
                break;
            }
            if (!isFixedOrFree(entry.status)) {
                report.addError(name, key, "Constraint " + entry.name + " status must be FIXED or FREE.");
                break;
            }
            if (std::any_of(entry.parameters.begin(), entry.parameters.end(),
                            [](const std::string& p) { return p.empty(); })) {
                report.addError(name, key, "Constraint " + entry.name + " has empty parameter name.");
            }
        }
    }

    if (rule.type == SettingType::SelectionMethodList) {
        for (const auto& entry : std::get<std::vector<SelectionMethodEntry>>(value)) {
            // Case-insensitive, so "minimum" and "MAXIMUM" pass; only the first bad entry is
            // reported.
            if (!isMinimumOrMaximum(entry.method)) {
                report.addError(name, key, "Selection method must be Minimum or Maximum.");
                break;
            }
        }
    }

    // Runs after the built-in checks, also when they found errors, and adds to the same report.
    checkOwnValue(key, value, firstEntry, report);
    return report;
}

}  // namespace dorvane
