#include "config/ReadableListEntries.h"

#include "config/TomlConversion.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dorvane {

namespace {

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

bool holdsList(const SettingValue& value) {
    return std::visit([](const auto& v) { return IsList<std::decay_t<decltype(v)>>::value; }, value);
}

// A list of the same kind as `list`, empty (count 0) or holding only its
// first entry.
SettingValue leadingEntries(const SettingValue& list, std::size_t count) {
    return std::visit(
        [count](const auto& v) -> SettingValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (IsList<T>::value) {
                T entries;
                if (count > 0 && !v.empty()) entries.push_back(v.front());
                return entries;
            } else {
                return v;
            }
        },
        list);
}

// The list's entries at the places `kept` (ascending, from 0).
SettingValue entriesAt(const SettingValue& list, const std::vector<std::size_t>& kept) {
    return std::visit(
        [&kept](const auto& v) -> SettingValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (IsList<T>::value) {
                T entries;
                for (std::size_t place : kept) entries.push_back(v[place]);
                return entries;
            } else {
                return v;
            }
        },
        list);
}

std::size_t entryCount(const SettingValue& list) {
    return std::visit(
        [](const auto& v) -> std::size_t {
            if constexpr (IsList<std::decay_t<decltype(v)>>::value) {
                return v.size();
            } else {
                return 0;
            }
        },
        list);
}

// Appends the entries of `more`, a list of the same kind, to `list`.
void appendEntries(SettingValue& list, const SettingValue& more) {
    std::visit(
        [&more](auto& entries) {
            using T = std::decay_t<decltype(entries)>;
            if constexpr (IsList<T>::value) {
                const T& extra = std::get<T>(more);
                entries.insert(entries.end(), extra.begin(), extra.end());
            }
        },
        list);
}

std::string entryText(const toml::node& node) { return tomlValueText(node); }

// The entry alone, as a list of the kind a whole array of such entries reads as.
SettingValue alone(const toml::node& node) {
    toml::array single;
    node.visit([&single](const auto& value) { single.push_back(value); });
    return tomlNodeToSettingValue(single);
}

std::string errorsOn(const ValidationReport& report, const std::string& key) {
    std::string reasons;
    for (const Diagnostic& diagnostic : report.diagnostics) {
        if (diagnostic.level != 1 || diagnostic.key != key) continue;
        if (!reasons.empty()) reasons += " ";
        reasons += diagnostic.message;
    }
    return reasons;
}

struct ReadEntry {
    std::size_t number;  // from 1, as the file lists it
    std::string text;
    SettingValue value;  // a list holding the entry alone
};

// Why a file's entry cannot stand in the list, by the key's own rule.
std::string entryFaults(const ConfigBase& section, const std::string& key, const SettingRule& rule,
                        const toml::node& node, const ReadEntry& entry, const SettingValue& listKind) {
    // A number or a word without quotes in a list of text: the fix is the
    // quotes, not another kind of list.
    if (rule.type == SettingType::StringList && node.is_value() && !node.is_string()) {
        const std::string noun = rule.entryNoun.empty() ? "An entry of " + key : rule.entryNoun;
        return noun + " is written in quotes, as \"" + entry.text + "\".";
    }
    std::string reasons = errorsOn(section.checkRule(key, entry.value, entry.number - 1), key);
    // Of the kinds a rule takes, the list holds one.
    if (reasons.empty() && entry.value.index() != listKind.index()) {
        reasons = "Expected " + settingTypeName(rule.type) + " for key '" + key + "'.";
    }
    return reasons;
}

// An entry of the file that its list's rule refuses, and why.
struct BadEntry {
    std::size_t number;  // from 1, as the file lists it
    std::string text;
    std::string reasons;
};

// The entry of a paired list at `place` (from 0), as the file writes it when
// the file gives that list, else as the section holds it.
std::string partnerEntryText(const std::string& pairedKey, const SettingValue& partner,
                             const toml::array* pairedEntries, std::size_t place) {
    if (pairedEntries != nullptr && place < pairedEntries->size()) return entryText(*pairedEntries->get(place));
    toml::table printed;
    settingValueToToml(printed, pairedKey, entriesAt(partner, {place}));
    const toml::array* goes = printed[pairedKey].as_array();
    return goes != nullptr && !goes->empty() ? entryText(*goes->get(0)) : std::string("?");
}

// The section's findings on `key` that refused the list give way to `findings`.
void replaceFindings(ValidationReport& found, const std::string& sectionName, const std::string& key,
                     const std::vector<std::string>& findings) {
    auto& diagnostics = found.diagnostics;
    diagnostics.erase(std::remove_if(diagnostics.begin(), diagnostics.end(),
                                     [&](const Diagnostic& d) {
                                         return d.level == 1 && d.section == sectionName && d.key == key;
                                     }),
                      diagnostics.end());
    for (const std::string& finding : findings) found.addError(sectionName, key, finding);
}

std::string cannotBeUsed(const BadEntry& entry) {
    return "Entry " + std::to_string(entry.number) + ", " + entry.text + ", cannot be used: " + entry.reasons;
}

// The list is refused whole: each entry its rule refuses is named, then what
// refuses the list as a whole.
void refuseWhole(ValidationReport& found, const std::string& sectionName, const std::string& key,
                 const std::vector<BadEntry>& bad, const std::vector<std::string>& wholeReasons) {
    std::vector<std::string> findings;
    for (const BadEntry& entry : bad) findings.push_back(cannotBeUsed(entry));
    for (const std::string& reason : wholeReasons) {
        if (std::find(findings.begin(), findings.end(), reason) == findings.end()) findings.push_back(reason);
    }
    replaceFindings(found, sectionName, key, findings);
}

std::vector<std::string> errorMessagesOn(const ValidationReport& report, const std::string& key) {
    std::vector<std::string> messages;
    for (const Diagnostic& diagnostic : report.diagnostics) {
        if (diagnostic.level == 1 && diagnostic.key == key) messages.push_back(diagnostic.message);
    }
    return messages;
}

}  // namespace

bool keepReadableEntries(ConfigBase& section, const std::string& key, const toml::array& entries,
                         const toml::array* pairedEntries, ValidationReport& found) {
    const SettingRule* rule = section.ruleFor(key);
    const SettingValue* stored = section.getPtr(key);
    if (rule == nullptr || rule->badEntry == BadListEntry::RefusesList || stored == nullptr || !holdsList(*stored)) {
        return false;
    }
    std::optional<SettingValue> entryDefault;
    std::string entryDefaultText;
    std::string entryPlace;  // what takes the default: "Layer", "Stage"
    if (rule->badEntry == BadListEntry::LayerDefault || rule->badEntry == BadListEntry::StageDefault) {
        entryPlace = rule->badEntry == BadListEntry::LayerDefault ? "Layer" : "Stage";
        const SettingValue* defaults = section.defaultPtr(key);
        if (defaults == nullptr || defaults->index() != stored->index()) return false;
        entryDefault = leadingEntries(*defaults, 1);
        toml::table printed;
        settingValueToToml(printed, key, *entryDefault);
        const toml::array* entry = printed[key].as_array();
        if (entry == nullptr || entry->empty()) return false;
        entryDefaultText = entryText(*entry->get(0));
    }
    const SettingValue* partner = rule->pairedList.empty() ? nullptr : section.getPtr(rule->pairedList);
    if (partner != nullptr && !holdsList(*partner)) partner = nullptr;

    const std::string& sectionName = section.sectionName();
    const SettingValue none = leadingEntries(*stored, 0);
    std::vector<ReadEntry> readable;
    std::vector<std::size_t> readablePlaces;  // from 0
    std::vector<BadEntry> bad;
    SettingValue kept = none;
    std::size_t number = 0;
    for (const toml::node& node : entries) {
        ReadEntry entry{++number, entryText(node), alone(node)};
        std::string reasons = entryFaults(section, key, *rule, node, entry, kept);
        if (reasons.empty()) {
            appendEntries(kept, entry.value);
            readablePlaces.push_back(entry.number - 1);
            readable.push_back(std::move(entry));
        } else {
            if (entryDefault) appendEntries(kept, *entryDefault);
            bad.push_back({entry.number, entry.text, std::move(reasons)});
        }
    }

    // Entries of lists of different lengths have no partners to go with: a
    // limit is never paired with another stage than the file gives it. Both
    // lists are refused whole; the partner the file gave keeps its default
    // too, its entries being those of stages the file does not have.
    if (partner != nullptr) {
        const std::size_t partnerCount = pairedEntries != nullptr ? pairedEntries->size() : entryCount(*partner);
        if (partnerCount != entries.size() || entryCount(*partner) != entries.size()) {
            const std::string lengths = key + " and " + rule->pairedList + " must have the same length.";
            if (!bad.empty()) refuseWhole(found, sectionName, key, bad, {lengths});
            const SettingValue* partnerDefault = section.defaultPtr(rule->pairedList);
            if (pairedEntries != nullptr && partnerDefault != nullptr &&
                errorsOn(section.set({{rule->pairedList, *partnerDefault}}, false), rule->pairedList).empty()) {
                found.addError(sectionName, rule->pairedList, lengths);
            }
            return false;
        }
    }

    std::vector<std::pair<std::size_t, std::string>> notUsed;  // by entry number
    const auto leaveOut = [&notUsed](std::size_t entryNumber, const std::string& text, const std::string& reasons) {
        notUsed.emplace_back(entryNumber,
                             "Entry " + std::to_string(entryNumber) + ", " + text + ", is left out: " + reasons);
    };
    for (const BadEntry& entry : bad) {
        if (entryDefault) {
            notUsed.emplace_back(entry.number, cannotBeUsed(entry) + " " + entryPlace + " " +
                                                   std::to_string(entry.number) + " takes the default, " +
                                                   entryDefaultText + ".");
        } else if (partner != nullptr) {
            leaveOut(entry.number, entry.text,
                     entry.reasons + " Its " + rule->pairedList + ", " +
                         partnerEntryText(rule->pairedList, *partner, pairedEntries, entry.number - 1) +
                         ", is left out with it.");
        } else {
            leaveOut(entry.number, entry.text, entry.reasons);
        }
    }

    SettingMap storingValues{{key, kept}};
    if (partner != nullptr) storingValues[rule->pairedList] = entriesAt(*partner, readablePlaces);
    // A count of the file's entries counts those that are left out too.
    if (!rule->countKey.empty() && !bad.empty() && !entryDefault) {
        const SettingValue* count = section.getPtr(rule->countKey);
        const auto* counted = count == nullptr ? nullptr : std::get_if<std::int64_t>(count);
        if (counted != nullptr && *counted == static_cast<std::int64_t>(entries.size())) {
            storingValues[rule->countKey] = static_cast<std::int64_t>(readable.size());
        }
    }
    ValidationReport storing = section.set(storingValues, false);
    if (!errorsOn(storing, key).empty()) {
        // Layers and stages cannot be left out: the list is refused whole,
        // its bad entries named with what else refuses it. A list of one
        // entry per layer, but not as many as the layers, has no entry that
        // is known to be a given layer's: each layer takes the default entry,
        // so that the project holds as many as its count says.
        if (entryDefault || partner != nullptr) {
            std::vector<std::string> reasons = errorMessagesOn(storing, key);
            const SettingValue* count = rule->countKey.empty() ? nullptr : section.getPtr(rule->countKey);
            const auto* counted = count == nullptr ? nullptr : std::get_if<std::int64_t>(count);
            bool filled = false;
            if (entryDefault && counted != nullptr && *counted >= 0 &&
                entryCount(kept) != static_cast<std::size_t>(*counted)) {
                SettingValue everyPlace = none;
                for (std::int64_t place = 0; place < *counted; ++place) appendEntries(everyPlace, *entryDefault);
                filled = errorsOn(section.set({{key, everyPlace}}, false), key).empty();
                if (filled && !reasons.empty()) {
                    reasons.back() += std::string(" Every ") + (entryPlace == "Layer" ? "layer" : "stage") +
                                      " takes the default, " + entryDefaultText + ".";
                }
            }
            if (!bad.empty() || filled) refuseWhole(found, sectionName, key, bad, reasons);
            return filled;
        }
        // Entries that are sound alone may still clash (two links of one
        // name): each is taken in file order while the list stays sound.
        SettingValue growing = none;
        storing = section.set({{key, growing}}, false);
        if (!errorsOn(storing, key).empty()) {
            if (!bad.empty()) refuseWhole(found, sectionName, key, bad, errorMessagesOn(storing, key));
            return false;
        }
        for (const ReadEntry& entry : readable) {
            SettingValue trial = growing;
            appendEntries(trial, entry.value);
            ValidationReport attempt = section.set({{key, trial}}, false);
            const std::string reasons = errorsOn(attempt, key);
            if (reasons.empty()) {
                growing = std::move(trial);
                storing = std::move(attempt);
            } else {
                leaveOut(entry.number, entry.text, reasons);
            }
        }
    }

    std::stable_sort(notUsed.begin(), notUsed.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    std::vector<std::string> findings;
    for (const auto& entry : notUsed) findings.push_back(entry.second);
    replaceFindings(found, sectionName, key, findings);
    for (const Diagnostic& diagnostic : storing.diagnostics) {
        if (diagnostic.key == key) found.diagnostics.push_back(diagnostic);
    }
    return errorsOn(storing, key).empty();
}

}  // namespace dorvane
