#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/SimulationConfigData.h"

namespace vorn {

// How a batch of cases is executed.
class SimulationConfig : public dorvane::ConfigBase {
public:
    SimulationConfig();

    SimulationConfigData data() const;

protected:
    void defineDefaults() override;
    void defineRules() override;
};

}  // namespace vorn
