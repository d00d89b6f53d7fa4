/*
 * Checks elastic and two-body reaction kinematics against closed forms. It covers helium
 * backscattering factors, recoil factors, the two elastic branches of a projectile heavier than
 * its target, and product energies for reactions with zero, positive and negative Q. Masses come
 * from the shared test mass constants. Invalid cases must mark the branches invalid and give a
 * factor of zero: non-positive masses, angles past the limiting angle, and energies below
 * threshold.
 */
#include "core/vorn/kernel/Kinematics.h"

#include "tests/core/vorn/kernel/NuclideMasses.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::kernel {
namespace {

using namespace testing;

// Converts degrees to radians; the kinematics functions take degrees, while the test's own closed
// forms use std::cos and std::sin in radians.
constexpr double kDeg = 3.141592653589793 / 180.0;

TEST(Kinematics, BackscatteringFactorsOfHeliumAt165Degrees) {
  struct Case {
    const char* target;
    double mass;
    double expected;
  };
  // Expected primary factors at 165 degrees; each is checked to a relative tolerance of 1e-5.
  const Case cases[] = {{"Au-197", kAu197, 0.923198}, {"Si-28", kSi28, 0.567524}, {"O-16", kO16, 0.365820},
                        {"C-12", kC12, 0.255509}};
  for (const Case& c : cases) {
    EXPECT_NEAR(kinematicFactor(kHe4, c.mass, 165.0, ElasticBranch::Primary), c.expected, c.expected * 1e-5)
        << c.target;
    const ElasticKinematics k = elasticProjectileKinematics(kHe4, c.mass, 165.0);
    EXPECT_TRUE(k.primaryValid);
    EXPECT_FALSE(k.secondaryValid) << "a lighter projectile has one branch";
  }
}

// Recoil is full transfer (1) for equal masses at 0 degrees, and exactly 0 at 90 degrees and
// beyond or for a non-positive mass.
TEST(Kinematics, RecoilFactor) {
  EXPECT_NEAR(recoilFactor(kHe4, kH1, 30.0), 0.482058, 1e-6);
  EXPECT_DOUBLE_EQ(recoilFactor(4.0, 4.0, 0.0), 1.0);
  EXPECT_EQ(recoilFactor(kHe4, kH1, 90.0), 0.0);
  EXPECT_EQ(recoilFactor(kHe4, kH1, 120.0), 0.0);
  EXPECT_EQ(recoilFactor(0.0, kH1, 30.0), 0.0);
  EXPECT_EQ(recoilFactor(kHe4, -1.0, 30.0), 0.0);
}

TEST(Kinematics, HeavyProjectileHasTwoBranchesBelowTheLimitingAngle) {
  const double m1 = kSi28, m2 = kC12;
  // Past the limiting angle asin(m2/m1) a heavier projectile cannot scatter; for Si on C,
  // asin(12/27.977) is about 25.4 degrees.
  const double limit = std::asin(m2 / m1) / kDeg;

  // One degree past the limit, A*A - s*s is negative, so the square root has no real value and
  // neither branch exists.
  const ElasticKinematics beyond = elasticProjectileKinematics(m1, m2, limit + 1.0);
  EXPECT_FALSE(beyond.primaryValid);
  EXPECT_FALSE(beyond.secondaryValid);
  EXPECT_EQ(kinematicFactor(m1, m2, limit + 1.0, ElasticBranch::Primary), 0.0);
  EXPECT_EQ(kinematicFactor(m1, m2, limit + 1.0, ElasticBranch::Secondary), 0.0);

  const double theta = 15.0;
  const ElasticKinematics k = elasticProjectileKinematics(m1, m2, theta);
  ASSERT_TRUE(k.primaryValid && k.secondaryValid);
  // A is the target to projectile mass ratio, here about 0.429. At 15 degrees sqrt(A*A - s*s) is
  // about 0.342, below cos 15 (0.966), so both signs give a positive energy.
  const double c = std::cos(theta * kDeg), s = std::sin(theta * kDeg), A = m2 / m1;
  EXPECT_NEAR(k.primary, std::pow((c + std::sqrt(A * A - s * s)) / (1 + A), 2), 1e-12);
  EXPECT_NEAR(k.secondary, std::pow((c - std::sqrt(A * A - s * s)) / (1 + A), 2), 1e-12);
  EXPECT_GT(k.primary, k.secondary);
  EXPECT_EQ(kinematicFactor(m1, m2, theta, ElasticBranch::Primary), k.primary);
  EXPECT_EQ(kinematicFactor(m1, m2, theta, ElasticBranch::Secondary), k.secondary);
}

TEST(Kinematics, EqualMassesAtRightAngleAndInvalidMasses) {
  // For equal masses at 90 degrees the factor ((0 + sqrt(1 - 1)) / 2)^2 is 0, and both branches
  // are reported invalid.
  const ElasticKinematics k = elasticProjectileKinematics(4.0, 4.0, 90.0);
  EXPECT_FALSE(k.primaryValid);
  EXPECT_FALSE(k.secondaryValid);
  EXPECT_EQ(kinematicFactor(4.0, 4.0, 90.0, ElasticBranch::Primary), 0.0);
  EXPECT_FALSE(elasticProjectileKinematics(0.0, 4.0, 90.0).primaryValid);
  EXPECT_FALSE(elasticProjectileKinematics(4.0, -4.0, 90.0).primaryValid);
  // A secondary request without a secondary branch falls back to the primary.
  EXPECT_EQ(kinematicFactor(kHe4, kAu197, 165.0, ElasticBranch::Secondary),
            kinematicFactor(kHe4, kAu197, 165.0, ElasticBranch::Primary));
}

TEST(Kinematics, ReactionWithoutEnergyReleaseIsElasticScattering) {
  // With Q = 0 and products equal to the incoming pair, the product energy must equal E times the
  // elastic factor.
  const ReactionKinematics r = twoBodyReactionProductKinematics(kHe4, kSi28, kHe4, kSi28, 2000.0, 0.0, 165.0);
  ASSERT_TRUE(r.primaryValid);
  EXPECT_FALSE(r.secondaryValid);
  EXPECT_NEAR(r.primary, 2000.0 * kinematicFactor(kHe4, kSi28, 165.0, ElasticBranch::Primary), 1e-9);
}

TEST(Kinematics, ExothermicAndEndothermicReactions) {
  // D(3He,p)4He: Q = 18353 keV; the proton comes out with one energy.
  const double mHe3 = 3.01602932, mP = kH1, mAlpha = kHe4, mD = kH2;
  const double E = 1000.0, Q = 18353.0, theta = 150.0;
  const ReactionKinematics r = twoBodyReactionProductKinematics(mHe3, mD, mP, mAlpha, E, Q, theta);
  ASSERT_TRUE(r.primaryValid);
  EXPECT_FALSE(r.secondaryValid);
  const double c = std::cos(theta * kDeg);
  // The expected energy is (u + sqrt(u*u + w))^2. Q is large and positive, so w > 0, and the minus
  // root would give a negative square root of energy; hence there is one branch.
  const double u = std::sqrt(mHe3 * mP * E) * c / (mP + mAlpha);
  const double w = (mAlpha * Q + (mAlpha - mHe3) * E) / (mP + mAlpha);
  EXPECT_NEAR(r.primary, std::pow(u + std::sqrt(u * u + w), 2), 1e-6);

  // Below the threshold of an endothermic reaction nothing comes out.
  const ReactionKinematics none = twoBodyReactionProductKinematics(kH1, kC12, 1.00866, 12.0144, 100.0, -5000.0, 0.0);
  // At 100 keV the beam is far below the threshold of a -5000 keV reaction, so no product energy
  // exists.
  EXPECT_FALSE(none.primaryValid);
  EXPECT_FALSE(none.secondaryValid);
  // A zero target mass or a zero residual mass makes the reaction invalid.
  EXPECT_FALSE(twoBodyReactionProductKinematics(kH1, 0.0, kH1, kC12, 1000.0, 0.0, 90.0).primaryValid);
  EXPECT_FALSE(twoBodyReactionProductKinematics(kH1, kC12, kH1, 0.0, 1000.0, 0.0, 90.0).primaryValid);
}

TEST(Kinematics, ReactionJustAboveThresholdHasTwoOrderedBranches) {
  // 12C(p,n)12N-like endothermic channel just above threshold at forward angles.
  const double m1 = kH1, m2 = kC12, m3 = 1.00866, m4 = 12.0144, Q = -1000.0;
  // Threshold E = -Q (m3 + m4) / (m3 + m4 - m1); here 1000 x 13.023 / 12.015, about 1084 keV.
  const double threshold = -Q * (m3 + m4) / (m3 + m4 - m1);
  // At 0.1% above threshold at 0 degrees both roots are real and positive; the primary takes the
  // plus sign and so is the larger.
  const ReactionKinematics r = twoBodyReactionProductKinematics(m1, m2, m3, m4, threshold * 1.001, Q, 0.0);
  ASSERT_TRUE(r.primaryValid && r.secondaryValid);
  EXPECT_GT(r.primary, r.secondary);
}

}  // namespace
}  // namespace vorn::kernel
