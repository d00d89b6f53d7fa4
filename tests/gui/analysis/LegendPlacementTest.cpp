/*
 * Checks where a legend of given size goes on a canvas. The tests cover the rectangle of each
 * inside place and the extent of each strip, whether a rectangle covers drawn segments and dots,
 * and whether it lies among the dots of a map. They also check which place chooseLegendPlace picks
 * for typical plots. The helpers build the drawn data from pixel points, and the table tests print
 * each row's description when that row fails.
 */
#include "gui/analysis/LegendPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace dorvane;

namespace {

// A canvas of 400 x 300 pixels and a legend of 100 x 60 kept 10 pixels from
// its edges: the top right place is x 290..390, y 10..70.
const PixelRect kCanvas{0.0, 0.0, 400.0, 300.0};
constexpr double kWidth = 100.0;
constexpr double kHeight = 60.0;
constexpr double kBorder = 10.0;

// Joins consecutive points, so n points give n - 1 segments. Because the loop tests i + 1 < size,
// one point or none give no segment and no unsigned underflow.
DrawnData line(std::vector<PixelPoint> points) {
    DrawnData data;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) data.segments.push_back({points[i], points[i + 1]});
    return data;
}

// Each centre becomes one mark, all of the same radius.
DrawnData dots(std::vector<PixelPoint> centres, double radius) {
    DrawnData data;
    for (const PixelPoint& centre : centres) data.marks.push_back({centre, radius});
    return data;
}

// A zig-zag over the whole canvas, 20 pixels apart: no place is free.
DrawnData everywhere(const PixelRect& canvas) {
    std::vector<PixelPoint> points;
    // x steps by 20 up to and including the right edge. Each step adds a point on the top edge and
    // one 10 pixels further right on the bottom edge, so the line runs down and up across the
    // whole canvas. On kCanvas that is 21 steps, 42 points and 41 segments, the last point lying
    // at x 410.
    for (double x = canvas.left; x <= canvas.right(); x += 20.0) {
        points.push_back({x, canvas.top});
        points.push_back({x + 10.0, canvas.bottom()});
    }
    return line(points);
}

// A legend's rectangle, 50 x 50 at (100, 100), and what a check says of the
// data drawn around it.
const PixelRect kRect{100.0, 100.0, 50.0, 50.0};
// A coordinate that is not finite, for the rows that expect such points to be ignored.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a table: its description, the drawn data and the answer expected for kRect.
struct RectCase {
    const char* what;
    DrawnData data;
    bool expected;
};

// One row of the place table. Each row carries its own canvas and legend size, while the border
// stays kBorder.
struct PlaceCase {
    const char* what;
    DrawnData data;
    PixelRect canvas;
    double width;
    double height;
    LegendPlace expected;
};

}  // namespace

TEST(LegendPlacement, RectsOfThePlaces) {
    // The expected values follow from the canvas and border. Top right gives left = 400 - 10 - 100
    // = 290. Bottom is centred, (400 - 100) / 2 = 150, with its bottom edge at 300 - 10 = 290.
    // Left is centred on y, (300 - 60) / 2 = 120. A top strip takes 60 + 2 * 10 = 80 and a right
    // strip 100 + 2 * 10 = 120, while a place inside the canvas takes none.
    const PixelRect topRight = legendRectAt(LegendPlace::TopRight, kCanvas, kWidth, kHeight, kBorder);
    EXPECT_DOUBLE_EQ(topRight.left, 290.0);
    EXPECT_DOUBLE_EQ(topRight.top, 10.0);
    const PixelRect bottom = legendRectAt(LegendPlace::Bottom, kCanvas, kWidth, kHeight, kBorder);
    EXPECT_DOUBLE_EQ(bottom.left, 150.0);
    EXPECT_DOUBLE_EQ(bottom.bottom(), 290.0);
    const PixelRect left = legendRectAt(LegendPlace::Left, kCanvas, kWidth, kHeight, kBorder);
    EXPECT_DOUBLE_EQ(left.left, 10.0);
    EXPECT_DOUBLE_EQ(left.top, 120.0);
    EXPECT_DOUBLE_EQ(stripExtent(LegendPlace::StripTop, kWidth, kHeight, kBorder), 80.0);
    EXPECT_DOUBLE_EQ(stripExtent(LegendPlace::StripRight, kWidth, kHeight, kBorder), 120.0);
    EXPECT_DOUBLE_EQ(stripExtent(LegendPlace::TopLeft, kWidth, kHeight, kBorder), 0.0);
}

TEST(LegendPlacement, CoversDataTable) {
    // kRect's top is at 100, so the rows at 96 and 98 put the clearance between 2 and 4 pixels. A
    // dot at x 160 with radius 8 ends at 152, 2 from the right edge at 150, and covers the rect.
    // At x 170 it ends 12 away and does not. The corner dot is about 14.1 - 8 = 6.1 away. In the
    // last row, a segment with one end not finite is ignored although its other end lies in the
    // rect.
    const std::vector<RectCase> cases{
        {"nothing drawn", DrawnData{}, false},
        {"a line crossing the rect without a point in it", line({{50.0, 50.0}, {200.0, 200.0}}), true},
        {"a step passing over the rect", line({{0.0, 120.0}, {400.0, 120.0}}), true},
        {"a line just outside the clearance", line({{0.0, 96.0}, {400.0, 96.0}}), false},
        {"a line within the clearance", line({{0.0, 98.0}, {400.0, 98.0}}), true},
        {"a point inside, drawn as a segment of no length", line({{120.0, 120.0}, {120.0, 120.0}}), true},
        {"a dot whose edge reaches in", dots({{160.0, 125.0}}, 8.0), true},
        {"a dot beside the rect", dots({{170.0, 125.0}}, 8.0), false},
        {"a dot near a corner, diagonally apart", dots({{160.0, 160.0}}, 8.0), false},
        {"a line from a point that is not finite", line({{kNaN, 120.0}, {120.0, 120.0}}), false},
    };
    for (const RectCase& c : cases) EXPECT_EQ(coversData(kRect, c.data), c.expected) << c.what;
}

TEST(LegendPlacement, LiesAmongMarksTable) {
    // Only marks count, never segments. The rect must lie within the span of the marks on x or on
    // y. The nearest dot's edge at 96 is 4 from the left edge at 100 and leaves the rect outside,
    // while an edge at 98 is 2 away and reaches it. That is the same clearance as in coversData.
    const std::vector<RectCase> cases{
        {"nothing drawn", DrawnData{}, false},
        {"lines around the rect are no map", line({{50.0, 125.0}, {60.0, 125.0}, {200.0, 125.0}}), false},
        {"dots on either side, none under it", dots({{50.0, 125.0}, {200.0, 125.0}}, 2.0), true},
        {"dots above and below, none under it", dots({{125.0, 20.0}, {125.0, 250.0}}, 2.0), true},
        {"all dots left of the rect", dots({{20.0, 125.0}, {80.0, 125.0}}, 2.0), false},
        {"the nearest dot's edge just outside the clearance", dots({{20.0, 125.0}, {94.0, 125.0}}, 2.0), false},
        {"the nearest dot's edge within the clearance", dots({{20.0, 125.0}, {96.0, 125.0}}, 2.0), true},
        {"a dot that is not finite spans nothing", dots({{kNaN, 125.0}, {20.0, 125.0}}, 2.0), false},
    };
    for (const RectCase& c : cases) EXPECT_EQ(liesAmongMarks(kRect, c.data), c.expected) << c.what;
}

TEST(LegendPlacement, ChoosesTheFirstFreePlace) {
    // A canvas 1000 tall, so that a legend 400 tall fits inside it.
    const PixelRect tall{0.0, 0.0, 400.0, 1000.0};
    // Read together, the rows show the order of the inside places: top right when it is free, then
    // top left, then top, then bottom right. The strips come only when no inside place is free or
    // the legend is larger than the canvas.
    const std::vector<PlaceCase> cases{
        {"nothing drawn keeps the top right", DrawnData{}, kCanvas, kWidth, kHeight, LegendPlace::TopRight},
        // A spectrum whose tall peak stands at the right.
        {"a peak at the right", line({{0, 290}, {300, 280}, {340, 20}, {380, 280}, {400, 290}}), kCanvas, kWidth,
         kHeight, LegendPlace::TopLeft},
        {"a curve falling from the top left to a peak at the right",
         line({{0, 5}, {150, 200}, {300, 280}, {340, 20}, {380, 280}, {400, 290}}), kCanvas, kWidth, kHeight,
         LegendPlace::Top},
        {"curves along the whole top", line({{0, 30}, {400, 30}}), kCanvas, kWidth, kHeight,
         LegendPlace::BottomRight},
        // The Fit Status map: a grid of dots with its largest x at the bottom right.
        {"dots everywhere but the bottom left: that corner still lies in the map",
         dots({{50, 50}, {200, 50}, {350, 50}, {200, 150}, {350, 150}, {200, 250}, {350, 250}}, 5.0), kCanvas, kWidth,
         kHeight, LegendPlace::StripTop},
        {"a map's columns leave a gap in the middle: the legend goes beside the map, not between them",
         dots({{20, 20}, {130, 20}, {270, 20}, {380, 20}, {20, 280}, {130, 280}, {270, 280}, {380, 280}}, 5.0),
         kCanvas, 60.0, 100.0, LegendPlace::StripRight},
        {"dots over the left half leave the top right", dots({{20, 20}, {180, 20}, {20, 280}, {180, 280}}, 5.0), kCanvas,
         kWidth, kHeight, LegendPlace::TopRight},
        {"data everywhere, a wide legend goes above", everywhere(kCanvas), kCanvas, kWidth, kHeight, LegendPlace::StripTop},
        {"data everywhere, a tall legend goes right", everywhere(tall), tall, kWidth, 400.0, LegendPlace::StripRight},
        {"a legend larger than the canvas", DrawnData{}, kCanvas, 500.0, kHeight, LegendPlace::StripTop},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(chooseLegendPlace(c.canvas, c.width, c.height, kBorder, c.data), c.expected) << c.what;
    }
}

TEST(LegendPlacement, AnInsidePlaceChosenCoversNoData) {
    // The same curve as the table's row that expects Top.
    const DrawnData data = line({{0, 5}, {150, 200}, {300, 280}, {340, 20}, {380, 280}, {400, 290}});
    const LegendPlace place = chooseLegendPlace(kCanvas, kWidth, kHeight, kBorder, data);
    // ASSERT ends the test on a strip, since legendRectAt is only meaningful here for a place
    // inside the canvas.
    ASSERT_FALSE(isStripPlace(place));
    // Ties chooseLegendPlace to coversData: the chosen rectangle must clear the curve by
    // coversData's own measure.
    EXPECT_FALSE(coversData(legendRectAt(place, kCanvas, kWidth, kHeight, kBorder), data));
}
