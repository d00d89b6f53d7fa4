#pragma once

#include "core/vorn/kernel/Calibration.h"
#include "core/vorn/kernel/DetectorResponseSettings.h"
#include "core/vorn/kernel/PileupSettings.h"

#include <vector>

// Turning detected particles into channel contents: calibration inverse,
// energy resolution, Gaussian deposition of slabs and pulse pile-up.
// Energies in keV, masses in u, variances in keV^2.
namespace vorn::kernel {

// The channel position of energy E: the root of the quadratic calibration
// nearest the linear estimate, never negative when a non-negative root exists.
double energyToChannel(double E, double offset, double gain, double quadratic);

// P(X <= x) for a normal X of mean 0 and standard deviation sigma; a step at 0 for sigma <= 0.
double gaussianCdf(double x, double sigma);

// Standard deviation of the detected energy of a slab centred at midEnergy:
// beam spread, detector resolution, carried straggling variance and the
// detector type's own term (time of flight or electrostatic analyser).
double slabResolutionSigma(const DetectorResponseSettings& settings, double midEnergy, double particleMassAmu,
                           double variance);

// The two parts of a slab's resolution: energy-loss straggling, and the
// symmetric rest (beam spread, detector resolution, detector type's term).
struct LineShapeWidths {
    double other = 0.0;
    double straggling = 0.0;
};
LineShapeWidths lineShapeWidths(const DetectorResponseSettings& settings, double midEnergy, double particleMassAmu,
                                double variance);

// A line shape of two Gaussian halves that meet at the join, each holding
// half of the counts; the join lies joinBelowSource below the source energy.
// The Gaussian shape has equal halves and its join at the source. The
// asymmetric shape widens the straggling part by 0.85 to the left and by
// 1.15 to the right and keeps the mean at the source energy; without
// straggling it is the Gaussian.
struct LineShape {
    double sigmaLeft = 0.0;
    double sigmaRight = 0.0;
    double joinBelowSource = 0.0;
};
LineShape lineShapeOf(StragglingDistributionShape shape, const LineShapeWidths& widths);

// Spreads counts that lie evenly between lowerEnergy and upperEnergy (at one
// energy when they are equal) over the channels with the given line shape:
// near the join of its halves exactly, through the integral of its
// distribution function; beyond, each half widened by the source's own
// variance (within 1e-4 of the exact form for sources up to half the shape's
// width). The window reaches five widths beyond both ends (a part of 3e-7 of
// the counts lies beyond each); counts beyond the spectrum are lost.
void depositSource(std::vector<double>& spectrum, double upperEnergy, double lowerEnergy, double counts,
                   const LineShape& shape, const Calibration& calibration);

// Spreads the counts of a slab between upperEnergy and lowerEnergy over the
// channels, and keeps each channel's count-weighted straggling variance in
// channelVariance (same length as spectrum). Counts beyond the spectrum are lost.
void depositSlab(std::vector<double>& spectrum, std::vector<double>& channelVariance, double upperEnergy,
                 double lowerEnergy, double counts, double variance, double particleMassAmu,
                 const Calibration& calibration, const DetectorResponseSettings& settings);

// Moves the pile-up fraction of the counts into the spectrum's self-convolution.
void applyPileup(const PileupSettings& settings, std::vector<double>& spectrum);

}  // namespace vorn::kernel
