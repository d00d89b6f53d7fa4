#pragma once

#include "core/ParameterizationBase.h"

#include <optional>
#include <string>

namespace dorvane {

// Where a depth profile is below 0 in its layer, no finite number, or known
// to no digit: the depth and the profile's value there.
struct NegativeProfile {
    enum class Fault {
        Negative,   // below 0 by more than its rounding, at its least
        NotFinite,  // no finite number: its terms add up beyond a double's range
        Unknown,    // its rounding as large as its largest value in the layer
    };
    double depth = 0.0;  // normalised: 0 the top of the layer, 1 its bottom
    double value = 0.0;
    Fault fault = Fault::Negative;
    // Where no digit of the profile is known: its rounding at the depth,
    // and the largest size of its values in the layer.
    double rounding = 0.0;
    double largest = 0.0;

    // "at the top of the layer", "at the bottom of the layer", "at 0.5 of
    // the layer's depth": six significant digits, more where fewer would
    // name an edge the depth is not ("at 0.9999996 of the layer's depth").
    std::string where() const;
    // "would be -0.43 at 0.99 of the layer's depth", "would be no finite
    // number at the bottom of the layer", "would be known to no digit at
    // the bottom of the layer".
    std::string described() const;
    // The rule it breaks: "a concentration must not be negative anywhere in
    // its layer", "... must be a finite number ...", or why no digit is
    // known and "... must be known to at least one digit ...".
    std::string rule() const;
};

// The one decision whether a depth profile is negative anywhere in its
// layer, asked by the project check of the values a fit starts from and
// keeps, and by the fit of every candidate: the simulation would take the
// profile's absolute value and fit a composition nobody wrote. The profile
// is judged over its whole layer, at the depths where its least values
// stand (judgedDepths), so that a dip between any two depths the layer is
// simulated or sampled at is found as well, each by its judged value there
// (judgedValuesAt): a value below 0 by no more than its own rounding, that
// of the coefficients it is made of and of its evaluation, is none; the
// profile's size elsewhere in the layer lends it nothing. Refused before
// any negative value, as what the simulation would take is no concentration
// at all: a profile whose value at one of those depths is no finite number
// (its terms add up beyond the range of a double), and then one whose
// rounding at one of them is as large as the largest size of its values at
// any of them (its terms cancel beyond what a double holds, as those of the
// shifted Chebyshev polynomial of degree 100 written in doubles, whose
// rounding of 2e60 leaves no digit of values up to 4e59): no digit of its
// values is known, and the simulation would take noise. Of equal least
// values the topmost is named, and of depths where no digit is known the
// one of the largest rounding.
std::optional<NegativeProfile> negativeProfile(const ParameterizationBase& profile);

}  // namespace dorvane
