#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/ReactionConfigData.h"

namespace vorn {

// Which particle is detected: the scattered projectile, the recoiled target
// nucleus or the product of a two-body reaction, with its kinematic choices.
class ReactionConfig : public dorvane::ConfigBase {
public:
    ReactionConfig();

    ReactionConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) override;
};

}  // namespace vorn
