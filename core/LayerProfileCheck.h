#pragma once

#include "config/ValidationReport.h"

namespace dorvane {

class InputConfig;

// Every depth profile of every layer, whatever its form (Constant,
// Polynomial, Erf-polynomial), judged by one rule with what the fit may hand
// its coefficients (ParameterReach):
// - A concentration is never negative anywhere in its layer: neither the
//   profile of the values the project holds (FIXED, or the start of a fit),
//   nor, when the profile's level (the coefficient the composition's amount
//   sets) is fitted, the profile with the level at either end of its
//   bounds. The simulation would take the profile's absolute value and fit a
//   composition the user never wrote.
// - A layer holds a species at every depth it is simulated at: where every
//   profile of it is 0 whatever the fit does, the sublayer there holds no
//   species, and every simulation of every point fails on it ("layer has no
//   isotopes").
// Expects a project whose sections are sound and whose every parameter has a
// value; a profile with a coefficient the project gives no value is left to
// the finding that names it.
ValidationReport checkLayerProfiles(const InputConfig& config);

}  // namespace dorvane
