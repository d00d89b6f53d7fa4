#pragma once

#include "config/ConfigBase.h"

namespace dorvane {

// The measurement methods: a table from method name to that method's settings.
class IBAConfig : public ConfigBase {
public:
    IBAConfig();

    // An incoming "Methods" table replaces the stored one whole instead of
    // being merged into it, and the section keeps a table of its own.
    ValidationReport set(const SettingMap& incoming, bool strict) override;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
