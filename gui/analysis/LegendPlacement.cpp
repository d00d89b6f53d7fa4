/*
 * Picks a legend position from the plotted pixels alone. legendRectAt turns a place into a
 * rectangle. coversData tests each finite mark and segment against that rectangle grown by the
 * clearance, using the circle's distance to the rectangle and Liang-Barsky clipping.
 * liesAmongMarks tests the grown rectangle against the box of all marks. chooseLegendPlace tries
 * the inside places in a fixed order and returns the first that fits the canvas and passes both
 * tests; failing that, it picks the strip that takes the smaller share of the canvas.
 */
#include "gui/analysis/LegendPlacement.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// Non-finite points are skipped by every test, so data drawn at NaN never blocks a place.
bool finitePoint(const PixelPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

PixelRect grown(const PixelRect& rect, double by) {
    return {rect.left - by, rect.top - by, rect.width + 2.0 * by, rect.height + 2.0 * by};
}

// Liang-Barsky: whether some part of the segment (or the point it shrinks to)
// lies in the rectangle.
bool segmentMeets(const PixelRect& rect, const PixelSegment& segment) {
    // The segment is from + s (to - from) for s in [0, 1]. enter and leave narrow that range side
    // by side.
    const double dx = segment.to.x - segment.from.x;
    const double dy = segment.to.y - segment.from.y;
    double enter = 0.0;
    double leave = 1.0;
    const double directions[4] = {-dx, dx, -dy, dy};
    const double distances[4] = {segment.from.x - rect.left, rect.right() - segment.from.x,
                                 segment.from.y - rect.top, rect.bottom() - segment.from.y};
    for (int side = 0; side < 4; ++side) {
        // A segment parallel to a side, or one shrunk to a point, meets nothing when it lies
        // beyond that side.
        if (directions[side] == 0.0) {
            if (distances[side] < 0.0) return false;
            continue;
        }
        // The parameter where the segment crosses the side's line. For the segment (-10,5)-(10,5)
        // against the rectangle x 0..4: enter 0.5, leave 0.7, so they meet.
        const double at = distances[side] / directions[side];
        if (directions[side] < 0.0) {
            enter = std::max(enter, at);
        } else {
            leave = std::min(leave, at);
        }
        if (enter > leave) return false;
    }
    return true;
}

bool markMeets(const PixelRect& rect, const PixelMark& mark) {
    // The rectangle's point nearest the centre. A centre inside the rectangle gives distance 0.
    const double nearestX = std::clamp(mark.centre.x, rect.left, rect.right());
    const double nearestY = std::clamp(mark.centre.y, rect.top, rect.bottom());
    return std::hypot(mark.centre.x - nearestX, mark.centre.y - nearestY) <= mark.radius;
}

// The order of trial: corners first, then edge middles.
constexpr LegendPlace kInsidePlaces[] = {LegendPlace::TopRight,    LegendPlace::TopLeft,    LegendPlace::Top,
                                         LegendPlace::BottomRight, LegendPlace::BottomLeft, LegendPlace::Bottom,
                                         LegendPlace::Right,       LegendPlace::Left};

}  // namespace

bool isStripPlace(LegendPlace place) { return place == LegendPlace::StripTop || place == LegendPlace::StripRight; }

PixelRect legendRectAt(LegendPlace place, const PixelRect& canvas, double legendWidth, double legendHeight,
                       double borderDistance) {
    // The default is the top right, which strip places also take. For a canvas at left 0, width
    // 400, a legend 100 wide and a border of 10, left is 290.
    double left = canvas.right() - borderDistance - legendWidth;
    double top = canvas.top + borderDistance;
    switch (place) {
        case LegendPlace::TopLeft:
        case LegendPlace::BottomLeft:
        case LegendPlace::Left: left = canvas.left + borderDistance; break;
        case LegendPlace::Top:
        // Centred across the canvas width.
        case LegendPlace::Bottom: left = canvas.left + (canvas.width - legendWidth) / 2.0; break;
        default: break;
    }
    switch (place) {
        case LegendPlace::BottomRight:
        case LegendPlace::BottomLeft:
        case LegendPlace::Bottom: top = canvas.bottom() - borderDistance - legendHeight; break;
        case LegendPlace::Right:
        case LegendPlace::Left: top = canvas.top + (canvas.height - legendHeight) / 2.0; break;
        default: break;
    }
    return {left, top, legendWidth, legendHeight};
}

bool coversData(const PixelRect& rect, const DrawnData& data) {
    const PixelRect guarded = grown(rect, kLegendClearance);
    for (const PixelMark& mark : data.marks) {
        if (finitePoint(mark.centre) && markMeets(guarded, mark)) return true;
    }
    for (const PixelSegment& segment : data.segments) {
        if (!finitePoint(segment.from) || !finitePoint(segment.to)) continue;
        if (segmentMeets(guarded, segment)) return true;
    }
    return false;
}

bool liesAmongMarks(const PixelRect& rect, const DrawnData& data) {
    // any seeds the box with the first finite mark.
    bool any = false;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    for (const PixelMark& mark : data.marks) {
        if (!finitePoint(mark.centre)) continue;
        const double markLeft = mark.centre.x - mark.radius;
        const double markTop = mark.centre.y - mark.radius;
        const double markRight = mark.centre.x + mark.radius;
        const double markBottom = mark.centre.y + mark.radius;
        left = any ? std::min(left, markLeft) : markLeft;
        top = any ? std::min(top, markTop) : markTop;
        right = any ? std::max(right, markRight) : markRight;
        bottom = any ? std::max(bottom, markBottom) : markBottom;
        any = true;
    }
    if (!any) return false;
    const PixelRect guarded = grown(rect, kLegendClearance);
    // The overlap test is inclusive, so a legend that only touches the marks' box still counts as
    // among them.
    return guarded.left <= right && left <= guarded.right() && guarded.top <= bottom && top <= guarded.bottom();
}

LegendPlace chooseLegendPlace(const PixelRect& canvas, double legendWidth, double legendHeight, double borderDistance,
                              const DrawnData& data) {
    for (LegendPlace place : kInsidePlaces) {
        const PixelRect rect = legendRectAt(place, canvas, legendWidth, legendHeight, borderDistance);
        // A legend larger than the canvas fits at no inside place and always ends in a strip.
        const bool fits = rect.left >= canvas.left && rect.top >= canvas.top && rect.right() <= canvas.right() &&
                          rect.bottom() <= canvas.bottom();
        if (fits && !coversData(rect, data) && !liesAmongMarks(rect, data)) return place;
    }
    // The floor of 1 keeps zero-sized canvases from dividing by zero. Example: a 600 x 400 canvas,
    // a 200 x 40 legend and a border of 5 give 50/400 = 0.125 against 210/600 = 0.35, so StripTop;
    // ties also go to StripTop.
    const double heightShare = stripExtent(LegendPlace::StripTop, legendWidth, legendHeight, borderDistance) /
                               std::max(canvas.height, 1.0);
    const double widthShare = stripExtent(LegendPlace::StripRight, legendWidth, legendHeight, borderDistance) /
                              std::max(canvas.width, 1.0);
    return heightShare <= widthShare ? LegendPlace::StripTop : LegendPlace::StripRight;
}

double stripExtent(LegendPlace place, double legendWidth, double legendHeight, double borderDistance) {
    if (place == LegendPlace::StripTop) return legendHeight + 2.0 * borderDistance;
    if (place == LegendPlace::StripRight) return legendWidth + 2.0 * borderDistance;
    return 0.0;
}

}  // namespace dorvane
