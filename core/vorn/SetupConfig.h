#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/SetupConfigData.h"

namespace vorn {

// Beam, scattering geometry, energy calibration, dose and detector resolution.
class SetupConfig : public dorvane::ConfigBase {
public:
    SetupConfig();

    SetupConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn
