#pragma once

#include "core/ParameterizationBase.h"

#include <optional>
#include <string>

namespace dorvane {

// Where a depth profile is below 0 in its layer: the depth of its least
// value and that value.
struct NegativeProfile {
    double depth = 0.0;  // normalised: 0 the top of the layer, 1 its bottom
    double value = 0.0;

    // "at the top of the layer", "at the bottom of the layer", "at 0.5 of
    // the layer's depth".
    std::string where() const;
};

// The one decision whether a depth profile is negative anywhere in its
// layer, asked by the project check of the values a fit starts from and
// keeps, and by the fit of every candidate: the simulation would take the
// profile's absolute value and fit a composition nobody wrote. The profile
// is judged over its whole layer, at the depths where its least values
// stand (leastValueDepths), so that a dip between any two depths the
// layer is simulated or sampled at is found as well. A value below 0 by no
// more than rounding of the terms that make it up at its own depth
// (valueSize) is none; the profile's size elsewhere in the layer lends it
// nothing. Of equal least values the topmost is named.
std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile);

}  // namespace dorvane
