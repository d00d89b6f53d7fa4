#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/Kinematics.h"
#include "core/vorn/kernel/StoppingCalculator.h"
#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::kernel {
namespace {

using namespace testing;

// The landmarks of a 2 MeV He backscattering spectrum at 165 degrees (normal
// incidence, exit 15 degrees from the normal) follow from the kernel's pieces
// alone; the spectrum synthesis builds on exactly these.
class SpectrumFeatures : public ::testing::Test {
 protected:
  StoppingTable table;
  StoppingCalculator calculator{table, nullptr};
  StoppingOptions options;
  const double cosBeta = std::cos(15.0 * 3.141592653589793 / 180.0);

  // keV per 1e15 atoms/cm2.
  double stopping(int z2, double m2, double E) const {
    return calculator.stopping_element({2, kHe4, E}, z2, m2, options, StoppingIndex::Total) * 1e-3;
  }

  double crossGold(double E, double thickness, double pathCosine) const {
    const int steps = 2000;
    const double dx = thickness / steps / pathCosine;
    for (int i = 0; i < steps; ++i) {
      // Midpoint rule on the stopping along the path.
      const double half = E - 0.5 * stopping(79, kAu197, E) * dx;
      E -= stopping(79, kAu197, half) * dx;
    }
    return E;
  }
};

TEST_F(SpectrumFeatures, SurfaceHeightOfThickGold) {
  const double K = kinematicFactor(kHe4, kAu197, 165.0, ElasticBranch::Primary);
  const double epsilon = K * stopping(79, kAu197, 2000.0) + stopping(79, kAu197, K * 2000.0) / cosBeta;
  const double sigma = screenedRutherfordCm2PerSr(2, kHe4, 79, kAu197, 2000.0, 165.0, ScreeningModel::Andersen);
  // Particles x solid angle 1e11, 1 keV per channel.
  const double countsPerChannel = 1e11 * sigma * 1.0 / (epsilon * 1e-15);
  EXPECT_NEAR(countsPerChannel, 3763.0, 3763.0 * 0.01);
}

TEST_F(SpectrumFeatures, GoldFilmOnSilicon) {
  const double kGold = kinematicFactor(kHe4, kAu197, 165.0, ElasticBranch::Primary);
  const double kSilicon = kinematicFactor(kHe4, kSi28, 165.0, ElasticBranch::Primary);
  const double atInterface = crossGold(2000.0, 200.0, 1.0);
  EXPECT_NEAR(kGold * 2000.0, 1846.4, 0.5);
  EXPECT_NEAR(crossGold(kGold * atInterface, 200.0, cosBeta), 1802.5, 0.5);
  EXPECT_NEAR(crossGold(kSilicon * atInterface, 200.0, cosBeta), 1096.8, 0.5);
}

}  // namespace
}  // namespace vorn::kernel
