#pragma once

#include <vector>

namespace vorn::kernel {

// The engine's entry for a Gaussian convolution on a graphics processor: the
// counts at the given energies spread with a Gaussian of sigmaKeV over the
// channels of the calibration (offset, gain) into spectrum. This build has no
// GPU support: it leaves spectrum as it is and returns false, so that a caller
// keeps its own convolution. The simulation setting UseGpu therefore changes
// nothing.
bool gpuConvolveGaussian(const std::vector<double>& energies, const std::vector<double>& counts, double sigmaKeV,
                         double calibrationOffset, double calibrationGain, std::vector<double>& spectrum);

}  // namespace vorn::kernel
