#pragma once

#include "core/vorn/kernel/ElasticKinematics.h"
#include "core/vorn/kernel/ReactionKinematics.h"

#include <cstdint>

// Non-relativistic two-body kinematics. Masses in u, energies in keV, angles
// in degrees in the laboratory frame.
namespace vorn::kernel {

enum class ElasticBranch : std::int32_t { Primary = 0, Secondary = 1 };

// Both kinematic factors of a projectile m1 scattered by a target m2 at theta.
// A projectile heavier than the target has two branches below the limiting
// angle asin(m2/m1) and none beyond it.
ElasticKinematics elasticProjectileKinematics(double m1, double m2, double theta);

// The factor of the asked branch, falling back to the other valid one; 0 when none.
double kinematicFactor(double m1, double m2, double theta, ElasticBranch branch);

// Energy of a recoil m2 at the recoil angle phi over the energy of the projectile m1.
double recoilFactor(double m1, double m2, double phi);

// Energies of the product m3 emitted at theta from projectile m1 (energy E)
// on target m2, leaving residual m4, with reaction energy Q.
ReactionKinematics twoBodyReactionProductKinematics(double m1, double m2, double m3, double m4, double E, double Q,
                                                    double theta);

}  // namespace vorn::kernel
