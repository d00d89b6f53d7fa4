/*
 * Declares three boolean settings in the "VORN.Validation" section, each defaulting to true, and
 * reads them back as a ValidationConfigData.
 */
#include "core/vorn/ValidationConfig.h"

#include "core/vorn/SectionValues.h"

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

ValidationConfig::ValidationConfig() : ConfigBase("VORN.Validation") {
    ValidationConfig::defineDefaults();
    ValidationConfig::defineRules();
    // Runs after both tables are filled, so the three settings start at their defaults.
    resetToDefaults();
}

void ValidationConfig::defineDefaults() {
    defaults = {
        {"Strict", true},
        {"WarnOnFallback", true},
        {"WarnOnExtrapolation", true},
    };
}

void ValidationConfig::defineRules() {
    rules["Strict"] = SettingRule::Bool("");
    rules["WarnOnFallback"] = SettingRule::Bool("");
    rules["WarnOnExtrapolation"] = SettingRule::Bool("");
}

// Reads each flag by key, so these keys must match those in defineDefaults and defineRules.
ValidationConfigData ValidationConfig::data() const {
    ValidationConfigData d;
    d.strict = readBool(*this, "Strict");
    d.warnOnFallback = readBool(*this, "WarnOnFallback");
    d.warnOnExtrapolation = readBool(*this, "WarnOnExtrapolation");
    return d;
}

}  // namespace vorn
