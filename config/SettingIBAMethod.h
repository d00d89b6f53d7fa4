#pragma once

#include "config/MethodSettingValue.h"

#include <map>
#include <string>
#include <vector>

namespace dorvane {

// The settings of one measurement method, kept in canonical form: only the
// known keys, and every required key present.
struct SettingIBAMethod {
    std::map<std::string, MethodSettingValue> map;

    SettingIBAMethod();
    SettingIBAMethod(const SettingIBAMethod&) = default;
    SettingIBAMethod(SettingIBAMethod&&) = default;
    SettingIBAMethod& operator=(const SettingIBAMethod&) = default;
    SettingIBAMethod& operator=(SettingIBAMethod&&) = default;
    ~SettingIBAMethod() = default;

    // Removes unknown keys and inserts the defaults of missing required keys.
    // Only key names are looked at, never the kinds of the values.
    void canonicalize();

    // Whether `key` is one of the required or optional keys.
    static bool isKnownKey(const std::string& key);

    // Built on first use so that other libraries' static initialisers may use them.
    static const std::vector<std::string>& kRequiredKeys();
    static const std::vector<std::string>& kOptionalKeys();
};

}  // namespace dorvane
