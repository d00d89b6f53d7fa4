#pragma once

#include "config/SettingRule.h"
#include "config/SettingValue.h"
#include "config/ValidationReport.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace dorvane {

using SettingMap = std::unordered_map<std::string, SettingValue>;

// Overlays one table on another, key by key and through nested tables, into a
// new table. Neither input is changed; a null base counts as empty, and a null
// overlay returns base itself.
std::shared_ptr<SettingTable> mergeSettingTables(const std::shared_ptr<SettingTable>& base,
                                                 const std::shared_ptr<SettingTable>& overlay);

// Base of every configuration section: defaults, current values and one
// validation rule per known key. Validation never throws; every problem
// becomes a diagnostic.
class ConfigBase {
public:
    virtual ~ConfigBase() = default;

    // Copies share no tables with their source, so a copy handed to another
    // thread never sees later edits of the original.
    ConfigBase(const ConfigBase& other);
    ConfigBase& operator=(const ConfigBase& other);
    ConfigBase(ConfigBase&&) = default;
    ConfigBase& operator=(ConfigBase&&) = default;

    // Merges, validates and stores a batch of values. With strict, any error
    // keeps every value as it was.
    virtual ValidationReport set(const SettingMap& incoming, bool strict);

    const SettingValue& get(std::string_view key) const;  // throws KeyNotFoundError
    const SettingValue* getPtr(std::string_view key) const;
    SettingMap all() const;
    void resetToDefaults();

    const std::string& sectionName() const { return name; }
    // The rule of a key, or null for a key the section does not know.
    const SettingRule* ruleFor(std::string_view key) const;
    // The default of a key, or null for a key without one.
    const SettingValue* defaultPtr(std::string_view key) const;
    // The findings of the key's own rule on value, without the cross-checks
    // and without storing anything. The key must be known. For a list that
    // is one part of the key's list, firstEntry is the place (from 0) of its
    // first entry there, so that a finding names the entry where it stands.
    ValidationReport checkRule(const std::string& key, const SettingValue& value, std::size_t firstEntry = 0) const;

    ValidationReport validate(const SettingMap& incoming, SettingMap& merged);

protected:
    explicit ConfigBase(std::string sectionName);

    virtual void defineDefaults() = 0;
    virtual void defineRules() = 0;
    virtual void furtherCheck(ValidationReport& report, SettingMap& merged);
    // Findings of a key's own on a value of the kind its rule takes, beyond
    // what a rule can say (the pieces of a layer's composition); they belong
    // to the key as its rule's do. firstEntry as for checkRule.
    virtual void checkOwnValue(const std::string& key, const SettingValue& value, std::size_t firstEntry,
                               ValidationReport& report) const;

    // The outcome of validating a batch: the findings and the keys whose own
    // rule check ran to its end without an error. A key that was not checked
    // (because validation stopped early) is not among them.
    struct CheckedBatch {
        ValidationReport report;
        std::unordered_set<std::string> passedKeys;
    };
    CheckedBatch checkBatch(const SettingMap& incoming, SettingMap& merged);
    // Stores the merged value of every incoming key that passed its own check
    // and that no error of the report names.
    void storePassed(const SettingMap& incoming, const SettingMap& merged, const CheckedBatch& checked);
    // Puts the stored value of key (or nothing) back into merged.
    void restoreStored(SettingMap& merged, const std::string& key) const;

    std::string name;
    SettingMap defaults;
    SettingMap values;
    std::unordered_map<std::string, SettingRule> rules;

private:
    ValidationReport validateOne(const std::string& key, const SettingValue& value, std::size_t firstEntry = 0) const;
};

}  // namespace dorvane
