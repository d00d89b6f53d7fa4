#pragma once

#include "core/vorn/RuntimeIsotope.h"

#include <vector>

namespace vorn {

// One layer of a case: areal density in 1e15 atoms/cm2, a factor on its
// stopping power, and its constituents in input order.
struct RuntimeLayer {
    double thickness = 0.0;
    double stoppingCorrection = 1.0;
    std::vector<RuntimeIsotope> isotopes;
};

}  // namespace vorn
