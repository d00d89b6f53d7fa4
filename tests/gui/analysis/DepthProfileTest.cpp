/*
 * Tests profileCurve, which turns a layer stack into depth and concentration points for one
 * species, and layerConcentration, which reads one species' share in a single layer. Stacks come
 * from the shared layer and element fixtures.
 */
#include "gui/analysis/DepthProfile.h"

#include "tests/gui/analysis/LayerStackFixtures.h"

#include <gtest/gtest.h>

using namespace dorvane;

using testfixtures::element;
using testfixtures::layer;

TEST(DepthProfile, ThreeLayersGiveFourPointsAtRunningDepths) {
    const std::vector<LayerParameters> stack{layer(100, {element("Si", 1)}), layer(200, {element("Si", 0.5)}),
                                             layer(300, {element("Au", 1)})};
    // Depths are running sums of the thicknesses (0, 100, 100 + 200, 300 + 300). The point at each
    // layer's bottom carries that layer's value, and the first point repeats the top layer's
    // value.
    const ProfileCurve curve = profileCurve(stack, "Si");
    EXPECT_EQ(curve.depth, (std::vector<double>{0, 100, 300, 600}));
    EXPECT_EQ(curve.concentration, (std::vector<double>{1, 1, 0.5, 0}));
}

TEST(DepthProfile, EnrichedAndNaturalCarbonStayApart) {
    const LayerParameters mixed = layer(1, {element("C-12", 0.3), element("C", 0.5), element("Si", 0.2)});
    // The C-12 entry is looked up under the name 12C, separately from natural C; 13C and Au are
    // absent and give 0.
    EXPECT_DOUBLE_EQ(layerConcentration(mixed, "12C"), 0.3);
    EXPECT_DOUBLE_EQ(layerConcentration(mixed, "C"), 0.5);
    EXPECT_DOUBLE_EQ(layerConcentration(mixed, "Si"), 0.2);
    EXPECT_DOUBLE_EQ(layerConcentration(mixed, "13C"), 0.0);
    EXPECT_DOUBLE_EQ(layerConcentration(mixed, "Au"), 0.0);
}

TEST(DepthProfile, DeuteriumIsHydrogenTwo) {
    const LayerParameters hydrogenated = layer(1, {element("D", 0.25), element("H", 0.75)});
    // The layer's first element is named H even though D was given first.
    ASSERT_EQ(hydrogenated.elements.front().name, "H");
    EXPECT_DOUBLE_EQ(layerConcentration(hydrogenated, "D"), 0.25);
    EXPECT_DOUBLE_EQ(layerConcentration(hydrogenated, "H"), 0.75);
}

TEST(DepthProfile, SingleIsotopeElementsCountTheirOneRecord) {
    const LayerParameters cobalt = layer(1, {element("Co", 1)});
    ASSERT_EQ(cobalt.elements.front().isotopes.size(), 1u);
    EXPECT_DOUBLE_EQ(layerConcentration(cobalt, "Co"), 1.0);
    // Element symbols are matched as the table spells them.
    EXPECT_DOUBLE_EQ(layerConcentration(cobalt, "co"), 0.0);
}

// With no layers there is not even the starting point at depth 0.
TEST(DepthProfile, EmptyStackGivesNoCurve) {
    EXPECT_TRUE(profileCurve({}, "Si").depth.empty());
}
