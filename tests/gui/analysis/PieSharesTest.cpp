/*
 * Checks the arithmetic behind the composition pies. weightShares turns atomic fractions into
 * weight fractions with a molar-mass function, and sharePercent turns a value into a percentage of
 * a total. samplesMean averages per-sample values over the samples a ShownSamples lists and does
 * not exclude. The legend height and column count for a number of entries are checked too.
 */
#include "gui/analysis/PieShares.h"

#include "gui/analysis/ShownSamples.h"
#include "gui/analysis/SpeciesNames.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dorvane;

TEST(PieShares, AtomicAndWeightPercent) {
    const std::vector<PieShare> atomic{{"Si", 0.6, 0}, {"O", 0.4, 1}};
    EXPECT_DOUBLE_EQ(sharePercent(0.6, 1.0), 60.0);
    // Each fraction is multiplied by its mass and the results are normalised: 0.6 x 28.09 = 16.854
    // and 0.4 x 16 = 6.4, a total of 23.254, which gives about 72.5% and 27.5%. The colour index
    // travels with its share.
    const auto weighted = weightShares(atomic, [](const std::string& name) { return name == "Si" ? 28.09 : 16.00; });
    ASSERT_EQ(weighted.size(), 2u);
    EXPECT_NEAR(sharePercent(weighted[0].value, weighted[0].value + weighted[1].value), 72.5, 0.1);
    EXPECT_NEAR(sharePercent(weighted[1].value, weighted[0].value + weighted[1].value), 27.5, 0.1);
    EXPECT_EQ(weighted[1].colourIndex, 1u);
}

TEST(PieShares, WeightSharesFromTheSpeciesTables) {
    const auto weighted = weightShares({{"Si", 0.6, 0}, {"O", 0.4, 1}}, speciesMolarMass);
    // The expected value uses 28.0855 for Si and 15.999 for O as the masses the species tables
    // give.
    EXPECT_NEAR(weighted[0].value, 0.6 * 28.0855 / (0.6 * 28.0855 + 0.4 * 15.999), 1e-3);
}

TEST(PieShares, SharesWithoutMassAreDroppedUnlessNoneHasOne) {
    const auto mass = [](const std::string& name) { return name == "Si" ? 28.0 : 0.0; };
    // Xx has mass 0 and is dropped, so Si is renormalised alone to 1.0. When no share has a mass,
    // the input comes back as it was, still at 0.5.
    const auto weighted = weightShares({{"Si", 0.5, 0}, {"Xx", 0.5, 1}}, mass);
    ASSERT_EQ(weighted.size(), 1u);
    EXPECT_EQ(weighted[0].label, "Si");
    EXPECT_DOUBLE_EQ(weighted[0].value, 1.0);

    const auto unchanged = weightShares({{"Xx", 0.5, 0}}, mass);
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_DOUBLE_EQ(unchanged[0].value, 0.5);
}

TEST(PieShares, MeansSkipExcludedSamplesAndMissingValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only a and b count: c is NaN and d is excluded, so the mean is (1 + 3) / 2 = 2. The cases
    // below show that only NaNs, only zeros, or no values at all give no mean.
    EXPECT_EQ(samplesMean({1, 3, nan, 100}, {"a", "b", "c", "d"}, ShownSamples({"a", "b", "c", "d"}, {"d"})),
              std::optional<double>(2.0));
    EXPECT_FALSE(samplesMean({nan}, {"a"}, ShownSamples({"a"}, {})));
    EXPECT_FALSE(samplesMean({0, 0}, {"a", "b"}, ShownSamples({"a", "b"}, {})));
    EXPECT_FALSE(samplesMean({}, {}, ShownSamples({}, {})));
}

// The store keeps results of samples the list no longer names, and unfilled
// slots without a name; neither counts.
TEST(PieShares, MeansCountOnlyListedSamples) {
    const ShownSamples listed({"a", "c", "a"}, {});
    // "b" is not listed and "" names no sample, so only a = 1 and c = 3 count. The duplicate "a"
    // in the list is kept once, which gives a size of 2.
    EXPECT_EQ(samplesMean({1, 50, 3, 7}, {"a", "b", "c", ""}, listed), std::optional<double>(2.0));
    EXPECT_FALSE(samplesMean({5, 6}, {"b", ""}, listed));
    EXPECT_EQ(listed.size(), 2u);
}

TEST(PieShares, LegendHeight) {
    // The height follows the number of rows, ceil(entries / columns): one row is 26, two rows 44
    // and three rows 62, so each further row adds 18. Five entries in two columns make three rows.
    EXPECT_EQ(pieLegendHeight(5, 2), 62);
    EXPECT_EQ(pieLegendHeight(1, 2), 26);
    EXPECT_EQ(pieLegendHeight(2, 2), 26);
    EXPECT_EQ(pieLegendHeight(2, 1), 44);
    EXPECT_EQ(pieLegendHeight(3, 1), 62);
}

TEST(PieShares, TheLegendTakesTwoColumnsWhereItsEntriesFitThem) {
    // The pie's column of a window 1024 pixels wide leaves 144 pixels for the
    // legend; "Au: 59.26%" with its square takes about 75.
    EXPECT_EQ(pieLegendColumns(144, 75), 1);
    EXPECT_EQ(pieLegendColumns(200, 75), 2);
    // With entries 75 wide, 166 is the narrowest width that gives two columns and 165 still gives
    // one.
    EXPECT_EQ(pieLegendColumns(166, 75), 2);
    EXPECT_EQ(pieLegendColumns(165, 75), 1);
}
