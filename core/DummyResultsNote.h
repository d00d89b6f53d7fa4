#pragma once

#include <string>

namespace dorvane {

class InputConfig;

// What a batch program says beneath fitted values when measurement methods
// simulate with the "Dummy" simulator: its spectra are noise around a curve
// that the layers hardly change, so the fit does not determine the layer
// values (they differ from run to run) and they are no results. Empty when
// no method uses it.
std::string dummyResultsNote(const InputConfig& config);

}  // namespace dorvane
