#pragma once

#include <vector>

namespace dorvane {

// Where a legend goes so that it hides no data, decided on what the plot
// draws in canvas pixels, apart from the widgets so that it can be checked
// without a window.

struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};

struct PixelRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// A line the plot draws from one point to the next.
struct PixelSegment {
    PixelPoint from;
    PixelPoint to;
};

// A symbol the plot draws, as the circle that holds it.
struct PixelMark {
    PixelPoint centre;
    double radius = 0.0;
};

struct DrawnData {
    std::vector<PixelSegment> segments;
    std::vector<PixelMark> marks;
};

// Inside the canvas at one of its corners or edge middles, or in a strip that
// the canvas keeps free of data above or right of the plotted range.
enum class LegendPlace { TopRight, TopLeft, Top, BottomRight, BottomLeft, Bottom, Right, Left, StripTop, StripRight };

// How far a legend keeps from drawn data, in pixels, so that line widths and
// antialiasing do not reach under it.
constexpr double kLegendClearance = 3.0;

// The rectangle a legend of the given size takes at an inside place, its
// border distance away from the canvas edges. A strip place counts as the top
// right corner of the canvas.
PixelRect legendRectAt(LegendPlace place, const PixelRect& canvas, double legendWidth, double legendHeight,
                       double borderDistance);

// Whether any drawn line or symbol comes within kLegendClearance of the rectangle.
bool coversData(const PixelRect& rect, const DrawnData& data);

// Whether the rectangle reaches into the box that the drawn symbols span,
// kLegendClearance around: a legend there sits among the points of a map and
// reads as a part of it, even where it hides none of them.
bool liesAmongMarks(const PixelRect& rect, const DrawnData& data);

// The first inside place, top right first, whose rectangle covers no data and
// lies outside the span of the symbols. When there is none, the strip that
// takes the smaller share of the canvas: a wide legend goes above the data, a
// tall one right of it.
LegendPlace chooseLegendPlace(const PixelRect& canvas, double legendWidth, double legendHeight, double borderDistance,
                              const DrawnData& data);

bool isStripPlace(LegendPlace place);

// The pixels a strip place takes from the canvas: the legend with its border
// distance on both sides across the strip; 0 for inside places.
double stripExtent(LegendPlace place, double legendWidth, double legendHeight, double borderDistance);

}  // namespace dorvane
