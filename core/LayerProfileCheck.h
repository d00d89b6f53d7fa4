#pragma once

#include "config/ValidationReport.h"

namespace dorvane {

class InputConfig;

// Every depth profile of every layer, whatever its form (Constant,
// Polynomial, Erf-polynomial), judged by one rule with what the fit hands
// its coefficients (ParameterReach):
// - A concentration is never negative anywhere in its layer with the values
//   every fit starts from and keeps where it moves none (a link's members
//   each at the link's value times its ratio, as the fit sets them
//   together). The rule is the fit's own (negativeProfile), which takes no
//   candidate whose profile is negative; bounds that allow a negative
//   profile somewhere are wide, as bounds are, and pass.
// - A layer holds a species at every depth it is simulated at: where every
//   profile of it is 0 whatever the fit does, the sublayer there holds no
//   species, and every simulation of every point fails on it ("layer has no
//   isotopes").
// Expects a project whose sections are sound and whose every parameter has a
// value; a profile with a coefficient the project gives no value is left to
// the finding that names it.
ValidationReport checkLayerProfiles(const InputConfig& config);

}  // namespace dorvane
