#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace dorvane {

// The range rules every plot axis obeys, kept apart from the widget so that
// they can be checked without a window. A range is (lower, upper).
using AxisRange = std::pair<double, double>;

// What limits one axis: its log state with the floor a log axis falls back
// to, and an optional lower limit the user may not zoom below.
struct AxisLimits {
    bool log = false;
    double logFloor = 0.1;
    bool hasMinimum = false;
    double minimum = 0.0;
};

// The range an axis is given: non-finite ends become [0, 1] (or [floor, 1] on
// a log axis), the lower limit is honoured (a range it leaves narrower than
// 1e-12 of the size of its ends gets 1e-6 of that size), a log axis never
// starts at or below 0, and the range never collapses or inverts.
AxisRange safeAxisRange(double lower, double upper, const AxisLimits& limits);

// Keeps a zoomed range inside the data bounds; a range that collapses below
// 1e-12 of the bounds' width becomes the middle of the bounds +- 1e-6 of
// their width. Without bounds the range is unchanged.
AxisRange clampToDataBounds(double lower, double upper, bool hasBounds, double boundLower, double boundUpper);

// The range a linear axis shows once switched to log scale.
AxisRange logSwitchRange(double lower, double upper, double floor);

// The range after zooming by factor about the point at; factor > 1 zooms in.
AxisRange zoomAbout(double at, double lower, double upper, double factor);

// A pinch keeps the range's middle and divides its width by factor.
AxisRange pinchRange(double lower, double upper, double factor);

// Zoom factor of a wheel turn: 1.08 per notch (120 eighths of a degree),
// above 1 when the wheel turns away from the user.
double wheelZoomFactor(int angleDeltaY);

// The upper end that keeps (minimum, upper) a real range once the lower end is
// raised to minimum, as safeAxisRange keeps it.
double upperAboveMinimum(double upper, double minimum);

// Whether an axis that shows [shownLower, shownUpper] still shows the bounds
// [lower, upper] as they were put on it (through safeAxisRange): the user has
// not zoomed away from them. Ends within a billionth of the range's width
// count as equal, since the zoomer stores the range as a rectangle.
bool showsBoundsRange(double shownLower, double shownUpper, double lower, double upper, const AxisLimits& limits);

// Data bounds are usable when all four edges are finite and both extents are
// positive.
bool usableDataBounds(double left, double top, double width, double height);

// One tick label along its axis, in pixels: where its middle lies and how
// far it reaches along the axis (its width on a horizontal axis, its height
// on a vertical one).
struct TickLabelSpan {
    double centre = 0.0;
    double extent = 0.0;
};

// Whether every two neighbouring labels, in any order given, leave at least
// gap pixels between them.
bool tickLabelsApart(std::vector<TickLabelSpan> labels, double gap);

// The most major ticks, at most `most` and at least 1, whose labels stand
// apart: labelsFor(n) gives the labels an axis shows with at most n major
// ticks. With no count whose labels stand apart, 1.
int mostMajorTicksApart(int most, const std::function<std::vector<TickLabelSpan>(int)>& labelsFor, double gap);

}  // namespace dorvane
