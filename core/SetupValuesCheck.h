#pragma once

#include "config/ValidationReport.h"

namespace dorvane {

class InputConfig;

// Setup values every point of a fit would fail on, or that no beam can
// mean, each an error of the section Analysis naming the parameter, its
// method and what the fit may hand it (ParameterReach): a value a fit keeps,
// or every value a fitted parameter's bounds allow.
// - Every method: a beam energy or a particles-times-solid-angle of 0 or
//   less (no beam), a beam energy spread below 0.
// - Methods of the "SIMNRA" simulator: a value outside the range its engine
//   takes (a detector resolution below 0 keV ...), and a calibration whose
//   energy does not grow with the channel (vorn::SetupConfig's rules, by
//   which it fails every simulation).
// A fitted value whose bounds allow a value that can be right passes.
ValidationReport checkSetupValues(const InputConfig& config);

}  // namespace dorvane
