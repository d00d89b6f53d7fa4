#pragma once

#include "config/SettingValue.h"

#include <toml++/toml.h>

#include <string>

namespace dorvane {

// Turns one TOML value into a setting value by its shape alone. Never fails:
// a shape without a counterpart becomes false, which the section's rules then
// report.
SettingValue tomlNodeToSettingValue(const toml::node& node);

// Writes one setting value under key into table, replacing an entry of that key.
void settingValueToToml(toml::table& table, const std::string& key, const SettingValue& value);

// The same for a value inside a measurement method; a list of selection
// records has no place in a method and is not written.
void methodValueToToml(toml::table& table, const std::string& key, const MethodSettingValue& value);

// A TOML value on one line, as a file writes it and a finding names it:
// floats in their shortest exact form (1.0, not 1).
std::string tomlValueText(const toml::node& node);
// The same for a setting value, written as settingValueToToml writes it.
std::string settingValueText(const SettingValue& value);

}  // namespace dorvane
