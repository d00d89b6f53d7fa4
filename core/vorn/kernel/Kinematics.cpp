/*
 * Computes non-relativistic two-body kinematics: the elastic kinematic factors of both branches,
 * the recoil factor, and the product energies of a reaction with a Q value. The elastic factors
 * come from one closed-form root pair, and kinematicFactor chooses among them. The trigonometric
 * helpers snap tiny residues to zero, so boundary angles give exact zeros.
 */
#include "core/vorn/kernel/Kinematics.h"

#include <algorithm>
#include <cmath>

namespace vorn::kernel {
namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

// Sine and cosine of an angle in degrees, exactly 0 at multiples of 90 degrees
// where the rounded radian value would leave a residue of 1e-16: a right-angle
// recoil or equal-mass scattering then gives exactly nothing.
double sinDegrees(double angle) {
  const double s = std::sin(angle * kDegree);
  return std::fabs(s) < 1e-15 ? 0.0 : s;
}

double cosDegrees(double angle) {
  const double c = std::cos(angle * kDegree);
  return std::fabs(c) < 1e-15 ? 0.0 : c;
}

}  // namespace

ElasticKinematics elasticProjectileKinematics(double m1, double m2, double theta) {
  ElasticKinematics result;
  // The negated tests also reject NaN masses, which return both flags unset.
  if (!(m1 > 0.0) || !(m2 > 0.0)) return result;
  const double A = m2 / m1;
  const double s = sinDegrees(theta);
  const double c = cosDegrees(theta);
  // D is negative beyond the limiting angle. For example, m1=4 and m2=1 give A=0.25; at 30 degrees
  // s*s=0.25, so D=-0.1875 and no branch exists.
  const double D = A * A - s * s;
  if (D < 0.0 || A + 1.0 <= 0.0) return result;
  const double r = std::sqrt(D);
  // u is the square root of the factor. For equal masses at 90 degrees, c=0 and r=0, so u=0 and no
  // primary branch is reported.
  const double u = (c + r) / (A + 1.0);
  if (u > 0.0) {
    result.primary = u * u;
    result.primaryValid = true;
  }
  const double w = (c - r) / (A + 1.0);
  // Requiring r to be nonzero keeps the secondary branch from repeating the primary one at the
  // limiting angle, where both roots coincide.
  if (w > 0.0 && std::fabs(r) > 1e-12) {
    result.secondary = w * w;
    result.secondaryValid = true;
  }
  return result;
}

double kinematicFactor(double m1, double m2, double theta, ElasticBranch branch) {
  const ElasticKinematics k = elasticProjectileKinematics(m1, m2, theta);
  if (branch == ElasticBranch::Secondary && k.secondaryValid) return k.secondary;
  if (k.primaryValid) return k.primary;
  if (k.secondaryValid) return k.secondary;
  return 0.0;
}

double recoilFactor(double m1, double m2, double phi) {
  const double c = cosDegrees(phi);
  // Recoils can only move forward, so any angle of 90 degrees or more gives 0.
  if (!(m1 > 0.0) || !(m2 > 0.0) || c <= 0.0) return 0.0;
  const double sum = m1 + m2;
  return 4.0 * m1 * m2 * c * c / (sum * sum);
}

ReactionKinematics twoBodyReactionProductKinematics(double m1, double m2, double m3, double m4, double E, double Q,
                                                    double theta) {
  ReactionKinematics result;
  if (!(m1 > 0.0) || !(m2 > 0.0) || !(m3 > 0.0) || !(m4 > 0.0) || !(E > 0.0)) return result;
  // Momentum and energy balance as a quadratic in the square root y of the product energy.
  const double c = cosDegrees(theta);
  const double a = 1.0 + m3 / m4;
  const double b = -2.0 * c * std::sqrt(m1 * m3 * E) / m4;
  const double k = (m1 / m4 - 1.0) * E - Q;
  // A negative discriminant means the reaction is closed at this energy and angle, so neither flag
  // is set.
  const double discriminant = b * b - 4.0 * a * k;
  if (discriminant < 0.0) return result;
  const double d = std::sqrt(std::max(discriminant, 0.0));

  const double y1 = (d - b) / (2.0 * a);
  if (y1 > 0.0) {
    result.primary = y1 * y1;
    result.primaryValid = true;
  }
  const double y2 = (-b - d) / (2.0 * a);
  if (y2 > 0.0 && std::fabs(d) > 1e-12) {
    const double energy = y2 * y2;
    // The branches are ordered so that the higher energy is always the primary one.
    if (result.primaryValid && energy <= result.primary) {
      result.secondary = energy;
      result.secondaryValid = true;
    } else {
      result.secondary = result.primary;
      result.secondaryValid = result.primaryValid;
      result.primary = energy;
      result.primaryValid = true;
    }
  }
  return result;
}

}  // namespace vorn::kernel
