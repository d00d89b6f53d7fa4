#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/CalculationConfigData.h"

namespace vorn {

// The physics switches and models of a simulation, its data files, step
// widths, integration, pile-up and roughness treatment.
class CalculationConfig : public dorvane::ConfigBase {
public:
    CalculationConfig();

    CalculationConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn
