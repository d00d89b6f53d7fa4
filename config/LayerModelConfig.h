#pragma once

#include "config/ConfigBase.h"

#include <optional>
#include <string_view>

namespace dorvane {

// The layer stack: one entry per layer in each per-layer list.
class LayerModelConfig : public ConfigBase {
public:
    LayerModelConfig();

    // What an amount of a layer's composition is (the text after an entry's
    // colon, "0.5" in "Si:0.5"), for the section's check and every editor:
    // the whole text, blanks around it aside, one number as the C library
    // reads it ("5e-1" and "0x1" too), finite and not below 0. Nothing for
    // any other text.
    static std::optional<double> compositionAmount(std::string_view text);

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
    // Each composition of ElementsPerLayer: its pieces, and at least one species.
    void checkOwnValue(const std::string& key, const SettingValue& value, std::size_t firstEntry,
                       ValidationReport& report) const override;
};

}  // namespace dorvane
