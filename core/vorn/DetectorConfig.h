#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/DetectorConfigData.h"

namespace vorn {

// Detector kind and geometry, channel count and per-species responses.
class DetectorConfig : public dorvane::ConfigBase {
public:
    DetectorConfig();

    DetectorConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn
