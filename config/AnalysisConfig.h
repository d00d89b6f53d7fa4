#pragma once

#include "config/ConfigBase.h"

namespace dorvane {

// Folders, positioning, exports, sample selection and the fit parameters.
class AnalysisConfig : public ConfigBase {
public:
    AnalysisConfig();

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
