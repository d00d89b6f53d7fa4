#pragma once

#include "core/LayerParameters.h"

#include <string>
#include <vector>

namespace dorvane {

// Concentration of one element or isotope display name in one layer of a
// layer stack. An isotope (12C, D, C-12) counts the isotope-pure layer
// elements of that isotope; an element counts its natural layer elements
// (and, for an element with a single isotope, the pure ones too), so enriched
// and natural material never add up under one name.
double layerConcentration(const LayerParameters& layer, const std::string& displayName);

// One profile curve through a stack: (0, c0), then (depth at the bottom of
// layer i, ci) for every layer; drawn as steps, vertical first, so each layer
// is one flat segment over its depth range.
struct ProfileCurve {
    std::vector<double> depth;
    std::vector<double> concentration;
};

ProfileCurve profileCurve(const std::vector<LayerParameters>& stack, const std::string& displayName);

}  // namespace dorvane
