/*
 * Tests of the Rutherford cross-section functions and the averages built on them. They cover the
 * laboratory and point-target forms, the L'Ecuyer, Andersen and universal screening factors, the
 * recoil form, and when loaded tables replace Rutherford. They also cover averaging over a
 * stopping step and over a five-point energy spread, with or without a cut-off. Energies are in
 * keV, angles in degrees and cross sections in cm^2 per steradian. References are either fixed
 * numbers or recomputed here from textbook forms.
 */
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/PairCrossSection.h"

#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace vorn::kernel {
namespace {

using namespace testing;

// One millibarn in cm^2, so dividing a cross section by it gives millibarn per steradian.
constexpr double kMillibarn = 1e-27;
constexpr double kDeg = 3.141592653589793 / 180.0;

// Only the screening factor: the screened value over the unscreened laboratory value for helium on
// gold at 165 degrees.
double screeningOf(ScreeningModel model, double E) {
  return screenedRutherfordCm2PerSr(2, kHe4, 79, kAu197, E, 165.0, model) /
         rutherfordLabCm2PerSr(2, kHe4, 79, kAu197, E, 165.0);
}

// The value rises from 0 at 0 keV to slopePerKeV x 10000 at 10000 keV, so it equals slopePerKeV x
// E in between. The pair fields stay zero, so the table matches any pair unless a test sets them.
CrossSectionTable linearTable(double slopePerKeV) {
  CrossSectionTable table;
  table.energies = {0.0, 10000.0};
  table.values = {0.0, slopePerKeV * 10000.0};
  return table;
}

TEST(CrossSections, LaboratoryRutherfordOfHeliumAt165Degrees) {
  struct Case {
    const char* target;
    int z;
    double mass;
    double millibarn;
  };
  const Case cases[] = {{"Au", 79, kAu197, 8364.06}, {"Si", 14, kSi28, 252.58}, {"O", 8, kO16, 75.75},
                        {"C", 6, kC12, 38.43}};
  for (const Case& c : cases) {
    // Each target is checked at 2000 keV and 165 degrees to a relative 1e-3.
    const double value = rutherfordLabCm2PerSr(2, kHe4, c.z, c.mass, 2000.0, 165.0) / kMillibarn;
    EXPECT_NEAR(value, c.millibarn, c.millibarn * 1e-3) << c.target;
    // No screening model leaves it as it is.
    EXPECT_DOUBLE_EQ(screenedRutherfordCm2PerSr(2, kHe4, c.z, c.mass, 2000.0, 165.0, ScreeningModel::None),
              rutherfordLabCm2PerSr(2, kHe4, c.z, c.mass, 2000.0, 165.0));
  }
}

TEST(CrossSections, LaboratoryFormReducesToThePointTargetFormAndIsSmoothAt180Degrees) {
  // With a target mass of 1e9 amu the recoil is negligible, and the laboratory form agrees with
  // the point-target form to 1e-8.
  EXPECT_NEAR(rutherfordLabCm2PerSr(2, kHe4, 79, 1e9, 2000.0, 150.0), rutherfordBSXS(2, 79, 2000.0, 150.0),
              rutherfordBSXS(2, 79, 2000.0, 150.0) * 1e-8);
  // At exactly 180 degrees the value stays finite and agrees with 179.999 degrees to 1e-8.
  const double at180 = rutherfordLabCm2PerSr(2, kHe4, 14, kSi28, 2000.0, 180.0);
  EXPECT_TRUE(std::isfinite(at180));
  EXPECT_NEAR(at180, rutherfordLabCm2PerSr(2, kHe4, 14, kSi28, 2000.0, 179.999), at180 * 1e-8);
  // Inverse square in energy.
  EXPECT_NEAR(rutherfordLabCm2PerSr(2, kHe4, 14, kSi28, 1000.0, 165.0), 4.0 * rutherfordLabCm2PerSr(2, kHe4, 14, kSi28, 2000.0, 165.0), 1e-40);
}

TEST(CrossSections, HeavyProjectileBeyondItsLimitingAngleScattersNothing) {
  // Silicon on carbon has m1 > m2, which limits the laboratory angle to about arcsin(12/28),
  // roughly 25 degrees. 40 degrees lies beyond that limit and gives zero, while 20 degrees lies
  // within it.
  EXPECT_EQ(rutherfordLabCm2PerSr(14, kSi28, 6, kC12, 5000.0, 40.0), 0.0);
  EXPECT_GT(rutherfordLabCm2PerSr(14, kSi28, 6, kC12, 5000.0, 20.0), 0.0);
  // With equal masses the projectile scatters only below 90 degrees, so 90 gives zero and 45 does
  // not.
  EXPECT_EQ(rutherfordLabCm2PerSr(2, 4.0, 2, 4.0, 2000.0, 90.0), 0.0);
  EXPECT_GT(rutherfordLabCm2PerSr(2, 4.0, 2, 4.0, 2000.0, 45.0), 0.0);
}

TEST(CrossSections, PointTargetFormEdgeCases) {
  // 0 and 360 degrees, zero energy and a zero charge on either side all give zero instead of a
  // pole.
  EXPECT_EQ(rutherfordBSXS(2, 79, 2000.0, 0.0), 0.0);
  EXPECT_EQ(rutherfordBSXS(2, 79, 2000.0, 360.0), 0.0);
  EXPECT_EQ(rutherfordBSXS(2, 79, 0.0, 165.0), 0.0);
  EXPECT_EQ(rutherfordBSXS(0, 79, 2000.0, 165.0), 0.0);
  EXPECT_EQ(rutherfordBSXS(2, 0, 2000.0, 165.0), 0.0);
  // The point-target value of 8370.73 mb/sr lies above the 8364.06 that the laboratory form gives
  // for the finite gold mass.
  EXPECT_NEAR(rutherfordBSXS(2, 79, 2000.0, 165.0) / kMillibarn, 8370.73, 0.01);
}

TEST(CrossSections, RecoilCrossSectionIsTheCentreOfMassValueTransformed) {
  // A recoil at phi comes from a centre-of-mass deflection of 180 - 2 phi and
  // d(Omega_cm)/d(Omega_recoil) = 4 cos(phi).
  const double phi = 30.0, E = 2000.0;
  // The centre-of-mass energy is E m2 / (m1 + m2). For helium on hydrogen at 2000 keV it is about
  // 402 keV.
  const double ecm = E * kH1 / (kHe4 + kH1);
  const double expected = rutherfordBSXS(2, 1, ecm, 180.0 - 2.0 * phi) * 4.0 * std::cos(phi * kDeg);
  const double recoil = recoilRutherfordCm2PerSr(2, kHe4, 1, kH1, E, phi);
  EXPECT_NEAR(recoil, expected, expected * 1e-12);
  // At 90 degrees cos(phi) is zero, so nothing recoils there; zero energy also gives zero.
  EXPECT_EQ(recoilRutherfordCm2PerSr(2, kHe4, 1, kH1, E, 90.0), 0.0);
  EXPECT_EQ(recoilRutherfordCm2PerSr(2, kHe4, 1, kH1, 0.0, 30.0), 0.0);
  // Without screening, the general entry point in recoil mode returns the recoil form exactly.
  EXPECT_DOUBLE_EQ(differentialCrossSectionCm2PerSr(2, kHe4, 1, kH1, E, phi, ScreeningModel::None, nullptr,
                                             ReactionMode::ElasticRecoil),
            recoil);
  const double screened = differentialCrossSectionCm2PerSr(2, kHe4, 1, kH1, E, phi, ScreeningModel::LEcuyer, nullptr,
                                                           ReactionMode::ElasticRecoil);
  // The expected factor is 1 - 0.04873 x 2 / ecm, about 0.99976 at an ecm near 402 keV.
  EXPECT_NEAR(screened / recoil, 1.0 - 0.04873 * 2 / ecm, 1e-12);
}

// Andersen's screened Rutherford value written out from its textbook form,
// the reference for the engine's folded evaluation: F = (1 + V/2)^2 /
// (1 + V + (V / 2 sin(theta_cm / 2))^2)^2 with V = V1 / Ecm and
// V1 = 0.04873 keV Z1 Z2 (Z1^(2/3) + Z2^(2/3))^(1/2).
double andersenReference(int z1, double m1, int z2, double m2, double E, double theta) {
  const double v1 = 0.04873 * z1 * z2 * std::sqrt(std::pow(z1, 2.0 / 3.0) + std::pow(z2, 2.0 / 3.0));
  // V uses the centre-of-mass energy E m2 / (m1 + m2).
  const double V = v1 / (E * m2 / (m1 + m2));
  // Converts the laboratory angle to the centre of mass: theta_cm = theta + arcsin((m1 / m2) sin
  // theta).
  const double thetaCm = theta * kDeg + std::asin(std::sin(theta * kDeg) * m1 / m2);
  const double d = 1.0 + V + std::pow(V / (2.0 * std::sin(thetaCm / 2.0)), 2.0);
  // The factor multiplies the engine's unscreened laboratory value, so only the screening factor
  // itself is checked against the textbook.
  return std::pow(1.0 + V / 2.0, 2.0) / (d * d) * rutherfordLabCm2PerSr(z1, m1, z2, m2, E, theta);
}

TEST(CrossSections, AndersenScreeningAndItsAveragesFollowTheTextbookForm) {
  struct Pair {
    int z1;
    double m1;
    int z2;
    double m2;
  };
  const Pair pairs[] = {{2, kHe4, 79, kAu197}, {2, kHe4, 47, 106.905095}, {2, kHe4, 14, kSi28}, {1, kH1, 14, kSi28},
                        {2, kHe4, 8, kO16}};
  // Each pair is checked at three angles and five energies from 20 to 3000 keV, to a relative
  // 1e-12.
  for (const Pair& p : pairs) {
    for (const double theta : {135.0, 165.0, 170.0}) {
      for (const double E : {20.0, 150.0, 800.0, 2000.0, 3000.0}) {
        const double reference = andersenReference(p.z1, p.m1, p.z2, p.m2, E, theta);
        EXPECT_NEAR(screenedRutherfordCm2PerSr(p.z1, p.m1, p.z2, p.m2, E, theta, ScreeningModel::Andersen),
                    reference, 1e-12 * reference)
            << p.z1 << " on " << p.z2 << " at " << E << " keV, " << theta << " degrees";
        // The accurate average of a step: four Gauss-Legendre points over the
        // step, each the mean of five points over the spread.
        const double a = E, b = 0.9 * E, sigma = 0.01 * E;
        // Four-point Gauss-Legendre nodes and weights on [-1, 1]. The weights sum to 2, hence the
        // factor 0.5 below.
        const double nodes[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
        const double nodeWeights[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                       0.3478548451374538};
        // The five spread weights sum to 1, so the spread average of a constant is that constant.
        const double spreadWeights[5] = {0.0544886845, 0.244201342, 0.402619947, 0.244201342, 0.0544886845};
        double expected = 0.0;
        for (int i = 0; i < 4; ++i) {
          // Maps a node x in [-1, 1] to the step midpoint plus x times half the signed step
          // length.
          const double energy = 0.5 * (a + b) + nodes[i] * 0.5 * (a - b);
          for (int k = -2; k <= 2; ++k) {
            expected += 0.5 * nodeWeights[i] * spreadWeights[k + 2] *
                        andersenReference(p.z1, p.m1, p.z2, p.m2, energy + k * sigma, theta);
          }
        }
        EXPECT_NEAR(averageDifferentialCrossSectionCm2PerSr(p.z1, p.m1, p.z2, p.m2, a, b, sigma, theta,
                                                            ScreeningModel::Andersen, CrossSectionWeighting::Accurate,
                                                            nullptr),
                    expected, 1e-12 * expected);
      }
    }
  }
}

TEST(CrossSections, ScreeningOfHeliumOnGold) {
  // For helium on gold at 2000 keV, L'Ecuyer lowers the value by 1.685 percent and Andersen by
  // 1.734 percent.
  EXPECT_NEAR(screeningOf(ScreeningModel::LEcuyer, 2000.0), 0.98315, 5e-6);
  EXPECT_NEAR(screeningOf(ScreeningModel::Andersen, 2000.0), 0.98266, 5e-6);
  // The universal correction fades to 1 at high energy and bites at low energy.
  EXPECT_GT(screeningOf(ScreeningModel::Universal, 2000.0), 0.999);
  const double low = screeningOf(ScreeningModel::Universal, 5.0);
  const double middle = screeningOf(ScreeningModel::Universal, 50.0);
  EXPECT_GT(low, 0.0);
  // The universal correction is smaller at 5 keV than at 50 keV.
  EXPECT_LT(low, middle);
  EXPECT_LT(middle, 1.0);
  // L'Ecuyer goes negative at low energy; the factor is limited to 0.
  EXPECT_EQ(screenedRutherfordCm2PerSr(2, kHe4, 79, kAu197, 20.0, 165.0, ScreeningModel::LEcuyer), 0.0);
}

TEST(CrossSections, TablesApplyOnlyToTheirPairAndUnit) {
  const double E = 1500.0, theta = 165.0;
  // The value that every table which does not apply must fall back to.
  const double screened = screenedRutherfordCm2PerSr(2, kHe4, 6, kC12, E, theta, ScreeningModel::Andersen);
  const auto xs = [&](const CrossSectionTable& table, int z2, double m2) {
    return differentialCrossSectionCm2PerSr(2, kHe4, z2, m2, E, theta, ScreeningModel::Andersen, &table);
  };

  CrossSectionTable table = linearTable(0.1);  // 150 mb/sr at 1500 keV
  table.projectileZ = 2;
  table.targetZ = 6;
  table.targetMassAmu = 12.0;
  // A slope of 0.1 mb/sr per keV at 1500 keV gives 150 mb/sr, which replaces screened Rutherford
  // for the table's own pair.
  EXPECT_NEAR(xs(table, 6, kC12), 150.0 * kMillibarn, 1e-35);
  // Carbon-13 differs from the table's 12.0 by about 1 amu and does not match, so screened
  // Rutherford is used. Oxygen fails on charge.
  EXPECT_EQ(xs(table, 6, 13.0034), screenedRutherfordCm2PerSr(2, kHe4, 6, 13.0034, E, theta, ScreeningModel::Andersen));
  EXPECT_EQ(xs(table, 8, kO16), screenedRutherfordCm2PerSr(2, kHe4, 8, kO16, E, theta, ScreeningModel::Andersen));
  table.naturalComposition = true;
  // With the natural flag the mass is ignored, and carbon-13 takes the table value.
  EXPECT_NEAR(xs(table, 6, 13.0034), 150.0 * kMillibarn, 1e-35);

  CrossSectionTable ratio = table;
  ratio.units = CrossSectionTable::kRatioToRutherford;
  ratio.values = {1.3, 1.3};
  // A ratio table scales the unscreened laboratory Rutherford value, not the screened one.
  EXPECT_NEAR(xs(ratio, 6, kC12), 1.3 * rutherfordLabCm2PerSr(2, kHe4, 6, kC12, E, theta), 1e-35);

  CrossSectionTable reaction = table;
  reaction.qValue = 500.0;
  // A table with a nonzero Q value, or one in an unusable unit, is not used for elastic
  // scattering, which falls back to screened Rutherford.
  EXPECT_EQ(xs(reaction, 6, kC12), screened);
  CrossSectionTable unusable = table;
  unusable.units = CrossSectionTable::kUnusableUnit;
  EXPECT_EQ(xs(unusable, 6, kC12), screened);

  CrossSectionTable negative = table;
  negative.values = {-5.0, -5.0};
  // Negative table values give zero, not a negative cross section.
  EXPECT_EQ(xs(negative, 6, kC12), 0.0);
}

TEST(CrossSections, TwoBodyReactionsNeedATable) {
  const auto reactionXs = [](const CrossSectionTable* table, int z2, double m2) {
    return differentialCrossSectionCm2PerSr(1, kH2, z2, m2, 900.0, 150.0, ScreeningModel::Andersen, table,
                                            ReactionMode::TwoBodyReaction);
  };
  // Two-body reactions have no Rutherford fallback, so a missing table throws invalid_argument.
  EXPECT_THROW(reactionXs(nullptr, 6, kC12), std::invalid_argument);
  CrossSectionTable table = linearTable(0.01);
  table.projectileZ = 1;
  table.targetZ = 6;
  table.targetMassAmu = 12.0;
  table.qValue = 2722.0;
  // A slope of 0.01 mb/sr per keV at 900 keV gives 9 mb/sr. A nonzero Q value is accepted in this
  // mode.
  EXPECT_NEAR(reactionXs(&table, 6, kC12), 9.0 * kMillibarn, 1e-36);
  EXPECT_EQ(reactionXs(&table, 8, kO16), 0.0) << "a nuclide the table does not describe does not react";
  table.units = CrossSectionTable::kRatioToRutherford;
  // A ratio-to-Rutherford table cannot describe a reaction, so it throws too.
  EXPECT_THROW(reactionXs(&table, 6, kC12), std::invalid_argument);
}

TEST(CrossSections, AveragingOverTheStepAndTheSpread) {
  const CrossSectionTable table = linearTable(0.2);
  const auto average = [&](double a, double b, double sigma, CrossSectionWeighting weighting) {
    return averageDifferentialCrossSectionCm2PerSr(2, kHe4, 14, kSi28, a, b, sigma, 165.0, ScreeningModel::None,
                                                   weighting, &table);
  };
  // A linear table averages to its midpoint value, over the step and over a symmetric spread.
  EXPECT_NEAR(average(1000, 2000, 0.0, CrossSectionWeighting::Accurate), 300.0 * kMillibarn, 1e-36);
  EXPECT_NEAR(average(2000, 1000, 30.0, CrossSectionWeighting::Accurate), 300.0 * kMillibarn, 1e-36);
  EXPECT_NEAR(average(2000, 1000, 0.0, CrossSectionWeighting::Fast), 300.0 * kMillibarn, 1e-36);
  // A step at or below zero energy averages to zero.
  EXPECT_EQ(average(0.0, -5.0, 0.0, CrossSectionWeighting::Accurate), 0.0);

  // Rutherford is convex in energy: the mean over a step lies above the midpoint value.
  const auto rutherford = [](double a, double b, CrossSectionWeighting weighting) {
    return averageDifferentialCrossSectionCm2PerSr(2, kHe4, 79, kAu197, a, b, 0.0, 165.0, ScreeningModel::None,
                                                   weighting, nullptr);
  };
  // Rutherford goes as 1/E^2, so its exact mean over [1000, 2000] is R(1) x 5e-7, where R(1) is
  // the value at 1 keV. The midpoint value is R(1) x 4.44e-7, about 12.5 percent lower.
  const double exactMean = rutherfordLabCm2PerSr(2, kHe4, 79, kAu197, 1.0, 165.0) * (1.0 / 1000 - 1.0 / 2000) / 1000;
  EXPECT_NEAR(rutherford(1000, 2000, CrossSectionWeighting::Accurate), exactMean, exactMean * 1e-3);
  // Fast weighting uses only the midpoint energy, so the step 1000..2000 equals a zero-length step
  // at 1500.
  EXPECT_EQ(rutherford(1000, 2000, CrossSectionWeighting::Fast), rutherford(1500, 1500, CrossSectionWeighting::Fast));
  // A step only 1e-7 keV long must still give the value at its midpoint, so a tiny step is not
  // lost to rounding.
  EXPECT_DOUBLE_EQ(rutherford(2000, 2000 + 1e-7, CrossSectionWeighting::Accurate),
            rutherfordLabCm2PerSr(2, kHe4, 79, kAu197, 2000 + 0.5e-7, 165.0));
  // Accurate weighting gives the same result whichever bound comes first.
  EXPECT_EQ(rutherford(2000, 1000, CrossSectionWeighting::Accurate),
            rutherford(1000, 2000, CrossSectionWeighting::Accurate));

  // The spread average weighs five points at -2..2 sigma.
  const double E = 1000.0, sigma = 100.0;
  double expected = 0.0;
  const double w[5] = {0.0544886845, 0.244201342, 0.402619947, 0.244201342, 0.0544886845};
  // The five points run from E - 200 to E + 200 keV in steps of sigma = 100.
  for (int k = -2; k <= 2; ++k) expected += w[k + 2] * rutherfordLabCm2PerSr(2, kHe4, 79, kAu197, E + k * sigma, 165.0);
  EXPECT_NEAR(spreadAveragedCm2PerSr(2, kHe4, 79, kAu197, E, sigma, 165.0, ScreeningModel::None, nullptr), expected,
              expected * 1e-12);
}

// A spread point at or below the cut-off (zero without one) stands for
// particles no walk follows: it adds nothing, rather than the cross section
// near zero energy, which has no bound.
TEST(CrossSections, SpreadPointsAtOrBelowTheCutOffAddNothing) {
  const double w[5] = {0.0544886845, 0.244201342, 0.402619947, 0.244201342, 0.0544886845};
  const double E = 150.0, sigma = 100.0;  // points at -50, 50, 150, 250 and 350 keV
  const auto above = [&](double cutoff) {
    double sum = 0.0;
    for (int k = -2; k <= 2; ++k) {
      const double energy = E + k * sigma;
      // Points at or below the cut-off are dropped with their weight, so the remaining weights sum
      // to less than 1.
      if (energy > cutoff) sum += w[k + 2] * rutherfordLabCm2PerSr(2, kHe4, 79, kAu197, energy, 165.0);
    }
    return sum;
  };
  // Even without a cut-off, the -50 keV point is dropped.
  EXPECT_NEAR(spreadAveragedCm2PerSr(2, kHe4, 79, kAu197, E, sigma, 165.0, ScreeningModel::None, nullptr), above(0.0),
              above(0.0) * 1e-12);
  // A PairCrossSection whose last argument is a 60 keV cut-off, which also drops the 50 keV point.
  const PairCrossSection withCutoff(2, kHe4, 79, kAu197, 165.0, ScreeningModel::None, nullptr,
                                    ReactionMode::ElasticProjectile, 60.0);
  EXPECT_NEAR(withCutoff.spreadAverage(E, sigma), above(60.0), above(60.0) * 1e-12);
  // A Fast average over a zero-length step reduces to the spread average at E and keeps the
  // cut-off.
  EXPECT_NEAR(withCutoff.average(E, E, sigma, CrossSectionWeighting::Fast), above(60.0), above(60.0) * 1e-12);
}

}  // namespace
}  // namespace vorn::kernel
