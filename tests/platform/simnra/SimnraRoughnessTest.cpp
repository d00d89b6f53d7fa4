/*
 * Tests how rough layers are simulated as a weighted set of thicknesses. gammaThicknessSteps
 * splits a layer's mean thickness into steps weighted by a Gamma distribution whose shape
 * gammaShapeForWidth derives from the ratio of FWHM to mean. The SIMNRA tests turn roughness on
 * for layers of the gold-on-silicon reference and check that zero roughness changes nothing, that
 * counts are kept, that the trailing edge widens by the expected amount, that a fit recovers
 * thickness and roughness, and that the number of thickness cases is bounded. Two helpers locate
 * fractional channel positions where an edge crosses a fraction of a plateau.
 */
#include "platform/simnra/GammaThicknessSteps.h"
#include "platform/simnra/SIMNRA.h"

#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

namespace dorvane::testing {
namespace {

// Total counts of a spectrum, starting from 0.0.
double sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

TEST(GammaThicknessSteps, StepsKeepTheMeanAndTheWidth) {
    struct Case {
        double mean, fwhm;
    };
    // Relative widths of 0.05, 0.3 and 0.6 cover narrow, medium and wide distributions.
    for (const Case c : {Case{1000.0, 50.0}, Case{1000.0, 300.0}, Case{200.0, 120.0}}) {
        SCOPED_TRACE(c.fwhm / c.mean);
        const auto steps = gammaThicknessSteps(c.mean, c.fwhm, 10);
        ASSERT_EQ(steps.size(), 10u);
        double weights = 0.0, mean = 0.0;
        for (const auto& step : steps) {
            weights += step.weight;
            mean += step.weight * step.thickness;
            EXPECT_GT(step.thickness, 0.0);
        }
        // Weights form a distribution, and the weighted mean thickness equals the layer's mean, so
        // the amount of material is kept.
        EXPECT_NEAR(weights, 1.0, 1e-12);
        EXPECT_NEAR(mean, c.mean, 1e-9 * c.mean);
        // Many steps sample the whole distribution: its standard deviation is
        // mean / sqrt(k) for the shape k of the given width.
        const auto fine = gammaThicknessSteps(c.mean, c.fwhm, 2000);
        // Weighted variance about the true mean; with 2000 steps it must match the Gamma variance
        // mean²/k within 1 %.
        double variance = 0.0;
        for (const auto& step : fine) variance += step.weight * std::pow(step.thickness - c.mean, 2);
        const double k = gammaShapeForWidth(c.fwhm / c.mean);
        EXPECT_NEAR(std::sqrt(variance), c.mean / std::sqrt(k), 0.01 * c.mean / std::sqrt(k));
    }
    // A narrow distribution is Gaussian: sigma = FWHM / 2.3548.
    EXPECT_NEAR(gammaShapeForWidth(0.01), std::pow(235.482 / 1.0, 2), 0.01 * std::pow(235.482, 2));
    // Shape 10 is 0.70947 of its mean wide; no Gamma distribution is wider
    // than 1.2273 of its mean (at shape 1.835).
    EXPECT_NEAR(gammaShapeForWidth(0.7094724882728878), 10.0, 1e-6);
    EXPECT_NEAR(gammaShapeForWidth(1.2273), 1.835, 0.05);
    // Any width beyond the widest possible gets the shape 1.835 exactly.
    EXPECT_EQ(gammaShapeForWidth(5.0), 1.835);
    // Without width: the layer as it is.
    const auto smooth = gammaThicknessSteps(500.0, 0.0, 10);
    // Zero width yields a single step of full weight at the mean.
    ASSERT_EQ(smooth.size(), 1u);
    EXPECT_EQ(smooth[0].thickness, 500.0);
    EXPECT_EQ(smooth[0].weight, 1.0);
}

class SimnraRoughness : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(simnra.open(widePath(simnraDataFile("AuOnSi.toml")).c_str(), -1)); }

    // EXPECT instead of ASSERT so a failed calculation still returns whatever spectrum is stored
    // and the test carries on.
    std::vector<double> calculate(int spectrumId = 2) {
        EXPECT_TRUE(simnra.calculateSpectrum()) << narrowText(simnra.getLastMessage());
        return simnra.getSpectrum(spectrumId);
    }
    std::vector<double> gold() {
        EXPECT_TRUE(simnra.calculateSpectrum()) << narrowText(simnra.getLastMessage());
        // The gold part alone, found by atomic number 79.
        return simnra.getSpectrum(simnra.spectrumIDOfElement(79));
    }

    SIMNRA simnra{true, 0};
};

// Channel position (fractional) where a falling edge below `from` crosses a
// fraction of the plateau height at `from`.
double fallingCrossing(const std::vector<double>& spectrum, std::size_t from, double fraction) {
    // Walks down from `from` while the next lower channel stays at or above the level, then
    // interpolates linearly between that channel and the one below it. Example: with the plateau
    // at 100 and fraction 0.5 the level is 50; if the walk stops at c with 60 there and 40 below,
    // the crossing is c − 10/20 = c − 0.5.
    const double level = fraction * spectrum[from];
    std::size_t c = from;
    while (c > 0 && spectrum[c - 1] >= level) --c;
    return static_cast<double>(c) - (spectrum[c] - level) / (spectrum[c] - spectrum[c - 1]);
}
// The same for the rising edge above `from`.
double risingCrossing(const std::vector<double>& spectrum, std::size_t from, double fraction) {
    const double level = fraction * spectrum[from];
    std::size_t c = from;
    while (c + 1 < spectrum.size() && spectrum[c + 1] >= level) ++c;
    // Mirrors the falling case, interpolating towards the next higher channel.
    return static_cast<double>(c) + (spectrum[c] - level) / (spectrum[c] - spectrum[c + 1]);
}

TEST_F(SimnraRoughness, NoRoughnessGivesTheSmoothSpectrumBitForBit) {
    const std::vector<double> smooth = calculate();
    ASSERT_TRUE(simnra.setHasLayerRoughness(1, true));
    ASSERT_TRUE(simnra.setLayerRoughness(1, 0.0));
    // Exact equality: roughness switched on with a value of 0, or a value of 80 with the switch
    // off, must both leave the smooth calculation untouched.
    EXPECT_EQ(calculate(), smooth);
    ASSERT_TRUE(simnra.setHasLayerRoughness(1, false));
    ASSERT_TRUE(simnra.setLayerRoughness(1, 80.0));
    EXPECT_EQ(calculate(), smooth);
}

TEST_F(SimnraRoughness, RoughFilmKeepsTheCountsOfFilmAndSubstrate) {
    const double smooth = sum(calculate());
    ASSERT_TRUE(simnra.setHasLayerRoughness(1, true));
    ASSERT_TRUE(simnra.setLayerRoughness(1, 100.0));
    const std::vector<double> rough = calculate();
    // Roughness only redistributes counts over channels; the total stays within 0.5 % of the
    // smooth one.
    EXPECT_NEAR(sum(rough) / smooth, 1.0, 0.005);
    // Rough layers below the film take part too.
    ASSERT_TRUE(simnra.setHasLayerRoughness(2, true));
    ASSERT_TRUE(simnra.setLayerRoughness(2, 1000.0));
    const std::vector<double> both = calculate();
    EXPECT_NEAR(sum(both) / smooth, 1.0, 0.005);
    EXPECT_NE(both, rough);
}

TEST_F(SimnraRoughness, TrailingEdgeOfARoughGoldFilmWidensByTheThicknessSpread) {
    ASSERT_TRUE(simnra.setLayerThickness(1, 1000.0));
    const std::vector<double> smooth = gold();
    // The middle of the film's signal, away from both edges.
    const double top = *std::max_element(smooth.begin(), smooth.end());
    std::size_t low = 0;
    while (smooth[low] < 0.5 * top) ++low;
    std::size_t high = smooth.size() - 1;
    while (smooth[high] < 0.5 * top) --high;
    // The middle between the first and last channels at half maximum lies on the gold plateau,
    // away from both edges.
    const std::size_t plateau = (low + high) / 2;
    const double leading = risingCrossing(smooth, plateau, 0.5);
    const double trailing = fallingCrossing(smooth, plateau, 0.5);
    // Width of the smooth trailing edge from 84 % down to 16 % of the plateau.
    const double smoothWidth = fallingCrossing(smooth, plateau, 0.84) - fallingCrossing(smooth, plateau, 0.16);
    // Energy per unit thickness, from the film's width in channels.
    const double channelsPerThickness = (leading - trailing) / 1000.0;

    const double roughness = 300.0;
    ASSERT_TRUE(simnra.setHasLayerRoughness(1, true));
    ASSERT_TRUE(simnra.setLayerRoughness(1, roughness));
    const std::vector<double> rough = gold();
    // The leading edge comes from the surface, which roughness leaves in place.
    EXPECT_NEAR(risingCrossing(rough, plateau, 0.5), leading, 0.05) << "the surface stays where it is";
    const double roughWidth = fallingCrossing(rough, plateau, 0.84) - fallingCrossing(rough, plateau, 0.16);
    // 16 % to 84 % of a Gaussian edge spans two sigma; the spreads add in quadrature.
    const double thicknessSigma = 1000.0 / std::sqrt(gammaShapeForWidth(roughness / 1000.0));
    const double expected = std::hypot(smoothWidth, 2.0 * channelsPerThickness * thicknessSigma);
    EXPECT_NEAR(roughWidth, expected, 0.1 * expected);
    EXPECT_GT(roughWidth, 1.5 * smoothWidth);
}

TEST_F(SimnraRoughness, FitOfARoughFilmRecoversThicknessAndRoughness) {
    ASSERT_TRUE(simnra.setLayerThickness(1, 1000.0));
    ASSERT_TRUE(simnra.setHasLayerRoughness(1, true));
    ASSERT_TRUE(simnra.setLayerRoughness(1, 300.0));
    const std::vector<double> measured = calculate();

    // Gauss-Newton on chi-square with forward-difference derivatives.
    std::array<double, 2> p{900.0, 150.0};
    // Residuals are weighted by √(counts + 1), and the +1 keeps empty channels from dividing by
    // zero; each call also leaves the document set to q.
    const auto residuals = [&](const std::array<double, 2>& q) {
        simnra.setLayerThickness(1, q[0]);
        simnra.setLayerRoughness(1, q[1]);
        const std::vector<double> simulated = calculate();
        std::vector<double> r(measured.size());
        for (std::size_t c = 0; c < r.size(); ++c) r[c] = (simulated[c] - measured[c]) / std::sqrt(measured[c] + 1.0);
        return r;
    };
    for (int iteration = 0; iteration < 12; ++iteration) {
        const std::vector<double> r = residuals(p);
        std::array<std::vector<double>, 2> jacobian;
        for (int i = 0; i < 2; ++i) {
            std::array<double, 2> shifted = p;
            // A step of 1 in thickness or roughness, so the plain difference stands for the
            // derivative.
            shifted[i] += 1.0;
            const std::vector<double> rs = residuals(shifted);
            jacobian[i].resize(r.size());
            for (std::size_t c = 0; c < r.size(); ++c) jacobian[i][c] = rs[c] - r[c];
        }
        // Builds the 2×2 normal matrix [[a, b], [b, d]] and gradient (g0, g1) of Gauss-Newton.
        double a = 0.0, b = 0.0, d = 0.0, g0 = 0.0, g1 = 0.0;
        for (std::size_t c = 0; c < r.size(); ++c) {
            a += jacobian[0][c] * jacobian[0][c];
            b += jacobian[0][c] * jacobian[1][c];
            d += jacobian[1][c] * jacobian[1][c];
            g0 += jacobian[0][c] * r[c];
            g1 += jacobian[1][c] * r[c];
        }
        const double determinant = a * d - b * b;
        ASSERT_GT(determinant, 0.0);
        // Solves the 2×2 system by Cramer's rule; roughness is kept at 1 or more so the
        // distribution never collapses or turns negative.
        p[0] -= (d * g0 - b * g1) / determinant;
        p[1] = std::max(p[1] - (a * g1 - b * g0) / determinant, 1.0);
    }
    EXPECT_NEAR(p[0], 1000.0, 5.0);
    EXPECT_NEAR(p[1], 300.0, 15.0);
}

// Three thin layers over silicon, whose reference file sets the steps of
// a rough layer's thickness distribution.
std::string referenceWithThicknessSteps(const std::filesystem::path& folder, long long steps) {
    const std::filesystem::path path = folder / ("steps-" + std::to_string(steps) + ".toml");
    // Four layers, three of them 100 thick, so up to three can be made rough; only thickness_steps
    // differs between files.
    std::ofstream(path) << "[setup]\nbeam_species = \"He4\"\nbeam_energy_keV = 2000\n"
                           "theta_deg = 165\nalpha_deg = 0\nbeta_deg = 15\n"
                           "calib_offset_keV = 30\ncalib_linear_keV_per_ch = 4\nparticles_sr = 1e10\n"
                           "detector_fwhm_keV = 20\n[detector]\nchannels = 512\n"
                           "[calculation.roughness]\nthickness_steps = "
                        << steps
                        << "\n[target]\nthickness = [100, 100, 100, 5000]\n"
                           "elements = [[\"Au\"], [\"Ag\"], [\"Au\"], [\"Si\"]]\n"
                           "concentrations = [[1], [1], [1], [1]]\n";
    return path.string();
}

TEST(SimnraRoughnessCases, StepsToThePowerOfTheRoughLayersAreBoundedBeforeAnyCaseIsMade) {
    // The process ID in the folder name keeps simultaneous test runs from sharing files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane-rough-cases-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        long long steps;
        int roughLayers;
        bool calculates;
    };
    // 1e6 steps, or 100 steps on three layers, once ran out of memory.
    const Case cases[] = {
        {1000000, 1, false}, {100, 3, false}, {22, 3, false}, {100000, 1, false},
        {10, 2, true},       {1000000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, " + std::to_string(c.roughLayers) + " rough layers");
        SIMNRA simnra(true, 0);
        ASSERT_TRUE(simnra.open(widePath(referenceWithThicknessSteps(folder, c.steps)).c_str(), -1))
            << narrowText(simnra.getLastMessage());
        for (int layer = 1; layer <= c.roughLayers; ++layer) {
            ASSERT_TRUE(simnra.setHasLayerRoughness(layer, true));
            ASSERT_TRUE(simnra.setLayerRoughness(layer, 30.0));
        }
        // Refused cases fail at once, before any thickness case is built.
        EXPECT_EQ(simnra.calculateSpectrum(), c.calculates);
        const std::string message = narrowText(simnra.getLastMessage());
        if (c.calculates) {
            EXPECT_FALSE(simnra.getSpectrum(2).empty());
            continue;
        }
        // The message must name the step setting, the rough-layer count, the key that makes layers
        // rough, and the bound.
        EXPECT_NE(message.find("thickness_steps = " + std::to_string(c.steps)), std::string::npos) << message;
        EXPECT_NE(message.find(std::to_string(c.roughLayers) + " rough layers ("), std::string::npos) << message;
        EXPECT_NE(message.find("Layers.UseLayerRoughness"), std::string::npos) << message;
        EXPECT_NE(message.find("more than " + std::to_string(SIMNRA::maximumRoughnessCases)), std::string::npos) << message;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvane::testing
