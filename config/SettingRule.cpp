/*
 * Factory functions for SettingRule: each starts from makeRule, which sets only the type and the
 * description, then adds a bound for its kind, a range for a number, a range per entry for a list
 * of numbers, or allowed values for text.
 */
#include "config/SettingRule.h"

#include <utility>

namespace dorvane {

namespace {
// All fields other than type and description keep the values a default-constructed SettingRule
// holds.
SettingRule makeRule(SettingType type, std::string description) {
    SettingRule rule;
    rule.type = type;
    rule.description = std::move(description);
    return rule;
}
}  // namespace

SettingRule SettingRule::Bool(std::string description) {
    return makeRule(SettingType::Bool, std::move(description));
}

SettingRule SettingRule::Int(double min, double max, std::string description) {
    SettingRule rule = makeRule(SettingType::Int, std::move(description));
    rule.range = NumericRange{min, max};
    return rule;
}

SettingRule SettingRule::Float(double min, double max, std::string description) {
    SettingRule rule = makeRule(SettingType::Float, std::move(description));
    rule.range = NumericRange{min, max};
    return rule;
}

SettingRule SettingRule::String(std::string description) {
    return makeRule(SettingType::String, std::move(description));
}

// A choice is a String rule that carries allowed values, not a type of its own.
SettingRule SettingRule::Choice(std::vector<std::string> allowed, std::string description) {
    SettingRule rule = makeRule(SettingType::String, std::move(description));
    rule.choices = ChoiceBound{std::move(allowed)};
    return rule;
}

// elementRange bounds each entry of the list, not its length; the bounds are doubles even for
// integers.
SettingRule SettingRule::IntList(double min, double max, std::string description) {
    SettingRule rule = makeRule(SettingType::IntList, std::move(description));
    rule.elementRange = NumericRange{min, max};
    return rule;
}

SettingRule SettingRule::FloatList(double min, double max, std::string description) {
    SettingRule rule = makeRule(SettingType::FloatList, std::move(description));
    rule.elementRange = NumericRange{min, max};
    return rule;
}

// Unlike String, a StringList always carries a ChoiceBound, built from whatever allowed list is
// given.
SettingRule SettingRule::StringList(std::vector<std::string> allowed, std::string description) {
    SettingRule rule = makeRule(SettingType::StringList, std::move(description));
    rule.choices = ChoiceBound{std::move(allowed)};
    return rule;
}

// Only type and description are set: no range and no choices.
SettingRule SettingRule::ParamConstraintList(std::string description) {
    return makeRule(SettingType::ParameterConstraintList, std::move(description));
}

}  // namespace dorvane
