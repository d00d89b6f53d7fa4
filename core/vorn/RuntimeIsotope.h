#pragma once

#include <string>

namespace vorn {

// One constituent of a layer: a species name the kernel resolves into
// nuclides, and its relative amount (not normalised).
struct RuntimeIsotope {
    std::string name;
    double amount = 0.0;
};

}  // namespace vorn
