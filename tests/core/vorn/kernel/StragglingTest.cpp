/*
 * Exercises the straggling functions on helium at 2000 keV in gold. stragglingVarianceIncrement
 * splits one step's variance into electronic, nuclear, geometric and propagated terms that sum to
 * total. chuFactor, the model and the compound mode scale the electronic term, and
 * asymmetricGaussianWeight gives the line shape. Each test starts from heliumInGold and changes
 * one input at a time.
 */
#include "core/vorn/kernel/Straggling.h"

#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::kernel {
namespace {

using namespace testing;

// Bohr model, simple compound mode and equal stopping in and out, so the propagated term stays 0
// unless varianceIn is set.
StragglingInput heliumInGold(double thickness) {
  StragglingInput input;
  input.model = EnergyLossStragglingModel::Bohr;
  input.compoundMode = CompoundStragglingMode::Simple;
  input.projectileZ = 2;
  input.projectileMassAmu = kHe4;
  input.targetZ = 79;
  input.targetMassAmu = kAu197;
  input.energyKeV = 2000.0;
  input.thickness = thickness;
  input.electronicStoppingIn = input.electronicStoppingOut = 110.0;
  return input;
}

TEST(Straggling, BohrWidthAfterThousandMonolayersOfGold) {
  const StragglingVarianceBreakdown b = stragglingVarianceIncrement(heliumInGold(1000.0));
  EXPECT_NEAR(std::sqrt(b.electronic), 9.07, 9.07 * 0.005);
  // The Bohr term here is 79 times the coefficient times 2² times the thickness of 1000.
  EXPECT_DOUBLE_EQ(b.electronic, 79 * kBohrStragglingCoefficient * 4 * 1000.0);
  EXPECT_EQ(b.nuclear, 0.0);
  EXPECT_EQ(b.geometric, 0.0);
  EXPECT_EQ(b.propagated, 0.0);
  EXPECT_DOUBLE_EQ(b.total, b.electronic);
  // A negative thickness gives no variance at all, not a negative one.
  EXPECT_EQ(stragglingVarianceIncrement(heliumInGold(-5.0)).total, 0.0);
}

TEST(Straggling, PropagatedVarianceScalesWithTheStoppingRatioUpToTwentyFive) {
  StragglingInput input = heliumInGold(10.0);
  input.varianceIn = 4.0;
  input.electronicStoppingIn = 50.0;
  input.electronicStoppingOut = 60.0;
  StragglingVarianceBreakdown b = stragglingVarianceIncrement(input);
  // The incoming variance scales by the squared stopping ratio: 4 · (60/50)² = 5.76.
  EXPECT_NEAR(b.propagated, 4.0 * 1.44, 1e-12);
  EXPECT_NEAR(b.total, b.propagated + b.electronic, 1e-12);

  input.electronicStoppingOut = 500.0;
  // A ratio of 500/50 = 10 would give 4 · 100, but the factor stops at 25, so 4 · 25 = 100.
  EXPECT_NEAR(stragglingVarianceIncrement(input).propagated, 100.0, 1e-12);
  input.varianceIn = -3.0;
  EXPECT_EQ(stragglingVarianceIncrement(input).propagated, 0.0);
}

TEST(Straggling, ModelAndCompoundFactors) {
  StragglingInput input = heliumInGold(100.0);
  const double bohr = stragglingVarianceIncrement(input).electronic;
  const double e = 2000.0 / kHe4;
  // e is 2000 / kHe4; h peaks where log10(e) is 0.2.
  const double h = std::exp(-std::pow((std::log10(e) - 0.2) / 0.75, 2));
  // The target term 79/20 = 3.95 is capped at 2.
  const double chu = 0.78 + 0.18 * (79.0 / 20.0 > 2 ? 2.0 : 79.0 / 20.0) * h;

  input.model = EnergyLossStragglingModel::Chu;
  EXPECT_NEAR(chuFactor(input), chu, 1e-12);
  EXPECT_NEAR(stragglingVarianceIncrement(input).electronic, bohr * chu, 1e-9);

  input.model = EnergyLossStragglingModel::ChuYang;
  const double g = std::exp(-std::pow((std::log10(e) - 0.1) / 0.8, 2));
  const double yang = 1 + g * (1 - std::exp(-2 / 2.5)) * 0.12;
  EXPECT_NEAR(stragglingVarianceIncrement(input).electronic, bohr * chu * yang, 1e-9);

  input.model = EnergyLossStragglingModel::Bohr;
  input.compoundFactor = 1.5;
  input.compoundMode = CompoundStragglingMode::BraggLike;
  // BraggLike multiplies by compoundFactor once, and Advanced multiplies by its square, 1.5² =
  // 2.25.
  EXPECT_NEAR(stragglingVarianceIncrement(input).electronic, bohr * 1.5, 1e-9);
  input.compoundMode = CompoundStragglingMode::Advanced;
  EXPECT_NEAR(stragglingVarianceIncrement(input).electronic, bohr * 2.25, 1e-9);
  input.compoundFactor = 0.5;
  // A compoundFactor of 0.5 in Advanced mode leaves the Bohr value unchanged instead of giving
  // 0.25 of it.
  EXPECT_NEAR(stragglingVarianceIncrement(input).electronic, bohr, 1e-9);

  input.chuScale = 100.0;
  // Scaled far up, the factor stops at 5; scaled negative, it stops at 0.
  EXPECT_EQ(chuFactor(input), 5.0);
  input.chuScale = -1.0;
  EXPECT_EQ(chuFactor(input), 0.0);
}

TEST(Straggling, NuclearAndGeometricTerms) {
  StragglingInput input = heliumInGold(10.0);
  input.nuclearStoppingIn = 0.2;
  input.nuclearStoppingOut = 0.4;
  // Nuclear stopping that is given is ignored until enableNuclear is set.
  EXPECT_EQ(stragglingVarianceIncrement(input).nuclear, 0.0);
  input.enableNuclear = true;
  // 0.05 times the square of the mean nuclear stopping times the thickness: 0.05 · (0.3 · 10)² =
  // 0.45.
  EXPECT_NEAR(stragglingVarianceIncrement(input).nuclear, 0.05 * std::pow(0.6 * 0.5 * 10.0, 2), 1e-12);

  input.enableGeometric = true;
  input.outgoingEnergyKeV = 1800.0;
  input.thetaDeg = 165.0;
  input.spotSigma = 0.3;
  input.apertureSigma = 0.4;
  input.distance = 100.0;
  // 0.005 equals sqrt(0.3² + 0.4²) / 100, and 82.5° is half of 165°.
  const double width = 1800.0 * 0.005 / std::tan(82.5 * 3.141592653589793 / 180.0);
  EXPECT_NEAR(stragglingVarianceIncrement(input).geometric, width * width, 1e-9);
  input.distance = 0.0;
  // A distance of 0 gives no geometric term rather than a division by zero.
  EXPECT_EQ(stragglingVarianceIncrement(input).geometric, 0.0);
}

TEST(Straggling, LineShapeWeights) {
  EXPECT_EQ(asymmetricGaussianWeight(0.0, 0.0, StragglingDistributionShape::Gaussian), 0.0);
  // A Gaussian of width 0 weighs 0; at its centre, one of width 2 weighs 1/(sqrt(2π) · 2).
  EXPECT_NEAR(asymmetricGaussianWeight(0.0, 2.0, StragglingDistributionShape::Gaussian),
              1.0 / (std::sqrt(2 * 3.141592653589793) * 2.0), 1e-15);
  // Each half of the asymmetric profile holds one half.
  double left = 0.0, right = 0.0;
  const double dx = 1e-3;
  // Midpoint sums with step 1e-3 out to 20 widths on each side.
  for (double x = dx / 2; x < 20.0; x += dx) {
    right += asymmetricGaussianWeight(x, 1.0, StragglingDistributionShape::AsymmetricGaussian) * dx;
    left += asymmetricGaussianWeight(-x, 1.0, StragglingDistributionShape::AsymmetricGaussian) * dx;
  }
  EXPECT_NEAR(left, 0.5, 1e-6);
  EXPECT_NEAR(right, 0.5, 1e-6);
  // The left half is the taller one: its weight just below 0 exceeds the weight at 0, so x = 0
  // takes the right half's value.
  EXPECT_GT(asymmetricGaussianWeight(-1e-12, 1.0, StragglingDistributionShape::AsymmetricGaussian),
            asymmetricGaussianWeight(0.0, 1.0, StragglingDistributionShape::AsymmetricGaussian));
}

}  // namespace
}  // namespace vorn::kernel
