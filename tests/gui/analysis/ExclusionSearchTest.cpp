/*
 * Tests findExclusionCandidates, which picks named values by a method and threshold, skipping
 * excluded names. The methods covered are min, max, mean_z and median_z. Also tested are
 * searchableValues, which pairs names with finite values, and exclusionQuantityNames, which lists
 * the quantities a search may run over. Most cases use the four values a=1, b=2, c=3, d=4 from
 * oneToFour, so the mean, median and spread worked out in the comments hold throughout.
 */
#include "gui/analysis/ExclusionSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::vector<std::pair<std::string, double>> oneToFour() { return {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}; }

std::vector<std::string> namesOf(const std::vector<dorvane::ExclusionCandidate>& hits) {
    std::vector<std::string> names;
    for (const auto& hit : hits) names.push_back(hit.name);
    return names;
}

}  // namespace

TEST(ExclusionSearch, MethodsAndThresholds) {
    struct Case {
        const char* method;
        double threshold;
        std::vector<std::string> expected;
    };
    // Thresholds are inclusive: min 3 keeps 3 and 4, and max 3 keeps 1, 2 and 3. An empty method
    // acts as min, the z methods use the threshold's magnitude, and an unknown method finds
    // nothing.
    const Case cases[] = {
        {"min", 3.0, {"c", "d"}},
        {"", 3.0, {"c", "d"}},
        {"max", 3.0, {"a", "b", "c"}},
        // Mean 2.5, population deviation sqrt(1.25): |z| of 1 and 4 is about 1.342.
        {"mean_z", 1.3, {"a", "d"}},
        {"mean_z", -1.3, {"a", "d"}},
        {"mean_z", 1.35, {}},
        // Median 3 (upper middle), MAD 1: only the value 1 reaches 2 x 0.6745.
        {"median_z", 1.3, {"a"}},
        {"median_z", -1.3, {"a"}},
        {"unknown", 0.0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(dorvane::findExclusionCandidates(oneToFour(), c.method, c.threshold, {})), c.expected)
            << c.method << " " << c.threshold;
}

TEST(ExclusionSearch, EqualValuesHaveNoOutliers) {
    const std::vector<std::pair<std::string, double>> flat{{"a", 2}, {"b", 2}, {"c", 2}};
    // With zero spread, no z score is formed, so even threshold 0 flags nothing, while min 2 still
    // takes all three equal values.
    EXPECT_TRUE(dorvane::findExclusionCandidates(flat, "mean_z", 0.0, {}).empty());
    EXPECT_TRUE(dorvane::findExclusionCandidates(flat, "median_z", 0.0, {}).empty());
    EXPECT_EQ(dorvane::findExclusionCandidates(flat, "min", 2.0, {}).size(), 3u);
}

// Whether the values spread at all is judged against their own size: a
// quantity of about 1e-14 has outliers as one of about 1 has, and values of
// about 1e12 that differ only by their rounding have none.
TEST(ExclusionSearch, TheSpreadOfValuesCountsAgainstTheirSize) {
    for (const double scale : {1e-14, 1e-6, 1.0, 1e12}) {
        std::vector<std::pair<std::string, double>> values;
        // Scaling every value by the same factor leaves the z scores unchanged, so the hits must
        // match the unscaled case at each scale.
        for (const auto& [name, value] : oneToFour()) values.emplace_back(name, value * scale);
        EXPECT_EQ(namesOf(dorvane::findExclusionCandidates(values, "mean_z", 1.3, {})),
                  (std::vector<std::string>{"a", "d"}))
            << scale;
        EXPECT_EQ(namesOf(dorvane::findExclusionCandidates(values, "median_z", 1.3, {})),
                  (std::vector<std::string>{"a"}))
            << scale;
    }
    const double large = 1e12;
    const std::vector<std::pair<std::string, double>> rounded{
        {"a", large}, {"b", std::nextafter(large, 2 * large)}, {"c", large}, {"d", std::nextafter(large, 0.0)}};
    EXPECT_TRUE(dorvane::findExclusionCandidates(rounded, "mean_z", 1.0, {}).empty());
    EXPECT_TRUE(dorvane::findExclusionCandidates(rounded, "median_z", 0.5, {}).empty());
}

TEST(ExclusionSearch, ExcludedAndRepeatedNamesComeOnceSortedByValue) {
    const std::vector<std::pair<std::string, double>> values{{"d", 4}, {"a", 1}, {"d", 9}, {"b", 2}, {"c", 3}};
    // b is excluded by name, and d, listed twice, comes once with the value 4, not 9. Hits are
    // ordered by value: 1, 3, 4.
    const auto hits = dorvane::findExclusionCandidates(values, "min", 0.0, {"b"});
    EXPECT_EQ(namesOf(hits), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(hits.back().value, 4.0);
}

TEST(ExclusionSearch, OnlyFiniteNamedValuesAreSearched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Names and values pair by position: the empty name, the NaN and the infinity each drop their
    // entry, and 5.0 has no name, leaving only a.
    const auto values = dorvane::searchableValues({"a", "", "c", "d"}, {1.0, 2.0, nan, inf, 5.0});
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "a");
}

TEST(ExclusionQuantities, SetupParametersPerMethodThenModelAndChiSquare) {
    EXPECT_EQ(dorvane::exclusionQuantityNames({}, {"Thickness_1"}),
              (std::vector<std::string>{"Chi2", "Thickness_1", "beamEnergy", "beamSpread", "calibrationLinear", "calibrationOffset",
                                        "calibrationQuadratic", "fwhm", "particlesSr"}));
    const auto names = dorvane::exclusionQuantityNames({"RBS"}, {"Thickness_1", "Thickness_1"});
    // Two names for Chi2 and its RBS form, seven RBS-prefixed setup names, and the duplicated
    // Thickness_1 listed once make ten.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], "Chi2");
    EXPECT_EQ(names[1], "Chi2-RBS");
    EXPECT_EQ(names[2], "RBS_beamEnergy");
    EXPECT_EQ(names.back(), "Thickness_1");
    // Layers counted as a reader counts them.
    EXPECT_EQ(dorvane::exclusionQuantityNames({}, {"Thickness_10", "Thickness_2", "Thickness_1"}),
              (std::vector<std::string>{"Chi2", "Thickness_1", "Thickness_2", "Thickness_10", "beamEnergy", "beamSpread",
                                        "calibrationLinear", "calibrationOffset", "calibrationQuadratic", "fwhm",
                                        "particlesSr"}));
}
