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

}  // namespace dorvane
