#include "gui/analysis/HeatMapDrawingRules.h"

#include <gtest/gtest.h>

using namespace dorvane;

TEST(HeatMapDrawingRules, ColourRangeTakesUserLimitsAndNeverCollapses) {
    struct Case {
        double zmin, zmax;
        std::optional<double> userMin, userMax;
        double lower, upper;
    };
    const Case cases[] = {
        {1, 4, std::nullopt, std::nullopt, 1, 4},
        {1, 4, 2.0, std::nullopt, 2, 4},
        {1, 4, std::nullopt, 3.0, 1, 3},
        // Flat maps, as the gridding hands them over, are centred in a
        // readable range instead of one of width 1e-9.
        {3, 3, std::nullopt, std::nullopt, 3 - 0.3, 3 + 0.3},
        {1, 1 + 1e-9, std::nullopt, std::nullopt, 1 - 0.1, 1 + 0.1},
        {0, 1e-9, std::nullopt, std::nullopt, -0.5, 0.5},
        {-2, -2 + 1e-9, std::nullopt, std::nullopt, -2 - 0.2, -2 + 0.2},
        {1e6, 1e6 + 1e-9, std::nullopt, std::nullopt, 1e6 - 1e5, 1e6 + 1e5},
        // A narrow but real range is kept.
        {1, 1 + 1e-6, std::nullopt, std::nullopt, 1, 1 + 1e-6},
        // A flat map with a user limit keeps the user's choice.
        {3, 3 + 1e-9, 0.0, std::nullopt, 0, 3 + 1e-9},
        {3, 3, 3.0, std::nullopt, 3, 3 + 1e-9},
        {1, 4, 5.0, 5.0 + 2.220446049250313e-16, 5, 5 + 1e-9},
        {1, 4, 6.0, 2.0, 6, 6 + 1e-9},
    };
    for (const Case& c : cases) {
        const auto [lower, upper] = heatmapColourRange(c.zmin, c.zmax, c.userMin, c.userMax);
        EXPECT_DOUBLE_EQ(lower, c.lower) << c.zmin << " " << c.zmax;
        EXPECT_DOUBLE_EQ(upper, c.upper) << c.zmin << " " << c.zmax;
    }
}

TEST(HeatMapDrawingRules, DialogMaximumBelowTheMinimumBecomesTheMinimum) {
    EXPECT_EQ(storedColourMaximum(1, 3), 3);
    // 5 + 2.22e-16 is 5 in double precision.
    EXPECT_EQ(storedColourMaximum(5, 3), 5);
    EXPECT_EQ(storedColourMaximum(5, 5), 5);
}

TEST(HeatMapDrawingRules, NarrowExtentsGetFewTicks) {
    EXPECT_EQ(heatmapAxisTicks(1000, 1000.05, 2, 1), std::make_pair(2, 1));
    EXPECT_EQ(heatmapAxisTicks(1000, 1000.5, 2, 1), std::make_pair(8, 4));
    EXPECT_EQ(heatmapAxisTicks(0.01, 0.01 + 0.0000005, 4, 2), std::make_pair(4, 2));
    EXPECT_EQ(heatmapAxisTicks(0, 0.005, 4, 2), std::make_pair(8, 4));
    // Narrow against the coordinates' own size, whatever their unit: a map
    // of a few micrometres at the origin has short labels.
    EXPECT_EQ(heatmapAxisTicks(0, 3e-7, 2, 1), std::make_pair(8, 4));
    EXPECT_EQ(heatmapAxisTicks(1e-3, 1e-3 + 5e-9, 2, 1), std::make_pair(2, 1));
    EXPECT_EQ(heatmapAxisTicks(1e-3, 1e-3 + 5e-7, 4, 2), std::make_pair(8, 4));
    EXPECT_EQ(heatmapAxisTicks(0, 0, 4, 2), std::make_pair(4, 2));
}

TEST(HeatMapDrawingRules, KernelPerMode) {
    using M = HeatInterpolation;
    EXPECT_EQ(heatmapKernel(M::None, false), 0);
    EXPECT_EQ(heatmapKernel(M::Linear, false), 1);
    EXPECT_EQ(heatmapKernel(M::Quadratic, false), 2);
    EXPECT_EQ(heatmapKernel(M::Cubic, false), 3);
    EXPECT_EQ(heatmapKernel(M::IDW, false), 1);
    EXPECT_EQ(heatmapKernel(M::Upsampling, false), 0);
    EXPECT_EQ(heatmapKernel(M::DelaunayLinear, true), 6);
    EXPECT_EQ(heatmapKernel(M::DelaunayLinear, false), 0);
}

TEST(HeatMapDrawingRules, ViridisRunsFromPurpleToYellow) {
    const auto& stops = viridisStops();
    EXPECT_EQ(stops.front().position, 0.0);
    EXPECT_EQ(stops.front().red, 68);
    EXPECT_EQ(stops.back().position, 1.0);
    EXPECT_EQ(stops.back().green, 231);
    EXPECT_EQ(stops[4].position, 0.5);
    EXPECT_EQ(stops[4].green, 145);
}
