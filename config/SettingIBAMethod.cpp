/*
 * Holds a measurement method's settings to a fixed set of keys: canonicalize, which the
 * constructor runs, erases every key that is neither required nor optional and gives each missing
 * required key a default.
 */
#include "config/SettingIBAMethod.h"

#include <algorithm>

namespace dorvane {

// Function-local statics, built on the first call.
const std::vector<std::string>& SettingIBAMethod::kRequiredKeys() {
    static const std::vector<std::string> keys{"File_Suffix", "File_type", "Simulator", "Reference_file",
                                               "ROIs",        "Chi2Weight", "Chi2_form"};
    return keys;
}

const std::vector<std::string>& SettingIBAMethod::kOptionalKeys() {
    static const std::vector<std::string> keys{"Default_real_time", "Default_live_time"};
    return keys;
}

SettingIBAMethod::SettingIBAMethod() { canonicalize(); }

bool SettingIBAMethod::isKnownKey(const std::string& key) {
    const auto& required = kRequiredKeys();
    const auto& optional = kOptionalKeys();
    return std::find(required.begin(), required.end(), key) != required.end() ||
           std::find(optional.begin(), optional.end(), key) != optional.end();
}

void SettingIBAMethod::canonicalize() {
    const auto& required = kRequiredKeys();
    // erase returns the next iterator, so the loop advances by hand only when it keeps a key.
    for (auto it = map.begin(); it != map.end();) {
        if (isKnownKey(it->first)) {
            ++it;
        } else {
            it = map.erase(it);
        }
    }
    for (const auto& key : required) {
        if (map.count(key) != 0) continue;
        // ROIs gets one row {0, 0, 1}, Chi2Weight 1.0, and every other required key an empty
        // string; optional keys are never added.
        if (key == "ROIs") {
            map.emplace(key, std::vector<std::vector<double>>{{0.0, 0.0, 1.0}});
        } else if (key == "Chi2Weight") {
            map.emplace(key, 1.0);
        } else {
            map.emplace(key, std::string());
        }
    }
}

}  // namespace dorvane
