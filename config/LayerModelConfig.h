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
    // Each composition of ElementsPerLayer as LayerComposition reads it: its
    // pieces, and at least one species.
    void checkOwnValue(const std::string& key, const SettingValue& value, std::size_t firstEntry,
                       ValidationReport& report) const override;
};

}  // namespace dorvane
