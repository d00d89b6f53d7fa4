/*
 * Tests the geometry helpers behind the plot views: picking the point nearest a click, sizing the
 * bounds of a point map and choosing an axis range. They also cover turning spectrum counts into
 * curve coordinates, with log-axis flooring and thinning of long spectra, and checking values for
 * finiteness. Every helper takes plain vectors and numbers, so the expected values can be worked
 * out by hand from the inputs.
 */
#include "gui/analysis/ViewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

using namespace dorvane;

TEST(ViewGeometry, NearestPointTakesTheFirstOfEqualDistances) {
    const std::vector<PlotPoint> points{{0, 0}, {2, 0}, {1, 5}};
    // The click at (1, 0) is 1 away from both point 0 and point 1, and the first one wins. At
    // (1.1, 0) point 1 is 0.9 away against 1.1, and at (1, 4) point 2 is 1 away against √17.
    EXPECT_EQ(nearestPointIndex(points, 1, 0), std::optional<std::size_t>(0));
    EXPECT_EQ(nearestPointIndex(points, 1.1, 0), std::optional<std::size_t>(1));
    EXPECT_EQ(nearestPointIndex(points, 1, 4), std::optional<std::size_t>(2));
    EXPECT_FALSE(nearestPointIndex({}, 0, 0));
    const std::vector<PlotPoint> samePlace{{3, 3}, {3, 3}};
    // Identical points tie at every click, so the lower index is returned.
    EXPECT_EQ(nearestPointIndex(samePlace, 0, 0), std::optional<std::size_t>(0));
}

// A point without a finite position lies nowhere: a click near the others
// picks the nearest of them, wherever the point that lies nowhere is listed.
TEST(ViewGeometry, NearestPointSkipsPointsThatLieNowhere) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<PlotPoint> points;
        double x;
        double y;
        std::optional<std::size_t> nearest;
    };
    // In each case the click sits on or nearest to the finite point at index 2, wherever the
    // non-finite entry is listed. A point with only one non-finite coordinate is skipped as well.
    // With no finite point at all, the result is empty, as for an empty list.
    const Case cases[] = {
        {"NaN in X and Y before the others", {{nan, nan}, {0, 0}, {0.0005, 0.0005}}, 0.0005, 0.0005, 2},
        {"NaN in X only", {{nan, 0.0005}, {0, 0}, {0.0005, 0.0005}}, 0.0005, 0.0005, 2},
        {"NaN in Y only", {{0.0005, nan}, {0, 0}, {0.0005, 0.0005}}, 0.0005, 0.0005, 2},
        {"inf in X", {{inf, 0}, {0, 0}, {0.0005, 0}}, 0.0005, 0, 2},
        {"-inf in X", {{-inf, 0}, {0.0005, 0}, {0, 0}}, 0, 0, 2},
        {"inf in Y", {{0, inf}, {0, 0}, {0, 0.0005}}, 0, 0.0005, 2},
        {"-inf in Y", {{0, -inf}, {0, 0.0005}, {0, 0}}, 0, 0, 2},
        {"between finite points", {{0, 0}, {nan, nan}, {0.0005, 0}}, 0.0004, 0, 2},
        {"a click far off still picks a finite point", {{inf, inf}, {0, 0}}, 1e6, 1e6, 1},
        {"no point lies anywhere", {{nan, nan}, {inf, 0}, {0, -inf}}, 0, 0, std::nullopt},
        {"an empty list", {}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nearestPointIndex(c.points, c.x, c.y), c.nearest);
    }
}

TEST(ViewGeometry, PointMapBoundsHaveFivePercentRoom) {
    // With x in [0, 10] and y in [10, 30], 5 % of the spans 10 and 20 is 0.5 and 1. That gives
    // left -0.5, top 9, width 11 and height 22, so top is the smallest y.
    const auto bounds = pointMapBounds({{0, 10}, {10, 30}});
    ASSERT_TRUE(bounds);
    EXPECT_DOUBLE_EQ(bounds->left, -0.5);
    EXPECT_DOUBLE_EQ(bounds->top, 9.0);
    EXPECT_DOUBLE_EQ(bounds->width, 11.0);
    EXPECT_DOUBLE_EQ(bounds->height, 22.0);
    EXPECT_FALSE(pointMapBounds({}));
}

// Points that share a value on an axis lie in the middle of a span that
// tells their coordinates apart, not at the edge of a range of 1 (which at
// positions of a few mm reads as 0).
TEST(ViewGeometry, PointMapBoundsGiveASharedValueASpanAroundIt) {
    struct Case {
        const char* what;
        std::vector<PlotPoint> points;
        DataRect spanned;  // before the 5 % room
    };
    // Spans are {left, top, width, height}. For the row at y = 0.003 the y extent borrows the
    // row's 0.005 length, centred on 0.003, giving top 0.0005. In the short row, x keeps its own
    // 0.0001 extent, while the shared y takes 0.001 centred on 0.003, giving top 0.0025.
    const Case cases[] = {
        {"one row at 3 mm takes the row's length", {{0, 0.003}, {0.005, 0.003}}, {0, 0.0005, 0.005, 0.005}},
        {"one column takes the column's height", {{0.002, 0}, {0.002, 0.004}}, {0, 0, 0.004, 0.004}},
        {"one point at a few mm takes the millimetre", {{0.002, 0.003}}, {0.0015, 0.0025, 0.001, 0.001}},
        {"points at one position alike", {{0.002, 0.003}, {0.002, 0.003}}, {0.0015, 0.0025, 0.001, 0.001}},
        {"a point of a grid takes a unit", {{4, 4}}, {3.5, 3.5, 1, 1}},
        {"the origin takes a unit", {{0, 0}}, {-0.5, -0.5, 1, 1}},
        {"a short row takes at least the decade of its coordinates", {{0.001, 0.003}, {0.0011, 0.003}},
         {0.001, 0.0025, 0.0001, 0.001}},
        {"a point that lies nowhere is left out", {{std::nan(""), std::nan("")}, {0.002, 0.003}},
         {0.0015, 0.0025, 0.001, 0.001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bounds = pointMapBounds(c.points);
        ASSERT_TRUE(bounds);
        // The room adds 5 % of each span on both sides: the size grows by 1.1 and the origin moves
        // back by 0.05 of the span.
        EXPECT_NEAR(bounds->width, 1.1 * c.spanned.width, 1e-12);
        EXPECT_NEAR(bounds->height, 1.1 * c.spanned.height, 1e-12);
        EXPECT_NEAR(bounds->left, c.spanned.left - 0.05 * c.spanned.width, 1e-12);
        EXPECT_NEAR(bounds->top, c.spanned.top - 0.05 * c.spanned.height, 1e-12);
        // Every finite point must lie strictly inside the bounds, never on an edge. Points are
        // skipped by their x coordinate only.
        for (const PlotPoint& point : c.points) {
            if (!std::isfinite(point.x)) continue;
            EXPECT_GT(point.x, bounds->left);
            EXPECT_LT(point.x, bounds->left + bounds->width);
            EXPECT_GT(point.y, bounds->top);
            EXPECT_LT(point.y, bounds->top + bounds->height);
        }
    }
    // A list with no finite point has no bounds, the same as an empty list.
    EXPECT_FALSE(pointMapBounds({{std::nan(""), 1.0}}));
}

TEST(ViewGeometry, ViewAxisRange) {
    // A linear axis starts at 0 and a log axis at the given floor. A maximum of 0 on a linear
    // axis, or of 0.5 or -1 on a log axis, gives 1 as the top.
    EXPECT_EQ(viewAxisRange(500, false, 0.1), std::make_pair(0.0, 500.0));
    EXPECT_EQ(viewAxisRange(0, false, 0.1), std::make_pair(0.0, 1.0));
    EXPECT_EQ(viewAxisRange(500, true, 0.1), std::make_pair(0.1, 500.0));
    EXPECT_EQ(viewAxisRange(0.5, true, 0.1), std::make_pair(0.1, 1.0));
    EXPECT_EQ(viewAxisRange(-1, true, 1e-10), std::make_pair(1e-10, 1.0));
}

TEST(ViewGeometry, LogAxesMoveNonPositiveAndNonFiniteValuesToTheFloor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x;
    std::vector<double> y;
    // x is the channel index. On log axes channel 0 is moved to the floor, and so are the counts
    // 0, NaN and -2.
    spectrumCurvePoints({0, 5, nan, -2}, true, true, 0.1, x, y);
    EXPECT_EQ(x, (std::vector<double>{0.1, 1, 2, 3}));
    EXPECT_EQ(y, (std::vector<double>{0.1, 5, 0.1, 0.1}));

    spectrumCurvePoints({0, 5}, false, false, 0.1, x, y);
    EXPECT_EQ(x, (std::vector<double>{0, 1}));
    EXPECT_EQ(y, (std::vector<double>{0, 5}));

    // On a linear axis an infinite value passes through, while on a log axis it is replaced by the
    // floor.
    EXPECT_TRUE(std::isinf(logSafe(std::numeric_limits<double>::infinity(), false, 0.1)));
    EXPECT_DOUBLE_EQ(logSafe(std::numeric_limits<double>::infinity(), true, 0.1), 0.1);
}

// A spectrum of more channels than a curve takes is drawn by its envelope:
// fewer points, in channel order, every peak and dip kept.
TEST(ViewGeometry, SpectrumOfManyChannelsIsDrawnByItsEnvelope) {
    // The peak and the dip are single channels in an otherwise flat spectrum. Thinning must still
    // keep each of them as a point at its own channel.
    const std::size_t channels = 3 * kMaxSpectrumCurvePoints + 7;
    std::vector<double> counts(channels, 10.0);
    counts[123457] = 1000.0;
    counts[600001] = 0.0;
    std::vector<double> x;
    std::vector<double> y;
    spectrumCurvePoints(counts, false, false, 0.1, x, y);
    ASSERT_EQ(x.size(), y.size());
    EXPECT_LE(x.size(), kMaxSpectrumCurvePoints);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    // On sorted x, equal neighbours can only mean the same channel was emitted twice.
    EXPECT_EQ(std::adjacent_find(x.begin(), x.end()), x.end()) << "a channel drawn twice";
    const auto peak = std::max_element(y.begin(), y.end());
    EXPECT_EQ(*peak, 1000.0);
    EXPECT_EQ(x[static_cast<std::size_t>(peak - y.begin())], 123457.0);
    const auto dip = std::min_element(y.begin(), y.end());
    EXPECT_EQ(*dip, 0.0);
    EXPECT_EQ(x[static_cast<std::size_t>(dip - y.begin())], 600001.0);

    // On a log axis the dip sits at the floor, as every zero count does.
    spectrumCurvePoints(counts, true, true, 0.1, x, y);
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), 0.1);
    // On a log x axis channel 0 is drawn at the floor, so the first x is 0.1, not 0.
    EXPECT_EQ(x.front(), 0.1);

    // A flat run gives one point: its first channel.
    spectrumCurvePoints(std::vector<double>(channels, 3.0), false, false, 0.1, x, y);
    // With every count equal, the thinned curve has exactly half the bound's number of points,
    // starting at channel 0.
    EXPECT_EQ(x.size(), kMaxSpectrumCurvePoints / 2);
    EXPECT_EQ(x.front(), 0.0);

    // Up to the bound every channel is drawn.
    spectrumCurvePoints(std::vector<double>(kMaxSpectrumCurvePoints, 3.0), false, false, 0.1, x, y);
    // A spectrum exactly at the bound is not thinned: x runs from 0 to the bound minus one.
    EXPECT_EQ(x.size(), kMaxSpectrumCurvePoints);
    EXPECT_EQ(x.back(), static_cast<double>(kMaxSpectrumCurvePoints - 1));
}

TEST(ViewGeometry, AllFinite) {
    // An empty vector counts as all finite.
    EXPECT_TRUE(allFinite({1, 2}));
    EXPECT_TRUE(allFinite({}));
    EXPECT_FALSE(allFinite({1, std::numeric_limits<double>::quiet_NaN()}));
}
