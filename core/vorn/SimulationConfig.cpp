/*
 * Defines the "VORN.Simulation" section, which holds how a batch runs: GPU use, a thread count and
 * parallel execution. The constructor fills defaults and rules before resetToDefaults, and data()
 * copies the values into a SimulationConfigData snapshot.
 */
#include "core/vorn/SimulationConfig.h"

#include "core/vorn/SectionValues.h"

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

SimulationConfig::SimulationConfig() : ConfigBase("VORN.Simulation") {
    SimulationConfig::defineDefaults();
    SimulationConfig::defineRules();
    resetToDefaults();
}

void SimulationConfig::defineDefaults() {
    defaults = {
        {"UseGpu", false},
        {"BatchNthreads", std::int64_t{0}},
        {"BatchParallel", true},
    };
}

void SimulationConfig::defineRules() {
    rules["UseGpu"] = SettingRule::Bool("");
    rules["BatchNthreads"] = SettingRule::Int(0, 1e6, "");
    rules["BatchParallel"] = SettingRule::Bool("");
}

SimulationConfigData SimulationConfig::data() const {
    SimulationConfigData d;
    d.useGpu = readBool(*this, "UseGpu");
    d.batchNthreads = readInt32(*this, "BatchNthreads");
    d.batchParallel = readBool(*this, "BatchParallel");
    return d;
}

}  // namespace vorn
