/*
 * Checks the pure axis rules used by the plot widget, each in a table of cases whose text is
 * streamed into the failure. One group makes a range drawable: finite, not empty or inverted,
 * above a lower limit and positive on a log axis. Another zooms about a point, by wheel or pinch,
 * and clamps a zoom to the data bounds. The rest decide whether the shown range is still the
 * bounds, test whether bounds are usable, and choose how many major ticks keep their labels apart.
 */
#include "gui/analysis/PlotAxisRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvane;

namespace {

// Inputs that are not finite, which the rules turn into default ranges.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SafeRangeCase {
    const char* what;
    double lower;
    double upper;
    AxisLimits limits;
    double expectedLower;
    double expectedUpper;
};

// A log axis needs a positive floor, which stands in for any lower end at or below zero.
AxisLimits logAxis(double floor) {
    AxisLimits limits;
    limits.log = true;
    limits.logFloor = floor;
    return limits;
}

// An axis whose range may not start below minimum.
AxisLimits minimumAt(double minimum) {
    AxisLimits limits;
    limits.hasMinimum = true;
    limits.minimum = minimum;
    return limits;
}

}  // namespace

TEST(PlotAxisRules, SafeRangeTable) {
    // The rules the table shows: any non-finite end gives [0, 1], or [floor, 1] on a log axis. A
    // log lower end at or below zero becomes the floor. An inverted or collapsed range gets an
    // upper of lower + 1. A range below the minimum starts at it, and its upper comes from
    // upperAboveMinimum.
    const SafeRangeCase cases[] = {
        {"plain range unchanged", 2, 5, {}, 2, 5},
        {"NaN on a linear axis becomes [0,1]", kNaN, 5, {}, 0, 1},
        {"infinity on a linear axis becomes [0,1]", 0, kInf, {}, 0, 1},
        {"NaN on a log axis becomes [floor,1]", kNaN, kNaN, logAxis(1e-10), 1e-10, 1},
        {"negative lower on a log axis goes to the floor", -5, 100, logAxis(0.1), 0.1, 100},
        {"zero lower on a log axis goes to the floor", 0, 100, logAxis(0.5), 0.5, 100},
        {"all-negative log range is floor..10 floor", -5, -1, logAxis(0.1), 0.1, 1.0},
        {"lower limit raises the lower end", -3, 10, minimumAt(0), 0, 10},
        {"range below the lower limit is lifted above it", -3, -1, minimumAt(0), 0, 1e-6},
        {"a micrometre range below the lower limit", -3e-6, -1e-6, minimumAt(0), 0, 1e-12},
        {"a narrow range above a lower limit is kept", 1e-6, 1e-6 + 1e-14, minimumAt(0), 1e-6, 1e-6 + 1e-14},
        {"inverted range gets one unit", 5, 2, {}, 5, 6},
        {"collapsed range gets one unit", 3, 3, {}, 3, 4},
    };
    for (const SafeRangeCase& c : cases) {
        const AxisRange range = safeAxisRange(c.lower, c.upper, c.limits);
        EXPECT_DOUBLE_EQ(range.first, c.expectedLower) << c.what;
        EXPECT_DOUBLE_EQ(range.second, c.expectedUpper) << c.what;
    }
}

TEST(PlotAxisRules, LogRangeIsNeverEmptyOrNonPositive) {
    // The all-negative log case: floor 0.1 with an upper of -1 must give
    // [0.1, 1] (lower >= upper -> upper = 10 x lower).
    const AxisRange range = safeAxisRange(-5, -1, logAxis(0.1));
    EXPECT_GT(range.first, 0.0);
    EXPECT_GT(range.second, range.first);
}

TEST(PlotAxisRules, SwitchingToLogKeepsPositivePartOfTheRange) {
    // logSwitchRange keeps the positive part of the range. A non-finite end gives [floor, 1]. A
    // range with no room above its lower end gets an upper of ten times the lower, so [2, 2]
    // becomes [2, 20].
    EXPECT_EQ(logSwitchRange(-5, 100, 0.1), AxisRange(0.1, 100));
    EXPECT_EQ(logSwitchRange(-5, -1, 0.1), AxisRange(0.1, 1));
    EXPECT_EQ(logSwitchRange(kNaN, 10, 0.1), AxisRange(0.1, 1));
    EXPECT_EQ(logSwitchRange(2, 2, 0.1), AxisRange(2, 20));
}

TEST(PlotAxisRules, WheelNotchZoomsByOnePointZeroEightAboutTheCursor) {
    // Each 120 units of wheel delta multiply the factor by 1.08, and a negative delta divides by
    // it.
    EXPECT_DOUBLE_EQ(wheelZoomFactor(120), 1.08);
    EXPECT_DOUBLE_EQ(wheelZoomFactor(240), 1.08 * 1.08);
    EXPECT_DOUBLE_EQ(wheelZoomFactor(-120), 1.0 / 1.08);

    // Each end's distance from the centre is divided by the factor: 40 - 40/1.08 is about 2.96 and
    // 40 + 60/1.08 is about 95.56, so the point under the cursor stays put.
    const AxisRange range = zoomAbout(40, 0, 100, 1.08);
    EXPECT_DOUBLE_EQ(range.first, 40 - 40 / 1.08);
    EXPECT_DOUBLE_EQ(range.second, 40 + 60 / 1.08);
    EXPECT_NEAR((range.second - range.first) * 1.08, 100.0, 1e-9);
}

TEST(PlotAxisRules, ZoomingOutStopsAtTheDataBounds) {
    // A factor of 0.5 about 50 widens [0, 100] to [-50, 150]. Clamping cuts it back to the bounds,
    // and passing false leaves it unclamped.
    const AxisRange zoomedOut = zoomAbout(50, 0, 100, 0.5);
    EXPECT_EQ(clampToDataBounds(zoomedOut.first, zoomedOut.second, true, 0, 100), AxisRange(0, 100));
    EXPECT_EQ(clampToDataBounds(-50, 150, false, 0, 100), AxisRange(-50, 150));

    // A factor of 0.25 makes the width 400 about the middle, which is [-150, 250], and clamping
    // cuts that to [10, 90].
    const AxisRange pinched = pinchRange(0, 100, 0.25);
    EXPECT_EQ(clampToDataBounds(pinched.first, pinched.second, true, 10, 90), AxisRange(10, 90));
}

// What counts as collapsed, and how wide it becomes, is a share of the
// bounds' width: a map of micrometres is zoomed as the same map in metres.
TEST(PlotAxisRules, CollapsedZoomBecomesTheMiddleOfTheBounds) {
    struct Case {
        const char* what;
        double lower, upper, boundLower, boundUpper;
        double expectedLower, expectedUpper;
    };
    // A range wholly outside the bounds becomes the middle of the bounds, widened either way by a
    // millionth of their width: bounds of 0 to 100 give 50 ± 1e-4. A range inside the bounds as
    // narrow as a millionth of them is kept.
    const Case cases[] = {
        {"a range beyond bounds of a metre", 2, 3, 0, 1, 0.5 - 1e-6, 0.5 + 1e-6},
        {"a range beyond bounds of 100", 200, 300, 0, 100, 50 - 1e-4, 50 + 1e-4},
        {"a range beyond a map of 0.3 um", 4e-7, 5e-7, 0, 3e-7, 1.5e-7 - 3e-13, 1.5e-7 + 3e-13},
        {"a zoom to a millionth of a map of 0.3 um", 1e-7, 1e-7 + 3e-13, 0, 3e-7, 1e-7, 1e-7 + 3e-13},
        {"a zoom to a millionth of a map of 300 m", 100, 100 + 3e-4, 0, 300, 100, 100 + 3e-4},
    };
    for (const Case& c : cases) {
        const AxisRange range = clampToDataBounds(c.lower, c.upper, true, c.boundLower, c.boundUpper);
        EXPECT_DOUBLE_EQ(range.first, c.expectedLower) << c.what;
        EXPECT_DOUBLE_EQ(range.second, c.expectedUpper) << c.what;
    }
}

TEST(PlotAxisRules, PinchKeepsTheMiddle) {
    EXPECT_EQ(pinchRange(0, 100, 2.0), AxisRange(25, 75));
}

TEST(PlotAxisRules, BoundsRangeIsShownUntilTheUserZooms) {
    struct Case {
        const char* what;
        double shownLower;
        double shownUpper;
        double lower;
        double upper;
        AxisLimits limits;
        bool shown;
    };
    // The shown range is compared with the bounds after the axis limits have made them drawable,
    // so a log floor or a minimum still counts as showing the bounds. An error of 1e-12 counts as
    // the bounds, but a millionth of the width does not.
    const Case cases[] = {
        {"the bounds as set", 0, 2264, 0, 2264, {}, true},
        {"ends off by rounding of the stored rectangle", 0.1, 3000 + 1e-12, 0.1, 3000, logAxis(0.1), true},
        {"the bounds as the log floor shows them", 0.1, 100, -5, 100, logAxis(0.1), true},
        {"the bounds as the lower limit shows them", 0, 10, -3, 10, minimumAt(0), true},
        {"one wheel notch in", 0, 2264 / 1.08, 0, 2264, {}, false},
        {"a zoom away from the lower end", 5, 2264, 0, 2264, {}, false},
        {"a range wider than the bounds", 0, 3046, 0, 2264, {}, false},
        {"a narrow range off by a millionth of its width", 0, 1.000001, 0, 1, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showsBoundsRange(c.shownLower, c.shownUpper, c.lower, c.upper, c.limits), c.shown) << c.what;
    }
}

TEST(PlotAxisRules, UsableDataBounds) {
    // Only finite values with positive third and fourth arguments give usable bounds.
    EXPECT_TRUE(usableDataBounds(0, 0, 1, 1));
    EXPECT_FALSE(usableDataBounds(0, 0, 0, 1));
    EXPECT_FALSE(usableDataBounds(kNaN, 0, 1, 1));
    EXPECT_FALSE(usableDataBounds(0, 0, 1, -1));
    EXPECT_FALSE(usableDataBounds(0, 0, kInf, 1));
}

TEST(PlotAxisRules, UpperAboveMinimum) {
    // An upper above the minimum is kept, however close it is (see 1e-6 + 1e-14). Otherwise it
    // becomes minimum plus a millionth of the larger end: for 5e3 against 1e4 that is 1e4 + 1e-2.
    EXPECT_DOUBLE_EQ(upperAboveMinimum(10, 0), 10);
    EXPECT_DOUBLE_EQ(upperAboveMinimum(-1, 0), 1e-6);
    // A millionth of the size of the ends, whatever their unit.
    EXPECT_DOUBLE_EQ(upperAboveMinimum(-1e-6, 0), 1e-12);
    EXPECT_DOUBLE_EQ(upperAboveMinimum(2e-12, 1e-6), 1e-6 + 1e-12);
    EXPECT_DOUBLE_EQ(upperAboveMinimum(1e-6 + 1e-14, 1e-6), 1e-6 + 1e-14);
    EXPECT_DOUBLE_EQ(upperAboveMinimum(5e3, 1e4), 1e4 + 1e-2);
}

TEST(PlotAxisRules, TickLabelsStandApartByTheGap) {
    struct Case {
        const char* what;
        std::vector<TickLabelSpan> labels;
        bool apart;
    };
    // Each span is a centre and a width, and neighbours are compared after sorting by centre.
    // Centres 0 and 35 with widths 30 leave 35 - 15 - 15 = 5, which is enough; 34 leaves 4. A
    // width of 50 beside a width of 10 with centres 35 apart leaves 35 - 25 - 5 = 5.
    const Case cases[] = {
        {"no label", {}, true},
        {"one label", {{10, 40}}, true},
        {"a gap of 5 between 30 pixels wide labels 35 apart", {{0, 30}, {35, 30}, {70, 30}}, true},
        {"a gap of 4", {{0, 30}, {34, 30}}, false},
        {"touching", {{0, 30}, {30, 30}}, false},
        {"overlapping labels given in any order", {{70, 30}, {0, 30}, {36, 40}}, false},
        {"wide and narrow neighbours", {{0, 50}, {35, 10}}, true},
        {"vertical labels from the top down", {{100, 16}, {79, 16}, {58, 16}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(tickLabelsApart(c.labels, 5.0), c.apart) << c.what;
}

namespace {

// Labels of one width along an axis of the given length, a tick every
// 1/count of it: as a scale engine lays them out with count major steps.
std::vector<TickLabelSpan> evenLabels(int count, double length, double width) {
    // There are count + 1 labels, from 0 to length inclusive.
    std::vector<TickLabelSpan> labels;
    for (int tick = 0; tick <= count; ++tick) labels.push_back({length * tick / count, width});
    return labels;
}

}  // namespace

TEST(PlotAxisRules, MostMajorTicksWhoseLabelsStandApart) {
    std::vector<int> asked;
    // Records each count it is asked for, so the test can check that the search steps down by one
    // from the most asked for.
    const auto labelsFor = [&asked](int count) {
        asked.push_back(count);
        return evenLabels(count, 120.0, 36.0);
    };
    // 120 / n >= 36 + 6 holds up to n = 2.
    EXPECT_EQ(mostMajorTicksApart(8, labelsFor, 6.0), 2);
    // 120 / 3 = 40 is under 42, and 120 / 2 = 60 is not, so the search stops at 2.
    EXPECT_EQ(asked, (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));
    // Room for all that were asked for.
    EXPECT_EQ(mostMajorTicksApart(3, [](int count) { return evenLabels(count, 600.0, 36.0); }, 6.0), 3);
    // Labels that never stand apart leave one major tick.
    EXPECT_EQ(mostMajorTicksApart(8, [](int count) { return evenLabels(count, 20.0, 36.0); }, 6.0), 1);
    // A request for one tick returns one without a lower count to try.
    EXPECT_EQ(mostMajorTicksApart(1, labelsFor, 6.0), 1);
}
