#include "core/vorn/kernel/DetectorResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn::kernel {
namespace {

constexpr double kFwhmToSigma = 1.0 / 2.355;
constexpr double kKilogramPerAmu = 1.6605390666e-27;
constexpr double kJoulePerKeV = 1.602176634e-16;

// floor(x) as a channel index; values far outside any spectrum saturate
// instead of overflowing the conversion.
std::int64_t channelIndex(double x) {
  if (std::isnan(x)) return -1;
  return static_cast<std::int64_t>(std::floor(std::clamp(x, -1e15, 1e15)));
}

void addCounts(std::vector<double>& spectrum, std::vector<double>& channelVariance, std::size_t c, double counts,
               double variance) {
  const double old = spectrum[c];
  const double updated = old + counts;
  spectrum[c] = updated;
  if (updated > 0.0) channelVariance[c] = (std::max(variance, 0.0) * counts + old * channelVariance[c]) / updated;
}

double detectorTypeSigma(const DetectorResponseSettings& settings, double midEnergy, double particleMassAmu) {
  if (!(midEnergy > 0.0)) return 0.0;
  switch (settings.type) {
    case DetectorType::ToF: {
      const double length = std::max(settings.tofFreeFlightPathM, 1e-6);
      const double sigmaTime = std::max(settings.tofTimeResolutionNs, 0.0) * 1e-9 * kFwhmToSigma;
      if (!(sigmaTime > 0.0)) return 0.0;
      const double massKg = (particleMassAmu > 0.0 ? particleMassAmu : 1e-18) * kKilogramPerAmu;
      const double speed = std::max(std::sqrt(2.0 * midEnergy * kJoulePerKeV / massKg), 1e-18);
      const double flightTime = std::max(length / speed, 1e-18);
      // E ~ 1/t^2, so dE/E = 2 dt/t.
      return sigmaTime / flightTime * 2.0 * midEnergy;
    }
    case DetectorType::Electrostatic:
      return std::max(settings.electrostaticDeltaEoverE, 0.0) * midEnergy * kFwhmToSigma;
    default:
      return 0.0;
  }
}

// The standard normal distribution function, tabulated once on [-8, 8] with
// its density and evaluated by cubic Hermite interpolation: within 1e-12 of
// the erf form at a fraction of its cost. Deposition evaluates it for every
// channel edge of every sub-source, which makes it the synthesis's hottest path.
class StandardNormalCdf {
 public:
  static constexpr double kLimit = 8.0;
  static constexpr int kPointsPerUnit = 256;

  StandardNormalCdf() {
    const int points = static_cast<int>(2 * kLimit * kPointsPerUnit) + 1;
    std::vector<double> value(points), density(points), integral(points);
    for (int i = 0; i < points; ++i) {
      const double u = -kLimit + static_cast<double>(i) / kPointsPerUnit;
      value[i] = 0.5 * (1.0 + std::erf(u / std::sqrt(2.0)));
      density[i] = std::exp(-0.5 * u * u) / std::sqrt(2.0 * 3.141592653589793);
      integral[i] = u * value[i] + density[i];
    }
    m_value = hermiteCoefficients(value, density);
    m_integral = hermiteCoefficients(integral, value);
  }

  double operator()(double u) const {
    if (!(u > -kLimit)) return 0.0;
    if (!(u < kLimit)) return 1.0;
    return evaluate(m_value, u);
  }

  // The integral of the distribution function from minus infinity to u,
  // u Phi(u) + phi(u).
  double integral(double u) const {
    if (!(u > -kLimit)) return 0.0;
    if (!(u < kLimit)) return u;
    return evaluate(m_integral, u);
  }

 private:
  // The cubic of each interval in the interval's own coordinate t in [0, 1].
  struct Cubic {
    double c0, c1, c2, c3;
  };

  static std::vector<Cubic> hermiteCoefficients(const std::vector<double>& value, const std::vector<double>& slope) {
    const double h = 1.0 / kPointsPerUnit;
    std::vector<Cubic> cubics(value.size() - 1);
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
      const double p0 = value[i], p1 = value[i + 1], m0 = slope[i] * h, m1 = slope[i + 1] * h;
      cubics[i] = {p0, m0, 3 * (p1 - p0) - 2 * m0 - m1, 2 * (p0 - p1) + m0 + m1};
    }
    return cubics;
  }

  static double evaluate(const std::vector<Cubic>& cubics, double u) {
    // Callers keep u within the limits, so x lies in [0, 4096]: a signed
    // conversion, which is cheaper than an unsigned one.
    const double x = (u + kLimit) * kPointsPerUnit;
    const auto i = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(x),
                                                     static_cast<std::int64_t>(cubics.size()) - 1));
    const double t = x - static_cast<double>(i);
    const Cubic& c = cubics[i];
    return ((c.c3 * t + c.c2) * t + c.c1) * t + c.c0;
  }

  std::vector<Cubic> m_value;
  std::vector<Cubic> m_integral;
};

const StandardNormalCdf& standardNormalCdf() {
  static const StandardNormalCdf cdf;
  return cdf;
}

// Channel weights from the line shape's distribution function at the edges
// (edge k is the lower edge of channel first + k).
void depositWeights(std::vector<double>& spectrum, std::vector<double>& channelVariance, std::int64_t first,
                    const std::vector<double>& distribution, double counts, double variance, bool asymmetric) {
  for (std::size_t k = 0; k + 1 < distribution.size(); ++k) {
    double weight = distribution[k + 1] - distribution[k];
    if (asymmetric) weight = std::clamp(weight, 0.0, 1.0);
    if (weight > 0.0) {
      addCounts(spectrum, channelVariance, static_cast<std::size_t>(first) + k, weight * counts, variance);
    }
  }
}

}  // namespace

double energyToChannel(double E, double offset, double gain, double quadratic) {
  const double linear = (E - offset) / std::max(gain, 1e-12);
  if (std::fabs(quadratic) < 1e-18) return linear;
  const double D = std::max(gain * gain - 4.0 * quadratic * (offset - E), 0.0);
  const double r = std::sqrt(D);
  const double x1 = (r - gain) / (2.0 * quadratic);
  const double x2 = (-gain - r) / (2.0 * quadratic);
  const double x = std::fabs(x2 - linear) > std::fabs(x1 - linear) ? x1 : x2;
  if (std::isfinite(x) && x >= 0.0) return x;
  const double larger = (x2 > x1) ? x2 : x1;
  return std::isfinite(larger) ? larger : 0.0;
}

double gaussianCdf(double x, double sigma) {
  if (sigma > 0.0) return 0.5 * (1.0 + std::erf(x / (std::sqrt(2.0) * sigma)));
  return x >= 0.0 ? 1.0 : 0.0;
}

double slabResolutionSigma(const DetectorResponseSettings& settings, double midEnergy, double particleMassAmu,
                           double variance) {
  const LineShapeWidths widths = lineShapeWidths(settings, midEnergy, particleMassAmu, variance);
  return std::sqrt(widths.other * widths.other + widths.straggling * widths.straggling);
}

LineShapeWidths lineShapeWidths(const DetectorResponseSettings& settings, double midEnergy, double particleMassAmu,
                                double variance) {
  const double detector = std::max(settings.fwhmKeV, 0.0) * kFwhmToSigma;
  const double beam = std::max(settings.beamSpreadKeV, 0.0) * kFwhmToSigma;
  const double type = detectorTypeSigma(settings, midEnergy, particleMassAmu);
  LineShapeWidths widths;
  widths.other = std::sqrt(std::max(beam * beam + detector * detector + type * type, 0.0));
  widths.straggling = std::sqrt(std::max(variance, 0.0));
  return widths;
}

LineShape lineShapeOf(StragglingDistributionShape shape, const LineShapeWidths& widths) {
  LineShape result;
  const double otherSquared = widths.other * widths.other;
  const double stragglingSquared = widths.straggling * widths.straggling;
  if (shape != StragglingDistributionShape::AsymmetricGaussian) {
    result.sigmaLeft = result.sigmaRight = std::sqrt(otherSquared + stragglingSquared);
    return result;
  }
  // Only energy-loss straggling is skewed; the detector, the beam and the
  // detector type add a symmetric Gaussian. The join sits below the source
  // so that the shape's mean stays at the source energy: half-normal halves
  // of widths sL and sR put the mean (sR - sL) / sqrt(2 pi) above the join.
  result.sigmaLeft = std::sqrt(otherSquared + 0.85 * 0.85 * stragglingSquared);
  result.sigmaRight = std::sqrt(otherSquared + 1.15 * 1.15 * stragglingSquared);
  result.joinBelowSource = (result.sigmaRight - result.sigmaLeft) / std::sqrt(2.0 * 3.141592653589793);
  return result;
}

void depositSlab(std::vector<double>& spectrum, std::vector<double>& channelVariance, double upperEnergy,
                 double lowerEnergy, double counts, double variance, double particleMassAmu,
                 const Calibration& calibration, const DetectorResponseSettings& settings) {
  const auto n = static_cast<std::int64_t>(spectrum.size());
  const auto toChannel = [&](double E) {
    return energyToChannel(E, calibration.offset, calibration.gain, calibration.quadratic);
  };
  const double midEnergy = (upperEnergy + lowerEnergy) / 2.0;
  const LineShapeWidths widths = lineShapeWidths(settings, midEnergy, particleMassAmu, variance);
  const LineShape shape = lineShapeOf(settings.shape, widths);
  const double sigma = std::sqrt(widths.other * widths.other + widths.straggling * widths.straggling);
  const std::int64_t midChannel = channelIndex(toChannel(midEnergy));

  if (!(sigma > 0.0)) {
    if (midChannel >= 0 && midChannel < n) {
      addCounts(spectrum, channelVariance, static_cast<std::size_t>(midChannel), counts, variance);
    }
    return;
  }

  const double mid = static_cast<double>(midChannel);
  const double channelWidth =
      std::max(std::fabs(calibration.energyAt(mid + 0.5) - calibration.energyAt(mid - 0.5)), 1e-9);
  const double width = std::max(upperEnergy - lowerEnergy, 0.0);

  double step = std::max(std::min(channelWidth, std::max(sigma / 4.0, 1e-6)), 1e-6);
  if (settings.targetDepositionEnergyStepKeV > 0.0) {
    step = std::max(std::min(step, settings.targetDepositionEnergyStepKeV), 1e-6);
  }
  if (settings.adaptiveErrorTolerance > 0.0) {
    step = std::max(std::min(step, std::max(std::sqrt(settings.adaptiveErrorTolerance) * sigma, 1e-6)), 1e-6);
  }

  std::int64_t sources = 1;
  bool enoughSources = false;
  if (settings.brickDepositionMode == BrickDepositionMode::Accurate) {
    const double needed = std::ceil(width / step);
    const auto q = static_cast<std::int64_t>(std::min(needed, 1e12));
    enoughSources = settings.maxBrickSubsources >= q;
    sources = enoughSources ? std::max<std::int64_t>(q, 1) : settings.maxBrickSubsources;
  }
  if (sources <= 0) return;

  // The window reaches six widths beyond both ends of the slab, so that the
  // sub-sources of a slab wider than the resolution keep their counts and
  // the cut tails move no shape's mean by a noticeable part of its width.
  const double reach = std::ceil((6.0 * std::max(shape.sigmaLeft, shape.sigmaRight) + shape.joinBelowSource) /
                                 channelWidth);
  const auto halfWindow = static_cast<std::int64_t>(std::min(reach, 1e12));
  const std::int64_t lowChannel = std::min(channelIndex(toChannel(lowerEnergy)), midChannel);
  const std::int64_t highChannel = std::max(channelIndex(toChannel(upperEnergy)), midChannel);
  const std::int64_t first = std::max(lowChannel - halfWindow, std::int64_t{0});
  const std::int64_t last = std::min(highChannel + halfWindow, n - 1);
  if (first > last) return;

  // Every channel's weight is the difference of the line shape's distribution
  // function at the channel's two edges; each edge is evaluated once per
  // sub-source and shared by the two channels that meet there. Below the
  // join the narrower left half applies, above it the wider right half; both
  // pass through one half at the join, which lies just below the sub-source.
  const bool asymmetric = shape.sigmaLeft != shape.sigmaRight;
  const double inverseLeft = 1.0 / shape.sigmaLeft;
  const double inverseRight = 1.0 / shape.sigmaRight;
  const double join = shape.joinBelowSource;
  const auto edgeCount = static_cast<std::size_t>(last - first + 2);
  // Scratch space of the calling thread, reused from slab to slab.
  thread_local std::vector<double> edges, distribution, weights;
  edges.resize(edgeCount);
  for (std::size_t k = 0; k < edgeCount; ++k) {
    edges[k] = calibration.energyAt(static_cast<double>(first + static_cast<std::int64_t>(k)) - 0.5);
  }
  distribution.resize(edgeCount);
  const StandardNormalCdf& cdf = standardNormalCdf();
  if (enoughSources && sources > 1) {
    // Sub-sources as dense as the tolerance asks for sample the line shape
    // averaged over the slab's energy range; that average is taken exactly
    // here, through the integral of the distribution function.
    const double sigmaLeft = shape.sigmaLeft, sigmaRight = shape.sigmaRight;
    const double halvesOffset = (sigmaLeft - sigmaRight) / std::sqrt(2.0 * 3.141592653589793);
    const auto integral = [&](double x) {
      return x < 0.0 ? sigmaLeft * cdf.integral(x * inverseLeft)
                     : sigmaRight * cdf.integral(x * inverseRight) + halvesOffset;
    };
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const double edge = edges[k] + join;
      distribution[k] = (integral(edge - lowerEnergy) - integral(edge - upperEnergy)) / width;
    }
    depositWeights(spectrum, channelVariance, first, distribution, counts, variance, asymmetric);
    return;
  }

  weights.assign(edgeCount - 1, 0.0);
  for (std::int64_t s = 0; s < sources; ++s) {
    const double sourceEnergy =
        (static_cast<double>(s) + 0.5) / static_cast<double>(sources) * width + lowerEnergy;
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const double offset = edges[k] + join - sourceEnergy;
      distribution[k] = cdf(offset * (offset < 0.0 ? inverseLeft : inverseRight));
    }
    for (std::size_t k = 0; k + 1 < edgeCount; ++k) {
      double weight = distribution[k + 1] - distribution[k];
      if (asymmetric) weight = std::clamp(weight, 0.0, 1.0);
      if (weight > 0.0) weights[k] += weight;
    }
  }
  // Every sub-source carries the slab's variance, so the counts of all of
  // them enter a channel's mean variance as one addition.
  const double sourceCounts = counts / static_cast<double>(sources);
  for (std::size_t k = 0; k < weights.size(); ++k) {
    if (weights[k] > 0.0) {
      addCounts(spectrum, channelVariance, static_cast<std::size_t>(first) + k, weights[k] * sourceCounts, variance);
    }
  }
}

void depositSource(std::vector<double>& spectrum, double upperEnergy, double lowerEnergy, double counts,
                   const LineShape& shape, const Calibration& calibration) {
  const auto n = static_cast<std::int64_t>(spectrum.size());
  const auto channelOf = [&](double E) {
    return channelIndex(energyToChannel(E, calibration.offset, calibration.gain, calibration.quadratic) + 0.5);
  };
  const double join = shape.joinBelowSource;
  if (!(shape.sigmaLeft > 0.0) || !(shape.sigmaRight > 0.0)) {
    const std::int64_t c = channelOf(0.5 * (upperEnergy + lowerEnergy));
    if (c >= 0 && c < n) spectrum[static_cast<std::size_t>(c)] += counts;
    return;
  }
  const std::int64_t first = std::max(channelOf(lowerEnergy - join - 5.0 * shape.sigmaLeft), std::int64_t{0});
  const std::int64_t last = std::min(channelOf(upperEnergy - join + 5.0 * shape.sigmaRight), n - 1);
  if (first > last) return;

  const StandardNormalCdf& cdf = standardNormalCdf();
  const double sigmaLeft = shape.sigmaLeft, sigmaRight = shape.sigmaRight;
  const double inverseLeft = 1.0 / sigmaLeft, inverseRight = 1.0 / sigmaRight;
  const double width = upperEnergy - lowerEnergy;
  const double middle = 0.5 * (upperEnergy + lowerEnergy);
  const bool point = !(width > 1e-9 * (sigmaLeft + sigmaRight));
  // Away from the join, where every point of the source sees the same half
  // of the shape, the source's spread widens that half like a Gaussian of
  // its variance (w^2/12): within 1e-4 of the exact average for sources up
  // to a half of the width, at one evaluation per channel edge. Near the join
  // the halves' different widths make a step in the density that only the
  // exact average smooths as the source does.
  const double spread = width * width / 12.0;
  const double widenedLeft = 1.0 / std::sqrt(sigmaLeft * sigmaLeft + spread);
  const double widenedRight = 1.0 / std::sqrt(sigmaRight * sigmaRight + spread);
  const double halvesOffset = (sigmaLeft - sigmaRight) / std::sqrt(2.0 * 3.141592653589793);
  const double halfWidth = 0.5 * width;
  // The distribution function at energy x: of the shape itself for a point,
  // else its average over the source's range. Written out in the loop over
  // the channel edges, which is the deposition's hottest path.
  const auto integral = [&](double t) {
    return t < 0.0 ? sigmaLeft * cdf.integral(t * inverseLeft)
                   : sigmaRight * cdf.integral(t * inverseRight) + halvesOffset;
  };
  double below = 0.0;
  for (std::int64_t c = first - 1; c <= last; ++c) {
    const double x = calibration.energyAt(static_cast<double>(c) + 0.5);
    const double offset = x + join - middle;
    double above;
    if (point) {
      above = cdf(offset * (offset < 0.0 ? inverseLeft : inverseRight));
    } else if (offset < -halfWidth) {
      above = cdf(offset * widenedLeft);
    } else if (offset > halfWidth) {
      above = cdf(offset * widenedRight);
    } else {
      above = (integral(x + join - lowerEnergy) - integral(x + join - upperEnergy)) / width;
    }
    if (c >= first) {
      const double weight = above - below;
      if (weight > 0.0) spectrum[static_cast<std::size_t>(c)] += weight * counts;
    }
    below = above;
  }
}

void applyPileup(const PileupSettings& settings, std::vector<double>& spectrum) {
  if (!settings.calculatePileup || spectrum.empty()) return;
  const double time = std::max(settings.liveTimeS > 0.0 ? settings.liveTimeS : settings.realTimeS, 1e-9);
  double total = 0.0;
  for (double content : spectrum) total += std::max(content, 0.0);
  if (!(total > 0.0)) return;

  double probability = settings.fudgeTimeUs * 1e-6 * total / time;
  if (settings.model == PileupModel::Fast) probability *= 0.5;
  probability = std::clamp(probability, 0.0, 0.25);
  if (!(probability > 0.0)) return;

  // Two pulses in channels i and j read as one in channel i + j.
  const std::size_t n = spectrum.size();
  std::vector<double> shape(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double si = spectrum[i];
    if (!(si > 0.0)) continue;
    for (std::size_t k = i; k < n; ++k) shape[k] += si * spectrum[k - i];
  }
  double shapeTotal = 0.0;
  for (double v : shape) shapeTotal += v;
  if (!(shapeTotal > 0.0)) return;

  const double scale = total / shapeTotal * probability;
  for (std::size_t k = 0; k < n; ++k) spectrum[k] = scale * shape[k] + (1.0 - probability) * spectrum[k];
}

}  // namespace vorn::kernel
