#pragma once

#include "core/ParameterizationBase.h"

#include <optional>
#include <string>

namespace dorvane {

// Where a depth profile is below 0 in its layer, or no finite number: the
// depth of its least value and that value.
struct NegativeProfile {
    double depth = 0.0;  // normalised: 0 the top of the layer, 1 its bottom
    double value = 0.0;  // below 0, or no finite number

    bool finite() const;
    // "at the top of the layer", "at the bottom of the layer", "at 0.5 of
    // the layer's depth": six significant digits, more where fewer would
    // name an edge the depth is not ("at 0.9999996 of the layer's depth").
    std::string where() const;
    // "would be -0.43 at 0.99 of the layer's depth", "would be no finite
    // number at the bottom of the layer".
    std::string described() const;
    // The rule it breaks: "a concentration must not be negative anywhere in
    // its layer", or "... must be a finite number ...".
    std::string rule() const;
};

// The one decision whether a depth profile is negative anywhere in its
// layer, asked by the project check of the values a fit starts from and
// keeps, and by the fit of every candidate: the simulation would take the
// profile's absolute value and fit a composition nobody wrote. The profile
// is judged over its whole layer, at the depths where its least values
// stand (leastValueDepths), so that a dip between any two depths the
// layer is simulated or sampled at is found as well, each by its judged
// value there (judgedValuesAt): a value below 0 by no more than its own
// rounding, that of the coefficients it is made of and of its evaluation,
// is none; the profile's size elsewhere in the layer lends it nothing. A
// profile whose value at one of those depths is no finite number (its terms
// add up beyond the range of a double) is refused as well, before any
// negative value: the simulation would take it as it is. Of equal least
// values the topmost is named.
std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile);

}  // namespace dorvane
