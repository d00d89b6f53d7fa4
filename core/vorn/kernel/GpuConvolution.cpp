#include "core/vorn/kernel/GpuConvolution.h"

namespace vorn::kernel {

bool gpuConvolveGaussian(const std::vector<double>& /*energies*/, const std::vector<double>& /*counts*/,
                         double /*sigmaKeV*/, double /*calibrationOffset*/, double /*calibrationGain*/,
                         std::vector<double>& /*spectrum*/) {
    return false;
}

}  // namespace vorn::kernel
