#pragma once

#include "config/ConfigBase.h"

namespace dorvane {

// The layer stack: one entry per layer in each per-layer list.
class LayerModelConfig : public ConfigBase {
public:
    LayerModelConfig();

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
