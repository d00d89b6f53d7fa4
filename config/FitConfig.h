#pragma once

#include "config/ConfigBase.h"

namespace dorvane {

// The optimiser pipeline and the parallelism of a batch.
class FitConfig : public ConfigBase {
public:
    FitConfig();

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
