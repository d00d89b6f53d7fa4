/*
 * Range arithmetic for plot axes: cleaning up a requested range, keeping zooms inside data bounds,
 * switching to log scale, zoom and pinch maths, and choosing how many major ticks fit. Each
 * function takes and returns plain doubles, so the widget reads its current scale bounds, passes
 * them in and writes the result back. safeAxisRange is the usual last step. showsBoundsRange
 * reruns it to compare a shown range with what the axis was given, and upperAboveMinimum reuses
 * its widening.
 */
#include "gui/analysis/PlotAxisRules.h"

#include "gui/analysis/RelativeTolerance.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// Shares of a range's size: a range narrower than the first has collapsed
// and is widened to the second. A map of micrometres is zoomed as the same
// map in metres: absolute widths snapped a zoom into it out to micrometres.
constexpr double kCollapsedShare = 1e-12;
constexpr double kWidenedShare = 1e-6;

// The upper end of a range that starts at `lower` and has not collapsed,
// measured against the size of its ends.
double upperAboveLower(double lower, double upper) {
    // The size is the larger magnitude of the two ends, not their difference, so a collapsed range
    // such as [5, 5] still has a size to scale the tolerances by.
    const double size = std::max(std::abs(lower), std::abs(upper));
    // A range that is inverted, or barely wider than the collapse tolerance, gets its upper end
    // moved just above lower; a wider range keeps its upper end.
    if (upper < lower + toleranceAt(size, kCollapsedShare)) return lower + toleranceAt(size, kWidenedShare);
    return upper;
}

}  // namespace

AxisRange safeAxisRange(double lower, double upper, const AxisLimits& limits) {
    // The 0.1 on a linear axis is never read: the floor is used only under limits.log.
    const double floor = limits.log ? limits.logFloor : 0.1;
    // One non-finite end discards both, since a single finite end gives no width to keep.
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        lower = limits.log ? floor : 0.0;
        upper = 1.0;
    }
    if (limits.hasMinimum) {
        lower = std::max(limits.minimum, lower);
        // Raising lower to the minimum may leave upper at or below it, e.g. minimum 10 with [2, 8]
        // gives lower 10 and an upper end just above 10.
        upper = upperAboveLower(lower, upper);
    }
    if (limits.log) {
        // e.g. a log axis given [0, 0] with floor 0.1: lower becomes 0.1, which is above 0, so
        // upper becomes 1.
        if (lower <= 0.0) lower = floor;
        if (lower >= upper) upper = lower * 10.0;
    }
    // The last guard for any axis: linear [3, 3] becomes [3, 4].
    if (lower >= upper) upper = lower + 1.0;
    return {lower, upper};
}

AxisRange clampToDataBounds(double lower, double upper, bool hasBounds, double boundLower, double boundUpper) {
    if (!hasBounds) return {lower, upper};
    // A zoom wholly outside the bounds leaves upper below lower here, e.g. bounds [0, 10] and zoom
    // [12, 15] give [12, 10], which the width test below catches.
    lower = std::max(lower, boundLower);
    upper = std::min(upper, boundUpper);
    const double width = boundUpper - boundLower;
    if (upper - lower < toleranceAt(width, kCollapsedShare)) {
        const double middle = (boundLower + boundUpper) / 2.0;
        const double half = toleranceAt(width, kWidenedShare);
        return {middle - half, middle + half};
    }
    return {lower, upper};
}

AxisRange logSwitchRange(double lower, double upper, double floor) {
    // A range with no positive part cannot be kept on a log axis, so it restarts at [floor, 1].
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= 0.0) {
        lower = floor;
        upper = 1.0;
    }
    if (lower <= 0.0) lower = floor;
    // e.g. [-5, 0.05] with floor 0.1: lower becomes 0.1, which is above 0.05, so upper becomes 1.
    if (lower >= upper) upper = lower * 10.0;
    return {lower, upper};
}

AxisRange zoomAbout(double at, double lower, double upper, double factor) {
    // Each end keeps its side of at and divides its distance from it by factor, so the point under
    // the cursor stays put: at 5 in [0, 10], factor 2 gives [2.5, 7.5] and factor 0.5 gives [-5,
    // 15].
    return {at - (at - lower) / factor, at + (upper - at) / factor};
}

AxisRange pinchRange(double lower, double upper, double factor) {
    const double centre = (lower + upper) / 2.0;
    const double halfWidth = (upper - lower) / factor / 2.0;
    return {centre - halfWidth, centre + halfWidth};
}

double wheelZoomFactor(int angleDeltaY) {
    // A turn of 120 gives 1.08, and a negative delta gives the reciprocal, e.g. -240 gives about
    // 0.857; a delta of 0 gives 1.
    return std::pow(1.08, static_cast<double>(angleDeltaY) / 120.0);
}

double upperAboveMinimum(double upper, double minimum) { return upperAboveLower(minimum, upper); }

bool showsBoundsRange(double shownLower, double shownUpper, double lower, double upper, const AxisLimits& limits) {
    const AxisRange expected = safeAxisRange(lower, upper, limits);
    const double tolerance = 1e-9 * (expected.second - expected.first);
    return std::abs(shownLower - expected.first) <= tolerance && std::abs(shownUpper - expected.second) <= tolerance;
}

bool usableDataBounds(double left, double top, double width, double height) {
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height) &&
           width > 0.0 && height > 0.0;
}

bool tickLabelsApart(std::vector<TickLabelSpan> labels, double gap) {
    // The labels arrive by value, so this sort leaves the caller's vector as it was.
    std::sort(labels.begin(), labels.end(),
              [](const TickLabelSpan& a, const TickLabelSpan& b) { return a.centre < b.centre; });
    for (std::size_t i = 1; i < labels.size(); ++i) {
        const double room = labels[i].centre - labels[i - 1].centre;
        // Widths 40 and 60 at gap 4 need centres at least 54 px apart.
        if (room < (labels[i].extent + labels[i - 1].extent) / 2.0 + gap) return false;
    }
    return true;
}

int mostMajorTicksApart(int most, const std::function<std::vector<TickLabelSpan>(int)>& labelsFor, double gap) {
    // Counts are tried downward, so the first that fits is the largest; with most at 1 or below
    // nothing is tested.
    for (int count = most; count > 1; --count) {
        if (tickLabelsApart(labelsFor(count), gap)) return count;
    }
    return 1;
}

}  // namespace dorvane
