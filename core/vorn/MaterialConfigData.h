#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Typed snapshot of a target or foil layer stack.
struct MaterialConfigData {
    bool enabled = true;
    ThicknessUnit thicknessUnit = ThicknessUnit::Atoms1e15PerCm2;
    std::int32_t numberOfLayers = 0;
    std::vector<double> thicknessPerLayer;
    std::vector<std::string> elementsPerLayer;
    std::vector<double> stoppingCorrectionPerLayer;
};

}  // namespace vorn
