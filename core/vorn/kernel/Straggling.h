#pragma once

#include "core/vorn/EngineEnums.h"
#include "core/vorn/kernel/StragglingInput.h"
#include "core/vorn/kernel/StragglingVarianceBreakdown.h"

namespace vorn::kernel {

// Bohr's energy-loss straggling 4 pi e^4 in keV^2 per (Z1^2 Z2 x 1e15 atoms/cm2),
// with e^2 / (4 pi eps0) = 1.43996454784255e-10 keV cm.
inline constexpr double kBohrStragglingCoefficient =
    4.0 * 3.141592653589793 * 1.43996454784255e-10 * 1.43996454784255e-10 * 1e15;

// Variance added and carried over one step.
StragglingVarianceBreakdown stragglingVarianceIncrement(const StragglingInput& input);

// The factor of compound straggling on the electronic term: 1 for Simple,
// the charge spread ratio for BraggLike and its square for Advanced (never below 1).
double compoundStragglingFactor(CompoundStragglingMode mode, double compoundFactor);

// The nuclear straggling variance of a step of the given thickness, from the
// nuclear stopping at its start and end.
double nuclearStragglingVariance(double nuclearStoppingIn, double nuclearStoppingOut, double thickness);

// Chu's correction to Bohr straggling at the step's energy, as a factor (0..5).
double chuFactor(const StragglingInput& input);

// Line-shape weight at offset x from the centre; the asymmetric shape is
// narrower below the centre (0.85 sigma) than above (1.15 sigma), each half
// normalised on its own width.
double asymmetricGaussianWeight(double x, double sigma, StragglingDistributionShape shape);

}  // namespace vorn::kernel
