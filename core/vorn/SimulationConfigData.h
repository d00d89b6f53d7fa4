#pragma once

#include <cstdint>

namespace vorn {

// Typed snapshot of the simulation section.
struct SimulationConfigData {
    bool useGpu = false;
    std::int32_t batchNthreads = 0;
    bool batchParallel = true;
};

}  // namespace vorn
