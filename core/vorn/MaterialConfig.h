#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/MaterialConfigData.h"

#include <string>

namespace vorn {

// One layer stack: the target, or the foil in front of the detector. The foil
// has an Enabled switch (off by default); the target is always on.
class MaterialConfig : public dorvane::ConfigBase {
public:
    MaterialConfig(std::string sectionName, bool isFoil);

    MaterialConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    // Every per-layer list must hold NumberOfLayers elements.
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;

private:
    bool isFoil;
};

}  // namespace vorn
