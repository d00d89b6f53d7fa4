#include "gui/analysis/HeatMapPlanning.h"
#include "gui/shell/SamplePositionRules.h"
#include "tests/gui/analysis/SampleNameLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace dorvane;

namespace {

// What a map over the positions of `box`, read from names, says, in the
// unit the window shows it in.
std::string noticeOf(const FinitePositionBox& box) { return undrawableMapNotice(box, mapPositionUnit(box, true)); }

std::string mapNoticeOf(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                        const std::vector<PositionResolution>& resolution, const FinitePositionBox& listed,
                        const std::optional<FixedQuantity>& fixed = std::nullopt) {
    return mapNotice(x, y, z, resolution, listed, mapPositionUnit(listed, true), fixed);
}

}  // namespace

TEST(HeatMapPlanning, PreferenceTextsNameTheModes) {
    struct Case {
        const char* text;
        HeatInterpolation mode;
    };
    const std::vector<Case> cases{
        {"None", HeatInterpolation::None},         {"NEAREST", HeatInterpolation::None},
        {"quadratic", HeatInterpolation::Quadratic}, {"Cubic", HeatInterpolation::Cubic},
        {"IDW", HeatInterpolation::IDW},           {"UpSampling", HeatInterpolation::Upsampling},
        {"DelaunayLinear", HeatInterpolation::DelaunayLinear}, {"tricontourf", HeatInterpolation::DelaunayLinear},
        {"Linear", HeatInterpolation::Linear},     {"", HeatInterpolation::Linear},
        {"bicubic", HeatInterpolation::Linear},
    };
    for (const auto& c : cases) EXPECT_EQ(interpolationModeFromKey(c.text), c.mode) << c.text;

    for (int value = 0; value <= 6; ++value) {
        const auto mode = static_cast<HeatInterpolation>(value);
        EXPECT_EQ(interpolationModeFromKey(interpolationModeName(mode)), mode) << "round trip of " << value;
    }
    EXPECT_EQ(interpolationModeName(HeatInterpolation::DelaunayLinear), "DelaunayLinear");
    EXPECT_EQ(interpolationModeName(static_cast<HeatInterpolation>(9)), "Linear");
}

TEST(HeatMapPlanning, CacheKeyJoinsQuantityDepthModeAndGridSize) {
    EXPECT_EQ(heatmapCacheKey("Fe", 40, 0.5, HeatInterpolation::Linear, 160), "Fe|40|500|Linear|160");
    EXPECT_EQ(heatmapCacheKey("Chi2", -1, 0.0, HeatInterpolation::IDW, 80), "Chi2|-1|0|IDW|80");
    EXPECT_EQ(heatmapCacheKey("Au", 3, 1.2345, HeatInterpolation::None, 120), "Au|3|1235|None|120") << "halves round up";
    EXPECT_EQ(heatmapCacheKey("Au", 3, -0.0025, HeatInterpolation::None, 120), "Au|3|-3|None|120") << "away from zero";
}

TEST(HeatMapPlanning, GridSizeFollowsTheSampleCountAndThePreference) {
    struct Case {
        HeatInterpolation mode;
        std::size_t samples;
        int preference;
        int expected;
    };
    const std::vector<Case> cases{
        {HeatInterpolation::Linear, 100, 0, 120},   {HeatInterpolation::Linear, 10000, 0, 200},
        {HeatInterpolation::Cubic, 90000, 0, 400},  {HeatInterpolation::None, 250000, 50, 400},
        {HeatInterpolation::IDW, 1000, 200, 128},   {HeatInterpolation::IDW, 1000, 8, 16},
        {HeatInterpolation::IDW, 1200, 0, 80},      {HeatInterpolation::IDW, 1201, 0, 96},
        {HeatInterpolation::IDW, 200, 0, 64},       {HeatInterpolation::IDW, 201, 0, 72},
        {HeatInterpolation::DelaunayLinear, 1501, 0, 128}, {HeatInterpolation::DelaunayLinear, 701, 0, 112},
        {HeatInterpolation::DelaunayLinear, 301, 0, 96},   {HeatInterpolation::DelaunayLinear, 300, 0, 80},
        {HeatInterpolation::DelaunayLinear, 5000, 64, 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(heatmapGridSize(c.mode, c.samples, c.preference), c.expected)
            << interpolationModeName(c.mode) << " " << c.samples << " samples, preference " << c.preference;
    }
}

TEST(HeatMapPlanning, ThinningKeepsEverySthSample) {
    std::vector<double> x, y, z;
    for (int i = 0; i < 5000; ++i) {
        x.push_back(i);
        y.push_back(-i);
        z.push_back(2 * i);
    }
    thinSamples(1200, x, y, z);
    ASSERT_EQ(x.size(), 1000u);
    for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_EQ(x[k], 5.0 * k);
        EXPECT_EQ(y[k], -5.0 * k);
        EXPECT_EQ(z[k], 10.0 * k);
    }
    std::vector<double> few{1, 2, 3}, fewY{1, 2, 3}, fewZ{1, 2, 3};
    thinSamples(3, few, fewY, fewZ);
    EXPECT_EQ(few.size(), 3u);
}

TEST(HeatMapPlanning, APointOrALineOfPointsSaysWhyItIsNoMap) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> y;
        const char* notice;
    };
    const Case cases[] = {
        {"an area", {0, 0.005, 0}, {0.003, 0.003, 0.004}, ""},
        {"a diagonal line", {0, 1, 2}, {0, 1, 2}, "Cannot draw a map:\nall sample points lie on one line"},
        {"two points on a slanted line", {0, 0.00001}, {0, 0.00001},
         "Cannot draw a map:\nall sample points lie on one line"},
        {"a row but for a rounding error", {0, 0.0025, 0.005}, {0.003, 0.003 + 1e-15, 0.003},
         "Cannot draw a map:\nall sample points lie on one line"},
        {"one row", {0, 0.005}, {0.003, 0.003}, "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m"},
        {"one column", {0.002, 0.002, 0.002}, {0, 0.001, 0.004},
         "Cannot draw a map:\nall sample points lie at X = 2000 \u00b5m"},
        {"one point", {0.002}, {0.003}, "Cannot draw a map:\nthere is only one sample point"},
        {"points at one position", {0.002, 0.002}, {0.003, 0.003},
         "Cannot draw a map:\nall sample points lie at one position"},
        {"a point that lies nowhere does not count", {nan, 0.002}, {nan, 0.003},
         "Cannot draw a map:\nthere is only one sample point"},
        {"no point that lies anywhere", {nan}, {nan}, ""},
        {"no point", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(noticeOf(finitePositionBox(c.x, c.y)), c.notice);
    }
}

// The coordinate a line of points shares is said in the unit the map's axes
// show: micrometres, as the names write them, for a map of millimetres;
// millimetres and metres for maps far larger; no unit for the indices of
// the batch positioning grid.
TEST(HeatMapPlanning, TheSharedCoordinateIsSaidInTheMapsUnit) {
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> y;
        bool lengths;
        const char* notice;
    };
    const Case cases[] = {
        {"a row of whole micrometres", {0, 8.39e-4, 1.678e-3}, {5.45e-4, 5.45e-4, 5.45e-4}, true,
         "Cannot draw a map:\nall sample points lie at Y = 545 \u00b5m"},
        {"a column written to six decimals", {8.38670568e-4, 8.38670568e-4}, {0, 1e-3}, true,
         "Cannot draw a map:\nall sample points lie at X = 838.670568 \u00b5m"},
        {"a row of 0.1 um", {0, 1e-7, 2e-7}, {3e-7, 3e-7, 3e-7}, true,
         "Cannot draw a map:\nall sample points lie at Y = 0.3 \u00b5m"},
        {"a row at 50 mm", {0, 0.1}, {0.05, 0.05}, true, "Cannot draw a map:\nall sample points lie at Y = 50 mm"},
        {"a row at 20 m", {0, 30.0}, {20.0, 20.0}, true, "Cannot draw a map:\nall sample points lie at Y = 20 m"},
        {"a row of the batch grid", {0, 1, 2}, {2, 2, 2}, false, "Cannot draw a map:\nall sample points lie at Y = 2"},
    };
    for (const Case& c : cases) {
        const FinitePositionBox box = finitePositionBox(c.x, c.y);
        EXPECT_EQ(undrawableMapNotice(box, mapPositionUnit(box, c.lengths)), c.notice) << c.what;
    }
}

// Whether positions lie on one line does not depend on their unit or on
// where the origin is: every case holds at each scale and offset.
TEST(HeatMapPlanning, PositionsOnOneLineAreFoundAtAnyScale) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> y;
        bool onOneLine;
    };
    const Case cases[] = {
        {"the exact diagonal of two points", {0, 10}, {0, 10}, true},
        {"three points on the diagonal", {0, 5, 10}, {0, 5, 10}, true},
        {"a steep line, given in no order", {3, 1, 2, 0}, {30, 10, 20, 0}, true},
        {"a row", {0, 4, 9}, {2, 2, 2}, true},
        {"a column", {7, 7}, {1, 3}, true},
        {"nearly on the line, within a millionth of its length", {0, 5, 10}, {0, 5 + 1e-7, 10}, true},
        {"beyond a millionth of its length", {0, 5, 10}, {0, 5 + 1e-4, 10}, false},
        {"a point off the line's end", {0, 10, 10 + 1e-4}, {0, 10, 10 - 1e-4}, false},
        {"a triangle", {0, 10, 0}, {0, 0, 10}, false},
        {"a thin triangle", {0, 10, 5}, {0, 10, 5.1}, false},
        {"a grid", {0, 1, 0, 1}, {0, 0, 1, 1}, false},
        {"one point", {4}, {2}, true},
        {"duplicates of one point", {4, 4, 4}, {2, 2, 2}, true},
        {"duplicates of two points", {0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {"duplicates of one point and one more point", {1, 1, 2}, {1, 1, 5}, true},
        {"duplicates of a triangle's corners", {0, 0, 10, 10, 0}, {0, 0, 0, 0, 10}, false},
        {"points that lie nowhere do not count", {nan, 0, inf, 5, 10}, {7, 0, 3, 5, 10}, true},
        {"nor do they make a triangle", {0, 10, 3}, {0, 10, nan}, true},
        {"no point that lies anywhere", {nan, inf}, {1, 2}, false},
        {"no point", {}, {}, false},
    };
    for (const double scale : {1e-12, 1e-6, 1.0, 1e6, 1e150}) {
        for (const double offset : {0.0, -3.0, 1e3}) {
            for (const Case& c : cases) {
                std::vector<double> x;
                std::vector<double> y;
                for (const double value : c.x) x.push_back((value + offset) * scale);
                for (const double value : c.y) y.push_back((value + offset) * scale);
                EXPECT_EQ(finitePositionBox(x, y).onOneLine, c.onOneLine)
                    << c.what << ", scale " << scale << ", offset " << offset;
            }
        }
    }
}

namespace {

// Positions as a stage writes them, in micrometres rounded to `decimals`
// decimals: a grid of `columns` points `spacing` apart along a line at
// `degrees` from the x axis and `rows` rows `rowSpacing` apart across it.
struct WrittenPositions {
    std::vector<double> x;
    std::vector<double> y;
};

WrittenPositions writtenGrid(double degrees, int columns, double spacing, int rows, double rowSpacing, int decimals) {
    const double angle = degrees * std::acos(-1.0) / 180.0;
    const double scale = std::pow(10.0, decimals);
    WrittenPositions written;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const double along = column * spacing;
            const double across = row * rowSpacing;
            written.x.push_back(std::round((along * std::cos(angle) - across * std::sin(angle)) * scale) / scale);
            written.y.push_back(std::round((along * std::sin(angle) + across * std::cos(angle)) * scale) / scale);
        }
    }
    return written;
}

}  // namespace

// Points on one line written to a resolution stray from it by up to half a
// step in x and in y, far more than a millionth of a long line: they still
// lie on one line and make no map. Real grids, rotated or a few steps thin,
// do not. Every case holds in any unit and wherever the origin lies.
TEST(HeatMapPlanning, PositionsOnOneLineWithinTheResolutionTheyAreWrittenIn) {
    struct Case {
        const char* what;
        WrittenPositions written;
        double step;  // in micrometres, as written
        bool onOneLine;
    };
    WrittenPositions moved = writtenGrid(33, 20, 1000, 1, 0, 0);
    moved.x[10] -= 2;  // 2 um to one side of the line, 3 um along the other axis
    moved.y[10] += 3;
    const Case cases[] = {
        {"20 points 1000 um apart at 33 degrees, in whole um", writtenGrid(33, 20, 1000, 1, 0, 0), 1, true},
        {"the same line without its resolution", writtenGrid(33, 20, 1000, 1, 0, 0), 0, false},
        {"the same line with six decimals", writtenGrid(33, 20, 1000, 1, 0, 6), 1e-6, true},
        {"a line falling at 33 degrees", writtenGrid(-33, 20, 1000, 1, 0, 0), 1, true},
        {"a steep line", writtenGrid(80, 20, 1000, 1, 0, 0), 1, true},
        {"a short line of three points 7 um apart", writtenGrid(33, 3, 7, 1, 0, 0), 1, true},
        {"a line written in tenths of a millimetre", writtenGrid(33, 20, 1000, 1, 0, -2), 100, true},
        {"one point a few um off the line", moved, 1, false},
        {"a grid of 4 x 5 rotated by 33 degrees", writtenGrid(33, 5, 1000, 4, 1000, 0), 1, false},
        {"two rows 5 um apart at 33 degrees", writtenGrid(33, 10, 1000, 2, 5, 0), 1, false},
        {"two rows 2 um apart", writtenGrid(0, 10, 1000, 2, 2, 0), 1, false},
        {"two rows 1 um apart: their boxes only touch", writtenGrid(0, 10, 1000, 2, 1, 0), 1, false},
        {"a shallow line stepping from one row to the next", writtenGrid(0.003, 20, 1000, 1, 0, 0), 1, true},
        {"a 2 x 2 grid at the step it is written in", writtenGrid(0, 2, 1, 2, 1, 0), 1, false},
        {"a triangle of three points a step apart", {{0, 1, 0}, {0, 0, 1}}, 0.4, false},
    };
    for (const double unit : {1e-6, 1.0, 1e3}) {
        for (const double offset : {0.0, -250000.0, 123456.0}) {
            for (const Case& c : cases) {
                std::vector<double> x;
                std::vector<double> y;
                for (const double value : c.written.x) x.push_back((value + offset) * unit);
                for (const double value : c.written.y) y.push_back((value - offset) * unit);
                const std::vector<PositionResolution> resolution(x.size(), {c.step * unit, c.step * unit});
                EXPECT_EQ(finitePositionBox(x, y, resolution).onOneLine, c.onOneLine)
                    << c.what << ", unit " << unit << ", offset " << offset;
            }
        }
    }
    // The line says why it is no map, as a line of exact positions does.
    const WrittenPositions line = writtenGrid(33, 20, 1000, 1, 0, 0);
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t i = 0; i < line.x.size(); ++i) {
        x.push_back(line.x[i] * 1e-6);
        y.push_back(line.y[i] * 1e-6);
    }
    const std::vector<PositionResolution> wholeMicrometres(x.size(), {1e-6, 1e-6});
    const FinitePositionBox box = finitePositionBox(x, y, wholeMicrometres);
    EXPECT_EQ(noticeOf(box), "Cannot draw a map:\nall sample points lie on one line");
    EXPECT_EQ(noticeOf(finitePositionBox(x, y)), "");
    // So do the points with values among them, each by its own resolution.
    const std::vector<double> someValues(x.size(), 1.0);
    const FinitePositionBox grid = finitePositionBox({0, 0.02, 0}, {0, 0, 0.02});
    EXPECT_EQ(mapNoticeOf(x, y, someValues, wholeMicrometres, grid),
              "Cannot draw a map:\nthe points with values\nall lie on one line");
    EXPECT_EQ(mapNoticeOf(x, y, someValues, {}, grid), "");
}

namespace {

// Where the window puts the points of a list of names, and the resolution it
// takes each position to be written in.
struct ListedPlaces {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<PositionResolution> resolution;
};

ListedPlaces listedPlaces(const std::vector<std::string>& names) {
    ListedPlaces listed;
    std::vector<SamplePlace> places;
    for (const std::string& name : names) {
        places.push_back(namePlace(name));
        listed.x.push_back(places.back().position.first);
        listed.y.push_back(places.back().position.second);
    }
    listed.resolution = listedResolutions(names, places);
    return listed;
}

}  // namespace

// Each point may lie up to half its own resolution from where its name puts
// it, on each axis its own: one coarse name among fine ones, or an origin
// written "0" in a grid of 0.1 um, widens only its own point's reach. Real
// grids are drawn, line scans are not, however their names are written.
TEST(HeatMapPlanning, SampleNamesLieOnOneLineOnlyWithinTheirOwnResolution) {
    for (const dorvane::testing::SampleNameLayout& layout : dorvane::testing::sampleNameLayouts()) {
        const ListedPlaces places = listedPlaces(layout.names);
        const FinitePositionBox listed = finitePositionBox(places.x, places.y, places.resolution);
        EXPECT_EQ(noticeOf(listed), layout.notice) << layout.what;
        // Values at every point: the points with values are judged alike.
        EXPECT_EQ(mapNoticeOf(places.x, places.y, std::vector<double>(places.x.size(), 1.0), places.resolution, listed),
                  layout.notice)
            << layout.what;
    }
}

// Grids at every pitch against the resolution of their names, from 0.1 um
// to 1 m, at the origin and a metre from it, turned or not, are drawn;
// lines, however their names round them, are not, and say so.
TEST(HeatMapPlanning, EveryLayoutIsAMapOrALineAtEveryScaleAndWriting) {
    const std::string noMap = "Cannot draw a map:\nall sample points lie ";
    for (const dorvane::testing::MapRuleLayout& layout : dorvane::testing::mapRuleLayouts()) {
        const ListedPlaces places = listedPlaces(layout.names);
        const std::string notice = noticeOf(finitePositionBox(places.x, places.y, places.resolution));
        if (layout.drawn) {
            EXPECT_EQ(notice, "") << layout.what;
        } else {
            EXPECT_EQ(notice.substr(0, noMap.size()), noMap) << layout.what;
        }
    }
}

// Names of one form that mix precisions: whole micrometres and one name
// with decimals. Each is as precise as it is written, so a line stays a
// line, whatever the angle, the pitch and where the precise name stands,
// and a grid stays a map.
TEST(HeatMapPlanning, NamesThatMixPrecisionsAreEachAsPreciseAsWritten) {
    const std::string noMap = "Cannot draw a map:\nall sample points lie ";
    for (const dorvane::testing::MapRuleLayout& layout : dorvane::testing::mixedPrecisionLayouts()) {
        const ListedPlaces places = listedPlaces(layout.names);
        const FinitePositionBox listed = finitePositionBox(places.x, places.y, places.resolution);
        const std::string notice = noticeOf(listed);
        if (layout.drawn) {
            EXPECT_EQ(notice, "") << layout.what;
        } else {
            EXPECT_EQ(notice.substr(0, noMap.size()), noMap) << layout.what;
        }
        // The points with values are judged alike.
        const std::string valued =
            mapNoticeOf(places.x, places.y, std::vector<double>(places.x.size(), 1.0), places.resolution, listed);
        EXPECT_EQ(valued, notice) << layout.what;
    }
}

TEST(HeatMapPlanning, MapsWithoutValuesSayWhy) {
    struct Case {
        const char* what;
        ListedPointCounts counts;
        const char* notice;
    };
    const Case cases[] = {
        {"an empty list", {0, 0, 0, 0}, "The sample list is empty"},
        {"every point excluded", {36, 0, 0, 0}, "Every sample point is excluded"},
        {"a list before any run", {36, 36, 0, 36}, "No fit result yet"},
        {"a list just loaded whose points have no result", {1, 1, 0, 1}, "No fit result yet"},
        {"results without a position", {4, 4, 4, 0}, "No sample point has a position"},
        {"results at their positions", {36, 30, 2, 2}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mapsWithoutValuesNotice(c.counts), c.notice) << c.what;
}

TEST(HeatMapPlanning, AMapSaysWhyItsPointsWithValuesMakeNoMap) {
    const double nan = std::nan("");
    // The example's 6 x 6 grid, 1 mm apart.
    std::vector<double> gridX;
    std::vector<double> gridY;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            gridX.push_back(0.001 * column);
            gridY.push_back(0.001 * row);
        }
    }
    const FinitePositionBox grid = finitePositionBox(gridX, gridY);
    const FinitePositionBox row = finitePositionBox({0, 0.005}, {0.003, 0.003});
    const FinitePositionBox corners = finitePositionBox({0, 0.005, 0}, {0, 0, 0.005});
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> z;
        FinitePositionBox listed;
        const char* notice;
    };
    const Case cases[] = {
        {"no value", {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners, "No sample point has a value"},
        {"the value of a point that lies nowhere does not count", {nan, 0.005, 0}, {nan, 0, 0.005}, {1, nan, nan},
         corners, "No sample point has a value"},
        {"values over an area", {0, 0.005, 0}, {0, 0, 0.005}, {1, 2, 3}, corners, ""},
        {"values over an area of a list that spans more", {0, 0.001, 0}, {0, 0, 0.001}, {1, 2, 3}, grid, ""},
        // Every listed point lies on the line or at the point: said of all.
        {"values of a list on one row", {0, 0.005}, {0.003, 0.003}, {1, 2}, row,
         "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m"},
        {"one value of a list on one row", {0, 0.005}, {0.003, 0.003}, {1, nan}, row,
         "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m"},
        {"the value of a list of one point", {0.002}, {0.003}, {1}, finitePositionBox({0.002}, {0.003}),
         "Cannot draw a map:\nthere is only one sample point"},
        // The first row of the grid fitted, the others still without results.
        {"values on the first row of a grid", {0, 0.001, 0.002, 0.003, 0.004, 0.005}, {0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6}, grid, "Cannot draw a map:\nthe points with values\nall lie at Y = 0 \u00b5m"},
        {"values on a column of a grid, points of the store without one elsewhere", {0.002, 0.002, 0.004},
         {0.001, 0.004, 0.004}, {1, 2, nan}, grid, "Cannot draw a map:\nthe points with values\nall lie at X = 2000 \u00b5m"},
        {"one value among points that span an area", {0, 0.005, 0}, {0, 0, 0.005}, {nan, 2, nan}, corners,
         "Cannot draw a map:\nonly one sample point has a value"},
        {"the first point of a grid", {0}, {0}, {7}, grid, "Cannot draw a map:\nonly one sample point has a value"},
        {"two values at one position of a grid", {0.001, 0.001}, {0.002, 0.002}, {1, 2}, grid,
         "Cannot draw a map:\nthe points with values\nall lie at one position"},
        {"values on a diagonal of a grid", {0, 0.001, 0.003}, {0, 0.001, 0.003}, {1, 2, 3}, grid,
         "Cannot draw a map:\nthe points with values\nall lie on one line"},
        {"values on a diagonal and one off it", {0, 0.001, 0.003, 0.001}, {0, 0.001, 0.003, 0}, {1, 2, 3, 4}, grid,
         ""},
        {"values of a list on a diagonal", {0, 0.001}, {0, 0.001}, {2, 8},
         finitePositionBox({0, 0.001, 0.002}, {0, 0.001, 0.002}), "Cannot draw a map:\nall sample points lie on one line"},
        {"no point that lies anywhere", {nan}, {nan}, {1}, FinitePositionBox{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mapNoticeOf(c.x, c.y, c.z, {}, c.listed), c.notice) << c.what;
}

TEST(HeatMapPlanning, TheAxesOfAMapSpanEveryListedPoint) {
    struct Case {
        const char* what;
        FinitePositionBox values;
        FinitePositionBox listed;
        FinitePositionBox axes;
    };
    const FinitePositionBox none;
    const Case cases[] = {
        {"values on part of the list", {0, 0.005, 0, 0.001, 2}, {0, 0.005, 0, 0.005, 36}, {0, 0.005, 0, 0.005, 36}},
        {"values of the whole list", {0, 0.005, 0, 0.005, 36}, {0, 0.005, 0, 0.005, 36}, {0, 0.005, 0, 0.005, 36}},
        {"values beyond the listed points' box", {-1, 1, 0, 3, 2}, {0, 2, -1, 1, 4}, {-1, 2, -1, 3, 4}},
        {"no listed point with a position", {0, 1, 0, 1, 0}, none, {0, 1, 0, 1, 0}},
        {"no values", none, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const FinitePositionBox axes = mapAxesBox(c.values, c.listed);
        EXPECT_EQ(axes.xmin, c.axes.xmin) << c.what;
        EXPECT_EQ(axes.xmax, c.axes.xmax) << c.what;
        EXPECT_EQ(axes.ymin, c.axes.ymin) << c.what;
        EXPECT_EQ(axes.ymax, c.axes.ymax) << c.what;
        EXPECT_EQ(axes.count, c.axes.count) << c.what;
    }
}

TEST(HeatMapPlanning, FramesWithoutValuesAreThoseOfTheMapsAskedFor) {
    using Titles = std::vector<std::string>;
    EXPECT_EQ(framesWithoutValues({"Ti", "O", "Si"}, "All elements"), (Titles{"Ti", "O", "Si"}));
    EXPECT_EQ(framesWithoutValues({"Thickness_1"}, "Thickness_1"), (Titles{"Thickness_1"}));
    // No element chosen yet: the reason is still said, under the quantity.
    EXPECT_EQ(framesWithoutValues({}, "Two elements"), (Titles{"Two elements"}));
    EXPECT_EQ(framesWithoutValues({}, ""), (Titles{""}));
}

// Only a parameter that every fit keeps at its project value is fixed: one
// that a link sets, or that is FREE anywhere in the list, varies by point.
TEST(HeatMapPlanning, AFixedQuantityIsAFixedParameterThatNoLinkSets) {
    const std::vector<ParameterEntry> demo{{"RBS_particlesSr", 1e11, 5e10, 2e11, "FREE"},
                                           {"RBS_fwhm", 25.0, 10.0, 40.0, "FIXED"},
                                           {"NRA_beamEnergy", 3000.0, 2500.0, 3500.0, "fixed"},
                                           {"Cons_1_Ti", 0.3, 0.0, 1.0, "FIXED"},
                                           {"Thickness_2", 5000.0, 500.0, 1e4, "Kept"},
                                           {"Thickness_3", 10.0, 0.0, 20.0, "FIXED"},
                                           {"Thickness_3", 12.0, 0.0, 20.0, "FIXED"},
                                           {"Thickness_4", 10.0, 0.0, 20.0, "FIXED"},
                                           {"Thickness_4", 12.0, 0.0, 20.0, "Free"}};
    const std::vector<ParameterConstraint> links{
        {"TiO2", {"Cons_1_Ti", "Cons_1_O"}, {1.0, 2.0}, 0.3, 0.1, 0.45, "FIXED"}};
    struct Case {
        const char* quantity;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"RBS_fwhm", 25.0},
        {"NRA_beamEnergy", 3000.0},  // any letter case
        {"Thickness_2", 5000.0},     // any status but FREE
        {"Thickness_3", 12.0},       // the last entry, as a fit takes it
        {"Thickness_4", std::nullopt},
        {"RBS_particlesSr", std::nullopt},
        {"Cons_1_Ti", std::nullopt},  // set by its link, fixed or not
        {"Cons_1_O", std::nullopt},
        {"Chi2", std::nullopt},
        {"Ti", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FixedQuantity> fixed = fixedQuantity(c.quantity, demo, links);
        EXPECT_EQ(fixed.has_value(), c.value.has_value()) << c.quantity;
        if (!fixed || !c.value) continue;
        EXPECT_EQ(fixed->name, c.quantity);
        EXPECT_EQ(fixed->value, *c.value) << c.quantity;
    }
    EXPECT_FALSE(fixedQuantity("RBS_fwhm", {}, links));
}

// A fixed quantity's map without values says its one value instead of that
// no point has one; values the store holds (fits of when it was FREE) are
// mapped as any.
TEST(HeatMapPlanning, AFixedQuantitysMapSaysItsValue) {
    const double nan = std::nan("");
    const FinitePositionBox corners = finitePositionBox({0, 0.005, 0}, {0, 0, 0.005});
    const FinitePositionBox row = finitePositionBox({0, 0.005}, {0.003, 0.003});
    struct Case {
        const char* what;
        FixedQuantity fixed;
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> z;
        FinitePositionBox listed;
        const char* notice;
    };
    const Case cases[] = {
        {"no value", {"RBS_fwhm", 25.0}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners,
         "RBS_fwhm is fixed at 25 for every sample point"},
        {"a fraction", {"RBS_calibrationLinear", 2.6}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners,
         "RBS_calibrationLinear is fixed at 2.6 for every sample point"},
        {"a large value", {"RBS_particlesSr", 1e11}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners,
         "RBS_particlesSr is fixed at 1e+11 for every sample point"},
        {"ten digits", {"Thickness_2", 1234.567891}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners,
         "Thickness_2 is fixed at 1234.567891 for every sample point"},
        {"more digits than ten", {"RBS_fwhm", 1234567.891234}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan},
         corners, "RBS_fwhm is fixed at 1234567.891234 for every sample point"},
        {"the largest exponents", {"RBS_particlesSr", 1e308}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan}, corners,
         "RBS_particlesSr is fixed at 1e+308 for every sample point"},
        {"a negative value", {"RBS_calibrationOffset", -0.5}, {0, 0.005, 0}, {0, 0, 0.005}, {nan, nan, nan},
         corners, "RBS_calibrationOffset is fixed at -0.5 for every sample point"},
        {"points on one row", {"RBS_fwhm", 25.0}, {0, 0.005}, {0.003, 0.003}, {nan, nan}, row,
         "RBS_fwhm is fixed at 25 for every sample point"},
        {"values of earlier fits", {"RBS_fwhm", 25.0}, {0, 0.005, 0}, {0, 0, 0.005}, {24, 25, 26}, corners, ""},
        {"values of earlier fits on one row", {"RBS_fwhm", 25.0}, {0, 0.005}, {0.003, 0.003}, {24, 26}, row,
         "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapNoticeOf(c.x, c.y, c.z, {}, c.listed, c.fixed), c.notice) << c.what;
}

TEST(HeatMapPlanning, AnElementViewWithoutAnElementSaysWhy) {
    EXPECT_EQ(noElementNotice("Two elements", true), "Cannot draw a map:\nno element chosen;\npick \"Two elements\" again");
    EXPECT_EQ(noElementNotice("Three elements", true),
              "Cannot draw a map:\nno element chosen;\npick \"Three elements\" again");
    EXPECT_EQ(noElementNotice("All elements", false), "Cannot draw a map:\nno element in the project");
    // In the words of a chosen element that the project lacks.
    EXPECT_EQ(missingElementNotice("Ti", "Two elements"), "Cannot draw a map:\nno Ti in the project;\npick \"Two elements\" again");
}

// The unit follows what the axes show, the room around the points included:
// points up to 9.99 mm reach past 10 mm on their axes and read in mm, so
// that no label gets a fifth digit before its decimal point; one point at
// the origin, whose axes reach past the points by a decade, reads in mm too.
TEST(HeatMapPlanning, AMapsUnitIsThatOfTheRangeItsAxesShow) {
    struct Case {
        const char* what;
        double low;   // metres, on both axes
        double high;
        const char* symbol;
    };
    const std::vector<Case> cases{
        {"up to 9 mm", 0.0, 9e-3, "\u00b5m"},
        {"up to 9.99 mm", 0.0, 9.99e-3, "mm"},
        {"up to 9 m", 0.0, 9.0, "mm"},
        {"up to 9.99 m", 0.0, 9.99, "m"},
        {"from -9.99 mm", -9.99e-3, 0.0, "mm"},
        {"one point at the origin", 0.0, 0.0, "mm"},
        {"one point at 1 um", 1e-6, 1e-6, "\u00b5m"},
    };
    for (const Case& c : cases) {
        FinitePositionBox box;
        box.xmin = box.ymin = c.low;
        box.xmax = box.ymax = c.high;
        box.count = c.low == c.high ? 1 : 4;
        EXPECT_EQ(mapPositionUnit(box, true).symbol, c.symbol) << c.what;
    }
}
