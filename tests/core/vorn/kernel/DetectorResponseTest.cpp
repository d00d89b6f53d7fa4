/*
 * Tests of the detector response. They cover the quadratic calibration from energy to channel, the
 * Gaussian cumulative distribution, the resolution width of each detector type, and depositing
 * slabs of counts into a spectrum and its per-channel variance. The deposits use Gaussian or
 * asymmetric line shapes in Fast or Accurate mode. Each deposit test zeroes both vectors, calls
 * depositSlab or depositSource, and checks total counts, the count-weighted mean or single
 * channels against sums built from gaussianCdf. Pile-up is tested last, moving counts between
 * channels by probabilities set from times and counts.
 */
#include "core/vorn/kernel/DetectorResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vorn::kernel {
namespace {

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// A Gaussian detector with Fast deposition and zero adaptive tolerance; each test changes only the
// fields it exercises.
DetectorResponseSettings gaussianSettings(double fwhm) {
  DetectorResponseSettings settings;
  settings.fwhmKeV = fwhm;
  settings.shape = StragglingDistributionShape::Gaussian;
  settings.brickDepositionMode = BrickDepositionMode::Fast;
  settings.adaptiveErrorTolerance = 0.0;
  return settings;
}

TEST(DetectorResponse, EnergyToChannel) {
  // The calibration is E = offset + gain x channel + quad x channel^2, solved for the channel:
  // (1000 - 100) / 2 = 450.
  EXPECT_DOUBLE_EQ(energyToChannel(1000.0, 100.0, 2.0, 0.0), 450.0);
  // Zero gain with no quadratic term gives a channel of 1e12 instead of a division by zero.
  EXPECT_DOUBLE_EQ(energyToChannel(1.0, 0.0, 0.0, 0.0), 1e12);
  const double x = energyToChannel(1000.0, 0.0, 1.0, 0.001);
  // With a quadratic term the root is x = (sqrt(1 + 4 x 0.001 x 1000) - 1) / 0.002, about 618.03.
  EXPECT_NEAR(x, (std::sqrt(1.0 + 4.0) - 1.0) / 0.002, 1e-9);
  EXPECT_NEAR(x, 618.03, 0.01);
  // Both roots negative: the larger one.
  const double q = 0.001, g = 1.0, o = 10.0, E = 5.0;
  // Here 0.001 x^2 + x + 5 = 0 has the roots -5.03 and -994.97, and -5.03 is expected.
  const double r = std::sqrt(g * g - 4 * q * (o - E));
  EXPECT_NEAR(energyToChannel(E, o, g, q), std::max((r - g) / (2 * q), (-g - r) / (2 * q)), 1e-9);
}

TEST(DetectorResponse, GaussianCdf) {
  // A zero width acts as a step at zero: 1 at x = 0 and 0 just below it.
  EXPECT_EQ(gaussianCdf(0.0, 0.0), 1.0);
  EXPECT_EQ(gaussianCdf(-1e-300, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(gaussianCdf(0.0, 3.0), 0.5);
  EXPECT_NEAR(gaussianCdf(1.0, 1.0), 0.841344746, 1e-9);
}

TEST(DetectorResponse, ResolutionTermsOfTheDetectorTypes) {
  DetectorResponseSettings settings;
  // 2.355 turns a FWHM into a sigma. Detector sigma 3, beam sigma 4 and the last argument 11
  // combine as sqrt(9 + 16 + 11) = 6.
  settings.fwhmKeV = 2.355 * 3.0;
  settings.beamSpreadKeV = 2.355 * 4.0;
  EXPECT_NEAR(slabResolutionSigma(settings, 1000.0, 4.0, 11.0), 6.0, 1e-12);

  settings = DetectorResponseSettings{};
  settings.fwhmKeV = 0.0;
  settings.type = DetectorType::ToF;
  settings.tofFreeFlightPathM = 1.0;
  settings.tofTimeResolutionNs = 1.0;
  // A 1 m flight path with 1 ns timing gives about 5.9 keV at 1000 keV; zero timing resolution
  // gives zero.
  EXPECT_NEAR(slabResolutionSigma(settings, 1000.0, 4.0, 0.0), 5.9, 0.05);
  settings.tofTimeResolutionNs = 0.0;
  EXPECT_EQ(slabResolutionSigma(settings, 1000.0, 4.0, 0.0), 0.0);

  settings.type = DetectorType::Electrostatic;
  settings.electrostaticDeltaEoverE = 0.02;
  // The electrostatic FWHM is dE/E x E = 0.02 x 1000 = 20 keV, so sigma is 20 / 2.355. A negative
  // energy gives zero.
  EXPECT_NEAR(slabResolutionSigma(settings, 1000.0, 4.0, 0.0), 20.0 / 2.355, 1e-12);
  EXPECT_EQ(slabResolutionSigma(settings, -5.0, 4.0, 0.0), 0.0);
}

TEST(DetectorResponse, SlabWithoutResolutionFillsOneChannel) {
  std::vector<double> spectrum(10, 0.0), variance(10, 0.0);
  const Calibration calibration{0.0, 1.0, 0.0};
  // With zero resolution the whole slab lands in a single channel, here 5.
  depositSlab(spectrum, variance, 5.9, 5.2, 100.0, 0.0, 4.0, calibration, gaussianSettings(0.0));
  EXPECT_EQ(spectrum[5], 100.0);
  EXPECT_EQ(sum(spectrum), 100.0);
  // A slab at 40 to 50 keV lies beyond the ten channels; its counts are dropped, not added to the
  // last channel.
  depositSlab(spectrum, variance, 50.0, 40.0, 100.0, 0.0, 4.0, calibration, gaussianSettings(0.0));
  EXPECT_EQ(sum(spectrum), 100.0) << "counts beyond the spectrum are lost";
}

TEST(DetectorResponse, GaussianDepositionKeepsCountsAndCentre) {
  std::vector<double> spectrum(200, 0.0), variance(200, 0.0);
  const Calibration calibration{0.0, 1.0, 0.0};
  depositSlab(spectrum, variance, 100.0, 100.0, 1000.0, 0.0, 4.0, calibration, gaussianSettings(2.355 * 3.0));
  EXPECT_NEAR(sum(spectrum), 1000.0, 1000.0 * 1e-5);
  double mean = 0.0;
  for (std::size_t c = 0; c < spectrum.size(); ++c) mean += static_cast<double>(c) * spectrum[c];
  EXPECT_NEAR(mean / sum(spectrum), 100.0, 1e-6);
  // Channel c spans c +/- 0.5 keV at gain 1, so channel 100 receives the Gaussian weight within
  // half a keV of the source.
  EXPECT_NEAR(spectrum[100], 1000.0 * (gaussianCdf(0.5, 3.0) - gaussianCdf(-0.5, 3.0)), 1e-9);
}

TEST(DetectorResponse, AccurateModeSpreadsAWideSlabOverItsRange) {
  const Calibration calibration{0.0, 1.0, 0.0};
  DetectorResponseSettings settings = gaussianSettings(2.355 * 0.5);
  settings.brickDepositionMode = BrickDepositionMode::Accurate;
  // Accurate mode splits a slab into sub-sources, capped here at 1000.
  settings.maxBrickSubsources = 1000;
  std::vector<double> spectrum(100, 0.0), variance(100, 0.0);
  depositSlab(spectrum, variance, 60.0, 40.0, 200.0, 0.0, 4.0, calibration, settings);
  EXPECT_NEAR(sum(spectrum), 200.0, 0.5);
  // 200 counts over 40..60 keV give 10 per keV. With sigma 0.5 keV, channel 35 stays essentially
  // empty.
  EXPECT_NEAR(spectrum[50], 10.0, 0.1) << "a flat top of 10 counts per keV";
  EXPECT_LT(spectrum[35], 1e-6);

  // Fast mode puts the whole slab at its centre.
  std::vector<double> fast(100, 0.0), fastVariance(100, 0.0);
  depositSlab(fast, fastVariance, 60.0, 40.0, 200.0, 0.0, 4.0, calibration, gaussianSettings(2.355 * 0.5));
  // Fast mode treats the slab as a point at 50 keV, so channel 50 gets the weight within one
  // sigma, about 137 counts.
  EXPECT_NEAR(fast[50], 200.0 * (gaussianCdf(0.5, 0.5) - gaussianCdf(-0.5, 0.5)), 1e-9);
  EXPECT_NEAR(sum(fast), 200.0, 1e-4);

  // When no sub-sources are allowed, Accurate mode deposits nothing at all.
  settings.maxBrickSubsources = 0;
  std::vector<double> nothing(100, 0.0), nothingVariance(100, 0.0);
  depositSlab(nothing, nothingVariance, 60.0, 40.0, 200.0, 0.0, 4.0, calibration, settings);
  EXPECT_EQ(sum(nothing), 0.0);
}

TEST(DetectorResponse, AsymmetricShapeInAWideChannelTakesTheWholeWeight) {
  // At 100 keV per channel against a 1 keV sigma, the whole asymmetric shape falls into channel 2,
  // the channel at 200 keV.
  const Calibration calibration{0.0, 100.0, 0.0};
  DetectorResponseSettings settings = gaussianSettings(2.355 * 1.0);
  settings.shape = StragglingDistributionShape::AsymmetricGaussian;
  std::vector<double> spectrum(5, 0.0), variance(5, 0.0);
  depositSlab(spectrum, variance, 200.0, 200.0, 50.0, 0.0, 4.0, calibration, settings);
  EXPECT_DOUBLE_EQ(spectrum[2], 50.0);
}

// Mean energy of deposited counts; channel c is centred on energy c x gain.
double meanEnergy(const std::vector<double>& spectrum, double gain) {
  double weighted = 0.0;
  for (std::size_t c = 0; c < spectrum.size(); ++c) weighted += static_cast<double>(c) * gain * spectrum[c];
  return weighted / sum(spectrum);
}

TEST(DetectorResponse, EveryLineShapeKeepsTheSourceEnergyAsItsMean) {
  // Channels far narrower than the widths, so that binning moves no mean.
  const double gain = 0.05;
  const Calibration calibration{0.0, gain, 0.0};
  struct Case {
    StragglingDistributionShape shape;
    BrickDepositionMode mode;
    // upper and lower bound the slab in keV; variance is the straggling variance passed to
    // depositSlab.
    double upper, lower, variance;
  };
  const Case cases[] = {
      {StragglingDistributionShape::Gaussian, BrickDepositionMode::Fast, 50.0, 50.0, 9.0},
      {StragglingDistributionShape::AsymmetricGaussian, BrickDepositionMode::Fast, 50.0, 50.0, 9.0},
      {StragglingDistributionShape::AsymmetricGaussian, BrickDepositionMode::Fast, 50.0, 50.0, 0.0},
      {StragglingDistributionShape::AsymmetricGaussian, BrickDepositionMode::Fast, 50.0, 50.0, 36.0},
      // A slab several widths wide, spread by the exact average over its range.
      {StragglingDistributionShape::Gaussian, BrickDepositionMode::Accurate, 56.0, 44.0, 9.0},
      {StragglingDistributionShape::AsymmetricGaussian, BrickDepositionMode::Accurate, 56.0, 44.0, 9.0},
  };
  for (const Case& c : cases) {
    DetectorResponseSettings settings = gaussianSettings(4.0);
    settings.shape = c.shape;
    settings.brickDepositionMode = c.mode;
    // Enough sub-sources that Accurate mode is not cut short.
    settings.maxBrickSubsources = 100000;
    std::vector<double> spectrum(2000, 0.0), variance(2000, 0.0);
    depositSlab(spectrum, variance, c.upper, c.lower, 1000.0, c.variance, 4.0, calibration, settings);
    const double sigma = slabResolutionSigma(settings, 50.0, 4.0, c.variance);
    EXPECT_NEAR(sum(spectrum), 1000.0, 1e-5) << "variance " << c.variance;
    // For every shape and mode, the mean lies within 1e-6 sigma of the slab centre.
    EXPECT_NEAR(meanEnergy(spectrum, gain), 0.5 * (c.upper + c.lower), 1e-6 * sigma) << "variance " << c.variance;
  }
}

TEST(DetectorResponse, OnlyStragglingIsSkewed) {
  DetectorResponseSettings settings = gaussianSettings(2.355 * 3.0);
  settings.beamSpreadKeV = 2.355 * 4.0;
  // Detector sigma 3 and beam sigma 4 give the symmetric width 5, and a straggling variance of 144
  // gives sigma 12.
  const LineShapeWidths widths = lineShapeWidths(settings, 1000.0, 4.0, 144.0);
  EXPECT_NEAR(widths.other, 5.0, 1e-12);
  EXPECT_NEAR(widths.straggling, 12.0, 1e-12);

  const LineShape skewed = lineShapeOf(StragglingDistributionShape::AsymmetricGaussian, widths);
  // The straggling sigma is scaled by 0.85 on the left and 1.15 on the right, then added in
  // quadrature to 5. This gives about 11.36 and 14.68.
  EXPECT_NEAR(skewed.sigmaLeft, std::sqrt(25.0 + std::pow(0.85 * 12.0, 2)), 1e-12);
  EXPECT_NEAR(skewed.sigmaRight, std::sqrt(25.0 + std::pow(1.15 * 12.0, 2)), 1e-12);
  // Here the join lies about (14.68 - 11.36) / 2.507, roughly 1.32 keV, below the source.
  EXPECT_NEAR(skewed.joinBelowSource, (skewed.sigmaRight - skewed.sigmaLeft) / std::sqrt(2.0 * M_PI), 1e-12);

  // Without straggling the asymmetric shape is the detector's Gaussian.
  const LineShape plain = lineShapeOf(StragglingDistributionShape::AsymmetricGaussian, {5.0, 0.0});
  EXPECT_EQ(plain.sigmaLeft, 5.0);
  EXPECT_EQ(plain.sigmaRight, 5.0);
  EXPECT_EQ(plain.joinBelowSource, 0.0);
  const Calibration calibration{0.0, 1.0, 0.0};
  settings.shape = StragglingDistributionShape::AsymmetricGaussian;
  std::vector<double> asymmetric(200, 0.0), gaussian(200, 0.0), variance(200, 0.0);
  depositSlab(asymmetric, variance, 100.3, 100.3, 1000.0, 0.0, 4.0, calibration, settings);
  settings.shape = StragglingDistributionShape::Gaussian;
  depositSlab(gaussian, variance, 100.3, 100.3, 1000.0, 0.0, 4.0, calibration, settings);
  // With zero straggling variance both shapes must fill every channel identically, compared
  // exactly.
  for (std::size_t c = 0; c < gaussian.size(); ++c) EXPECT_EQ(asymmetric[c], gaussian[c]) << "channel " << c;
}

TEST(DetectorResponse, SourceOfAWidthGivesTheMeanOfItsPoints) {
  // A source of up to half its shape's width, spread over 1 keV channels,
  // against the same counts as 4000 point sources over its range: within 1e-4
  // of the counts per channel, also where the asymmetric shape's halves meet.
  const Calibration calibration{0.0, 1.0, 0.0};
  const LineShape shapes[] = {lineShapeOf(StragglingDistributionShape::AsymmetricGaussian, {1.0, 1.5}),
                              lineShapeOf(StragglingDistributionShape::Gaussian, {6.4, 2.0})};
  for (const LineShape& shape : shapes) {
    const double sigma = 0.5 * (shape.sigmaLeft + shape.sigmaRight);
    for (const double width : {0.1 * sigma, 0.5 * sigma}) {
      const double lower = 100.2, upper = lower + width;
      std::vector<double> source(200, 0.0), points(200, 0.0);
      depositSource(source, upper, lower, 1000.0, shape, calibration);
      constexpr int kPoints = 4000;
      for (int p = 0; p < kPoints; ++p) {
        // Midpoints of 4000 equal parts of the source range, each carrying 1/4000 of the counts.
        const double energy = lower + (p + 0.5) / kPoints * width;
        depositSource(points, energy, energy, 1000.0 / kPoints, shape, calibration);
      }
      for (std::size_t c = 0; c < source.size(); ++c) {
        // 0.1 counts out of 1000, which is 1e-4 of the total.
        EXPECT_NEAR(source[c], points[c], 0.1) << "width " << width << ", channel " << c;
      }
      EXPECT_NEAR(sum(source), 1000.0, 1e-3);
    }
  }
}

TEST(DetectorResponse, ChannelVarianceIsTheCountWeightedMean) {
  // Channels far wider than the resolution keep every count where it lands.
  const Calibration calibration{0.0, 100.0, 0.0};
  std::vector<double> spectrum(5, 0.0), variance(5, 0.0);
  // 30 counts with variance 4 and 10 counts with variance 8 in channel 2 give (120 + 80) / 40 = 5.
  depositSlab(spectrum, variance, 200.0, 200.0, 30.0, 4.0, 4.0, calibration, gaussianSettings(0.0));
  depositSlab(spectrum, variance, 200.0, 200.0, 10.0, 8.0, 4.0, calibration, gaussianSettings(0.0));
  EXPECT_DOUBLE_EQ(spectrum[2], 40.0);
  EXPECT_DOUBLE_EQ(variance[2], (30.0 * 4.0 + 10.0 * 8.0) / 40.0);
}

TEST(DetectorResponse, Pileup) {
  PileupSettings settings;
  settings.calculatePileup = true;
  settings.fudgeTimeUs = 1.0;
  settings.model = PileupModel::Accurate;
  settings.liveTimeS = 1.0;

  std::vector<double> single = {7.0, 0.0, 0.0};
  applyPileup(settings, single);
  // A spectrum whose counts sit only in channel 0 is left unchanged.
  EXPECT_DOUBLE_EQ(single[0], 7.0);

  // Times 0: the probability reaches its limit of 0.25.
  settings.liveTimeS = 0.0;
  std::vector<double> spectrum = {0.0, 10.0, 0.0, 0.0, 0.0};
  applyPileup(settings, spectrum);
  // A quarter of the 10 counts in channel 1 move to channel 2, and the total is kept.
  EXPECT_NEAR(spectrum[1], 7.5, 1e-12);
  EXPECT_NEAR(spectrum[2], 2.5, 1e-12);
  EXPECT_NEAR(sum(spectrum), 10.0, 1e-12);

  // p = fudge x N / T, halved in the fast model.
  settings.model = PileupModel::Fast;
  settings.liveTimeS = 0.0;
  settings.realTimeS = 100.0;
  spectrum = {0.0, 1000.0, 0.0, 0.0};
  applyPileup(settings, spectrum);
  // p = 0.5 x 1e-6 s x 1000 counts / 100 s = 5e-6, so 1000 x 5e-6 = 0.005 counts reach channel 2.
  EXPECT_NEAR(spectrum[2], 1000.0 * 0.5 * 1e-6 * 1000.0 / 100.0, 1e-12);

  settings.calculatePileup = false;
  spectrum = {0.0, 1000.0, 0.0, 0.0};
  applyPileup(settings, spectrum);
  // With pile-up switched off, no counts move.
  EXPECT_EQ(spectrum[2], 0.0);
  std::vector<double> empty;
  settings.calculatePileup = true;
  applyPileup(settings, empty);
  // An empty spectrum is accepted and stays empty.
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vorn::kernel
