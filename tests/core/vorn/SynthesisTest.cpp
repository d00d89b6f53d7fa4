#include "tests/core/vorn/SynthesisFixture.h"

#include <cmath>
#include <numeric>

namespace vorn {
namespace {

using testing::SynthesisFixture;

class Synthesis : public SynthesisFixture {};

TEST_F(Synthesis, SurfaceHeightOfThickGold) {
    const auto spectrum = run(caseOf({layer(20000.0, {{"Au", 1.0}})})).total;
    ASSERT_EQ(spectrum.size(), 2100u);
    // Channel 1845 holds the first keV below the surface edge at 1846.4 keV.
    EXPECT_NEAR(spectrum[1845], 3763.0, 3763.0 * 0.01);
    EXPECT_NEAR(upperEdge(spectrum), 1846.4, 0.5);
}

TEST_F(Synthesis, GoldFilmOnSilicon) {
    const auto result = run(caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si", 1.0}})}));
    const auto& gold = result.elements.at("Au");
    const auto& silicon = result.elements.at("Si");
    EXPECT_NEAR(upperEdge(gold), 1846.4, 0.5);
    EXPECT_NEAR(lowerEdge(gold), 1802.5, 0.5);
    // Natural silicon: the edge of its main isotope carries the signal.
    EXPECT_NEAR(halfHeight(silicon, 1080), 1096.8, 0.5);
    // The partial spectra make up the total.
    for (std::size_t c = 0; c < result.total.size(); c += 7) {
        EXPECT_NEAR(result.total[c], gold[c] + silicon[c], 1e-9 * (1.0 + result.total[c]));
    }
}

TEST_F(Synthesis, SiliconEdgeBelowGoldFilm) {
    const auto silicon = run(caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si-28", 1.0}})})).elements.at("Si");
    EXPECT_NEAR(upperEdge(silicon), 1096.8, 0.5);
}

}  // namespace
}  // namespace vorn
