#include "core/vorn/kernel/GpuConvolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::kernel {
namespace {

// Without GPU support the entry declines every request and leaves the
// spectrum to the caller's own convolution.
TEST(GpuConvolution, DeclinesAndLeavesTheSpectrumAlone) {
    const std::vector<double> energies{100.0, 200.0};
    const std::vector<double> counts{5.0, 7.0};
    std::vector<double> spectrum{1.0, 2.0, 3.0};
    EXPECT_FALSE(gpuConvolveGaussian(energies, counts, 4.0, 0.0, 1.0, spectrum));
    EXPECT_EQ(spectrum, (std::vector<double>{1.0, 2.0, 3.0}));
    std::vector<double> empty;
    EXPECT_FALSE(gpuConvolveGaussian({}, {}, 0.0, 0.0, 0.0, empty));
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vorn::kernel
