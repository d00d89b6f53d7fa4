/*
 * Estimates the energy variance one step adds: electronic Bohr straggling scaled by the model and
 * compound factors, the carried-in variance scaled by the squared stopping ratio, and optional
 * nuclear and geometric terms, all summed into total.
 */
#include "core/vorn/kernel/Straggling.h"

#include <algorithm>
#include <cmath>

namespace vorn::kernel {
namespace {

constexpr double kPi = 3.141592653589793;

// An unnormalised Gaussian, 1 at the centre and e^-1 (about 0.37) one width away.
double gaussBump(double x, double centre, double width) {
  const double u = (x - centre) / width;
  return std::exp(-u * u);
}

double energyPerMass(const StragglingInput& input) {
  return input.energyKeV / std::max(input.projectileMassAmu, 1e-12);
}

}  // namespace

double chuFactor(const StragglingInput& input) {
  const double e = std::max(energyPerMass(input), 0.000001);
  // t grows with target Z within the clamp: Z 14 gives 0.7 and Z 60 gives 2; at the bump's peak
  // (log10 E = 0.2, E in keV/u) with Z 20 the factor is 0.96 times chuScale, and far from the peak
  // it is 0.78.
  const double t = std::clamp(input.targetZ / 20.0, 0.2, 2.0);
  const double h = gaussBump(std::log10(e), 0.2, 0.75);
  return std::clamp((0.78 + 0.18 * t * h) * std::max(input.chuScale, 0.0), 0.0, 5.0);
}

double compoundStragglingFactor(CompoundStragglingMode mode, double compoundFactor) {
  if (mode == CompoundStragglingMode::BraggLike) return std::max(compoundFactor, 1.0);
  if (mode == CompoundStragglingMode::Advanced) return std::max(compoundFactor * compoundFactor, 1.0);
  return 1.0;
}

double nuclearStragglingVariance(double nuclearStoppingIn, double nuclearStoppingOut, double thickness) {
  // The mean nuclear stopping times the thickness is the nuclear energy loss: in 2, out 4 and
  // thickness 10 give n = 30 and a variance of 45.
  const double n = std::max(nuclearStoppingIn + nuclearStoppingOut, 0.0) * 0.5 * std::max(thickness, 0.0);
  return 0.05 * n * n;
}

StragglingVarianceBreakdown stragglingVarianceIncrement(const StragglingInput& input) {
  StragglingVarianceBreakdown result;
  const double thickness = std::max(input.thickness, 0.0);

  // Z1 = 2, Z2 = 14 and thickness 100 give about 14 * 4 * 100 * 2.606e-4 = 1.46 keV^2.
  const double bohr = std::max(input.targetZ, 1) * kBohrStragglingCoefficient *
                      static_cast<double>(input.projectileZ * input.projectileZ) * thickness;

  double modelFactor = 1.0;
  if (input.model == EnergyLossStragglingModel::Chu) {
    modelFactor = chuFactor(input);
  } else if (input.model == EnergyLossStragglingModel::ChuYang) {
    const double e = energyPerMass(input);
    const double g = gaussBump(std::log10(std::max(e, 0.000001)), 0.1, 0.8);
    const double yang =
        1.0 + g * (1.0 - std::exp(-std::max(input.projectileZ, 1) / 2.5)) * 0.12 * std::max(input.yangScale, 0.0);
    modelFactor = chuFactor(input) * std::max(yang, 0.0);
  }

  result.electronic = bohr * modelFactor * compoundStragglingFactor(input.compoundMode, input.compoundFactor);

  // Energy spread scales with the ratio of the stopping at the step's end and start.
  const double ratio = std::max(input.electronicStoppingOut + input.nuclearStoppingOut, 0.0) /
                       std::max(input.electronicStoppingIn + input.nuclearStoppingIn, 1e-12);
  // Stopping of 50 in and 60 out gives a ratio of 1.2 and a factor of 1.44; the clamp at 25 caps
  // the ratio's effect at 5.
  result.propagated = std::max(input.varianceIn, 0.0) * std::clamp(ratio * ratio, 0.0, 25.0);

  if (input.enableNuclear) {
    result.nuclear = nuclearStragglingVariance(input.nuclearStoppingIn, input.nuclearStoppingOut, thickness);
  }

  if (input.enableGeometric && input.distance > 0.0 && input.outgoingEnergyKeV > 0.0) {
    // Spot 1 and aperture 1 at distance 100 give r of about 0.0141; at theta 90 degrees tan 45 =
    // 1, so E_out 1000 keV gives a width of 14.1 keV and a variance of 200 keV^2.
    const double r = std::sqrt(input.spotSigma * input.spotSigma + input.apertureSigma * input.apertureSigma) /
                     std::max(input.distance, 1e-12);
    if (r > 0.0) {
      const double t = std::max(std::tan(input.thetaDeg / 2.0 * kPi / 180.0), 0.001);
      const double width = input.outgoingEnergyKeV * r / t;
      result.geometric = width * width;
    }
  }

  result.total = std::max(result.propagated + result.electronic + result.nuclear + result.geometric, 0.0);
  return result;
}

double asymmetricGaussianWeight(double x, double sigma, StragglingDistributionShape shape) {
  if (sigma <= 0.0) return 0.0;
  double s = sigma;
  if (shape == StragglingDistributionShape::AsymmetricGaussian) s = x < 0.0 ? 0.85 * sigma : 1.15 * sigma;
  return std::exp(-x * x / (2.0 * s * s)) / (std::sqrt(2.0 * kPi) * s);
}

}  // namespace vorn::kernel
