#pragma once

#include <string>
#include <vector>

#include "core/species/IsotopeFraction.h"

namespace dorvane {

// One element entry of a homogeneous layer.
struct LayerElement {
    std::string name;            // element symbol, or the leading letters of an unknown name
    double concentration = 0.0;  // atomic fraction within the layer
    std::vector<IsotopeFraction> isotopes;
};

}  // namespace dorvane
