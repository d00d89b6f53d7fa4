#pragma once

#include "config/ValidationReport.h"

namespace dorvane {

class InputConfig;

// A beam spread the fit may hand a method of the "SIMNRA" simulator that is
// wider than the engine simulates at the lowest beam energy the fit may hand
// it with (vorn::SetupConfig::widestBeamSpreadKeV) fails every such
// simulation, each with an error line of its own: an error of the section
// Analysis naming the method, both parameters and the values that meet.
// What a fit may hand a parameter is a link's value (and bounds when FREE)
// times its ratio when a link holds it, else its entry's value (and bounds
// when FREE), else the reference file's. A reference file that cannot be
// read is left to the fit, which names it.
ValidationReport checkBeamSpreadReach(const InputConfig& config);

}  // namespace dorvane
