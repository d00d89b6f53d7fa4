/*
 * Tests DepthScale, which converts areal thickness in 1e15 at/cm2 into nanometres through a
 * layer's atomic density. That density comes from either a configured mass density or per-element
 * densities, divided by mean atomic masses. Also covered are reading the density from
 * LayerModelConfig, interpolating between areal and nanometre tables, and normalising a layer's
 * element fractions.
 */
#include "gui/analysis/DepthScale.h"

#include "config/LayerModelConfig.h"

#include "tests/gui/analysis/LayerStackFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace dorvane;

namespace {

using testfixtures::element;
using testfixtures::layer;

// Uses a fresh DepthScale, so the mass does not depend on any density set on the scale under test.
double siliconMass() { return DepthScale().meanAtomicMass("Si"); }

}  // namespace

TEST(DepthScale, LayerWithoutElementsUsesTheDefaultAtomicDensity) {
    DepthScale scale;
    const auto tables = scale.layerDepthsNm({layer(1000, {})});
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->areal, (std::vector<double>{0, 1000}));
    ASSERT_EQ(tables->nanometres.size(), 2u);
    // 1000e15 at/cm2 over 3.3e22 at/cm3 gives about 3.03e-5 cm, which is 1000 * 1e22 / 3.3e22 ≈
    // 303.03 nm.
    EXPECT_NEAR(tables->nanometres[1], 1000 * 1e22 / 3.3e22, 1e-9);
}

TEST(DepthScale, ConfiguredMassDensityGivesAtomicDensity) {
    DepthScale scale;
    scale.setMassDensity(2.33);
    EXPECT_NEAR(siliconMass(), 28.0855, 1e-3);
    EXPECT_NEAR(scale.layerAtomicDensity(layer(1, {element("Si", 1)})), 2.33 * 6.02214076e23 / siliconMass(), 1e12);
    // 2.33 * 6.022e23 / 28.0855 ≈ 4.996e22 atoms per cm3.
    EXPECT_NEAR(scale.layerAtomicDensity(layer(1, {element("Si", 1)})) / 1e22, 4.996, 1e-3);
}

TEST(DepthScale, WithoutDensityLightElementsCountAsOneGramPerCm3) {
    DepthScale scale;
    const double oxygen = scale.meanAtomicMass("O");
    EXPECT_NEAR(oxygen, 15.999, 1e-3);
    // 6.022e23 / 15.999 ≈ 3.764e22 atoms per cm3 at the assumed 1 g/cm3.
    EXPECT_NEAR(scale.layerAtomicDensity(layer(1, {element("O", 1)})), 6.02214076e23 / oxygen, 1e12);
}

TEST(DepthScale, MolarVolumesMix) {
    DepthScale scale;
    const double si = scale.meanAtomicMass("Si");
    const double o = scale.meanAtomicMass("O");
    // Molar volumes are averaged with the normalised fractions: 0.5 * 28.0855 / 2.322 + 0.5 *
    // 15.999 ≈ 14.047 cm3/mol, giving about 4.287e22 atoms per cm3.
    const double volume = 0.5 * si / 2.322 + 0.5 * o / 1.0;
    EXPECT_NEAR(scale.layerAtomicDensity(layer(1, {element("Si", 1), element("O", 1)})), 6.02214076e23 / volume, 1e12);
}

TEST(DepthScale, ConfiguredDensityKeysAndFallbacks) {
    struct Case {
        SettingValue density;
        SettingValue massDensity;
        double expected;
    };
    // A positive Density wins, whether it is stored as a double or an integer. Density at 0 or
    // below falls back to MassDensity, and with both negative the result is -1.0.
    const Case cases[] = {
        {2.33, -1.0, 2.33},
        {std::int64_t{3}, -1.0, 3.0},
        {0.0, 5.5, 5.5},
        {-1.0, 7.0, 7.0},
        {-1.0, -1.0, -1.0},
    };
    for (const Case& c : cases) {
        LayerModelConfig config;
        config.set({{"Density", c.density}, {"MassDensity", c.massDensity}}, false);
        EXPECT_DOUBLE_EQ(DepthScale::configuredMassDensity(config), c.expected);
    }
}

TEST(DepthScale, IsotopeNamesWeighTheirIsotopeMass) {
    DepthScale scale;
    EXPECT_NEAR(scale.meanAtomicMass("C-12"), 12.0, 1e-9);
    EXPECT_NEAR(scale.meanAtomicMass("12C"), 12.0, 1e-9);
    EXPECT_NEAR(scale.meanAtomicMass("D"), 2.01410177812, 1e-9);
    EXPECT_NEAR(scale.meanAtomicMass("T"), 3.0160492779, 1e-9);
    // An unknown symbol weighs 1.0 instead of failing.
    EXPECT_DOUBLE_EQ(scale.meanAtomicMass("Xx"), 1.0);
    EXPECT_NEAR(scale.meanAtomicMass("C"), 12.011, 1e-3);
}

TEST(DepthScale, IsotopicLayerConvertsWithItsIsotopeMass) {
    // An enriched C-12 layer is named C in the stack but carries only the
    // C-12 record; its atomic density must use 12 u, and the element density
    // of carbon still applies.
    DepthScale scale;
    const LayerParameters enriched = layer(100, {element("C-12", 1)});
    ASSERT_EQ(enriched.elements.front().name, "C");
    const double carbonDensity = 2.267;
    // 12 / 2.267 ≈ 5.293 cm3/mol, so the expected density is about 1.138e23 atoms per cm3.
    const double expected = 6.02214076e23 / (12.0 / carbonDensity);
    EXPECT_NEAR(scale.layerAtomicDensity(enriched) / expected, 1.0, 1e-3);

    scale.setMassDensity(2.0);
    const LayerParameters deuterated = layer(100, {element("D", 1)});
    // Once a mass density is set, it replaces the element density, and the D mass of about 2.014 u
    // is used: 2 * 6.022e23 / 2.014 ≈ 5.98e23.
    EXPECT_NEAR(scale.layerAtomicDensity(deuterated), 2.0 * 6.02214076e23 / 2.01410177812, 1e12);
}

TEST(DepthScale, NoThicknessGivesNoTables) {
    DepthScale scale;
    // Both an all-zero stack and an empty one give a result that tests false, not a table of
    // zeros.
    EXPECT_FALSE(scale.layerDepthsNm({layer(0, {}), layer(0, {})}));
    EXPECT_FALSE(scale.layerDepthsNm({}));
}

TEST(DepthScale, InterpolationInsideAndBeyondTheStack) {
    const std::vector<double> areal{0, 100, 300};
    const std::vector<double> nm{0, 10, 50};
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(50, areal, nm), 5);
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(200, areal, nm), 30);
    // Beyond the last point the overall ratio 50/300 is continued from the origin, giving 100.
    // Continuing the last segment's slope of 0.2 from 300 would give 110 instead.
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(600, areal, nm), 100);  // 50/300 continued
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(0, areal, nm), 0);
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(-3, areal, nm), 0);
    // Swapping the tables inverts the mapping: 30 nm lies halfway between 10 and 50, so the result
    // is 100 + 0.5 * 200 = 200.
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(30, nm, areal), 200);
    // With an empty table or tables of unequal length, the input comes back unchanged.
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(7, {}, nm), 7);
    EXPECT_DOUBLE_EQ(DepthScale::interpolateDepth(7, areal, {0, 1}), 7);
}

TEST(DepthScale, FractionsAreNormalisedAndSortedByName) {
    const auto fractions = DepthScale::normalizedFractions(layer(1, {element("Si", 3), element("Au", 1)}));
    ASSERT_EQ(fractions.size(), 2u);
    EXPECT_EQ(fractions[0].name, "Au");
    EXPECT_DOUBLE_EQ(fractions[0].fraction, 0.25);
    EXPECT_EQ(fractions[1].name, "Si");
    EXPECT_DOUBLE_EQ(fractions[1].fraction, 0.75);

    const auto empty = DepthScale::normalizedFractions(layer(1, {element("Si", 0)}));
    // A zero total gives fraction 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(empty.front().fraction, 0.0);
}
