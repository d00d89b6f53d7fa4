#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/MaterialConfigData.h"

#include <string>
#include <vector>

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
    // Every per-layer list must hold NumberOfLayers elements, and every layer
    // in use must be simulated as its composition text says.
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;

private:
    void checkCompositions(dorvane::ValidationReport& report, const std::vector<std::string>& compositions) const;

    bool isFoil;
};

}  // namespace vorn
