/*
 * Tests HeatRasterSampler and upsampleGrid. Grid samplers are built so that node (i, j) sits at x
 * = i, y = j. Each kernel can then be checked against hand-computed values. The tests cover
 * nearest, bilinear, quadratic, Catmull-Rom cubic and upsampling modes on grids, including the
 * fallback to the nearest finite cell around NaN holes. They check Delaunay-linear sampling on
 * scattered points, including NaN outside the hull, agreement along shared edges, and results that
 * do not change with the coordinate unit. The last group checks that upsampleGrid refines rows and
 * then columns, bridges gaps and extends ends flat, and returns its input unchanged when there is
 * nothing to refine.
 */
#include "gui/analysis/HeatRasterSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/analysis/GridUpsampling.h"
#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/ScatteredGridding.h"

using namespace dorvane;

namespace {

// NaN marks an empty cell throughout these tests.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

SharedDoubles shared(std::vector<double> values) { return std::make_shared<const std::vector<double>>(std::move(values)); }

// The sampler takes its kernel as a plain int.
int mode(HeatInterpolation m) { return static_cast<int>(m); }

// A grid sampler whose nodes lie at whole numbers: column i at x = i, row j at y = j.
HeatRasterSampler gridSampler(std::vector<double> values, int cols, int rows, HeatInterpolation kernel) {
    // The box runs from 0 to cols - 1 and from 0 to rows - 1, so one unit of x or y is one cell
    // step.
    return HeatRasterSampler(shared(std::move(values)), cols, rows, 0, cols - 1, 0, rows - 1, mode(kernel), nullptr,
                             nullptr, nullptr, nullptr);
}

HeatRasterSampler triangleSampler(const HeatTriangulation& t) {
    // The grid is null and the box is always the unit square. The unit test below expects triangle
    // sampling to follow the points even far outside that box.
    return HeatRasterSampler(nullptr, 0, 0, 0, 1, 0, 1, mode(HeatInterpolation::DelaunayLinear), t.x, t.y, t.z,
                             t.triangles);
}

}  // namespace

TEST(HeatRasterSampler, NearestKernelLeavesAnEmptyCellEmptyWhereBilinearSearchesTheNearestFinite) {
    // 4 x 3 grid, the cell at column 1, row 1 empty; its square neighbours at
    // distance 1 hold values, the first by row, then column, being 10.
    const std::vector<double> values{10, 11, 12, 13,  //
                                     14, kMissing, 16, 17,  //
                                     18, 19, 20, 21};
    // The nearest kernel at an empty node returns NaN rather than searching.
    EXPECT_TRUE(std::isnan(gridSampler(values, 4, 3, HeatInterpolation::None).value(1.0, 1.0)));
    // Bilinear at the empty node falls back to the search. The first finite cell in its distance-1
    // square, scanning row 0 then column 0, holds 10.
    EXPECT_EQ(gridSampler(values, 4, 3, HeatInterpolation::Linear).value(1.0, 1.0), 10.0);
    // (1.6, 1.4) rounds to column 2, row 1, which holds 16.
    EXPECT_EQ(gridSampler(values, 4, 3, HeatInterpolation::None).value(1.6, 1.4), 16.0) << "rounded to the nearest cell";
    // (2.5, 0.5) rounds up to column 3, row 1, which holds 17.
    EXPECT_EQ(gridSampler(values, 4, 3, HeatInterpolation::None).value(2.5, 0.5), 17.0) << "halves round up";
}

TEST(HeatRasterSampler, NearestFiniteValueSearchesGrowingSquaresByRowThenColumn) {
    std::vector<double> values(25, kMissing);
    // Cells are indexed as column + cols * row.
    values[4 + 5 * 0] = 1;  // column 4, row 0: two steps away
    values[0 + 5 * 4] = 2;  // column 0, row 4: two steps away, later row
    values[1 + 5 * 3] = 3;  // column 1, row 3: one step away in row 3
    const auto sampler = gridSampler(values, 5, 5, HeatInterpolation::None);
    // From (2, 2), the distance-1 square covers columns and rows 1 to 3. Its only finite cell is
    // (1, 3), so the result is 3.
    EXPECT_EQ(sampler.nearestFiniteValue(2, 2), 3.0);
    // From (3, 1), the distance-1 square covers columns 2 to 4 and rows 0 to 2, which takes in (4,
    // 0) with value 1.
    EXPECT_EQ(sampler.nearestFiniteValue(3, 1), 1.0);
    values[1 + 5 * 3] = kMissing;
    // With (1, 3) cleared, the distance-2 square holds both remaining values. Row 0 is scanned
    // before row 4, so 1 wins.
    EXPECT_EQ(gridSampler(values, 5, 5, HeatInterpolation::None).nearestFiniteValue(2, 2), 1.0);
    // A grid with no finite cell gives NaN even under a kernel that searches.
    EXPECT_TRUE(std::isnan(gridSampler(std::vector<double>(9, kMissing), 3, 3, HeatInterpolation::Linear).value(1, 1)));
}

namespace {

// The growing squares around the rounded cell, each scanned by row, then
// column, cell by cell.
double nearestFiniteByRings(const std::vector<double>& values, int cols, int rows, double t, double r) {
    // The position is clamped into the grid before rounding, so points outside the grid start from
    // the nearest border cell.
    const int col = static_cast<int>(std::round(std::clamp(t, 0.0, cols - 1.0)));
    const int row = static_cast<int>(std::round(std::clamp(r, 0.0, rows - 1.0)));
    // Square sizes up to max(cols, rows) - 1 reach every cell from any start, so a NaN result
    // means no finite cell exists.
    for (int d = 0; d < std::max(cols, rows); ++d) {
        for (int j = std::max(row - d, 0); j <= std::min(row + d, rows - 1); ++j) {
            for (int i = std::max(col - d, 0); i <= std::min(col + d, cols - 1); ++i) {
                // isfinite also skips infinities, so an infinite cell counts as empty just like
                // NaN.
                if (std::isfinite(values[i + cols * j])) return values[i + cols * j];
            }
        }
    }
    return kMissing;
}

}  // namespace

TEST(HeatRasterSampler, NearestFiniteValueMatchesTheSquareBySquareSearchOnSparseGrids) {
    // Far-off finite cells once cost a scan of the grid per pixel.
    std::mt19937 rng(26);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::pair<int, int> shapes[] = {{1, 1}, {1, 9}, {9, 1}, {7, 4}, {33, 17}, {64, 64}};
    for (const auto& [cols, rows] : shapes) {
        for (double density : {0.0, 0.002, 0.05, 0.5}) {
            std::vector<double> values(static_cast<std::size_t>(cols) * rows);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double u = unit(rng);
                // About a density fraction of cells get their own index as a distinct value. The
                // rest split roughly evenly between NaN and +infinity, so the search must skip
                // both.
                values[i] = u < density ? static_cast<double>(i) : (u < 0.5 + density / 2 ? kMissing
                                                                                           : std::numeric_limits<double>::infinity());
            }
            // The -1 in the middle guarantees a finite cell on every non-empty, multi-cell grid
            // with density above zero.
            if (density > 0 && cols * rows > 1) values[(cols * rows) / 2] = -1.0;
            const auto sampler = gridSampler(values, cols, rows, HeatInterpolation::Linear);
            // Indices from -1 to cols and rows probe points outside the grid on every side.
            for (int j = -1; j <= rows; ++j) {
                for (int i = -1; i <= cols; ++i) {
                    // Shifts of 0.5 land exactly on rounding ties. x moves up and y moves down, so
                    // both directions of a half are tried.
                    for (double shift : {0.0, 0.4, 0.5}) {
                        const double expected = nearestFiniteByRings(values, cols, rows, i + shift, j - shift);
                        const double found = sampler.nearestFiniteValue(i + shift, j - shift);
                        // NaN never equals NaN, so empty results are checked with isnan.
                        if (std::isnan(expected)) {
                            EXPECT_TRUE(std::isnan(found)) << cols << "x" << rows << " at " << i << "," << j;
                        } else {
                            EXPECT_EQ(found, expected) << cols << "x" << rows << " at " << i << "," << j;
                        }
                    }
                }
            }
        }
    }
}

TEST(HeatRasterSampler, BilinearMatchesNodesAndBlendsBetweenThem) {
    const std::vector<double> values{0, 1, 2,  //
                                     10, 11, 12};
    const auto sampler = gridSampler(values, 3, 2, HeatInterpolation::Linear);
    struct Case {
        double x, y, expected;
    };
    // Example: (1.25, 0.75) gives 1.25 on row 0 and 11.25 on row 1, and 0.75 of the way between is
    // 8.75. (2, 0.5) blends 2 and 12 to give 7. (-5, 7) clamps to node (0, 1), which is 10.
    const std::vector<Case> cases{
        {0, 0, 0}, {2, 1, 12}, {1, 0, 1}, {0.5, 0.5, 5.5}, {1.25, 0.75, 8.75}, {2, 0.5, 7}, {-5, 7, 10},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(sampler.value(c.x, c.y), c.expected) << c.x << "," << c.y;
    // Upsampling mode also gives the bilinear centre value of 5.5.
    EXPECT_DOUBLE_EQ(gridSampler(values, 3, 2, HeatInterpolation::Upsampling).value(0.5, 0.5), 5.5);
}

TEST(HeatRasterSampler, QuadraticReproducesSquaresUpToTheBorders) {
    const int cols = 6, rows = 4;
    std::vector<double> values;
    for (int j = 0; j < rows; ++j) {
        // Every row holds i squared, so a quadratic kernel along x should be exact, including near
        // the first and last columns.
        for (int i = 0; i < cols; ++i) values.push_back(i * i);
    }
    const auto sampler = gridSampler(values, cols, rows, HeatInterpolation::Quadratic);
    for (double t : {0.0, 0.3, 0.9, 1.5, 2.25, 3.0, 4.1, 4.8, 5.0}) {
        EXPECT_NEAR(sampler.value(t, 1.7), t * t, 1e-12) << "t = " << t;
    }
    // Too few columns: the nearest finite value.
    EXPECT_EQ(gridSampler({0, 1, 4, 9}, 2, 2, HeatInterpolation::Quadratic).value(0.4, 0.7), 4.0);
}

TEST(HeatRasterSampler, CubicIsLinearOnLinearRowsAndHitsInnerNodes) {
    const int cols = 6, rows = 5;
    std::vector<double> linear, bumpy;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            // A field linear in both axes is reproduced exactly by Catmull-Rom, so any error means
            // the weights or the border handling are off.
            linear.push_back(3.0 * i - 2.0 * j + 1.0);
            bumpy.push_back(std::sin(1.3 * i) + std::cos(0.7 * j));
        }
    }
    const auto onLinear = gridSampler(linear, cols, rows, HeatInterpolation::Cubic);
    for (double t : {0.0, 0.2, 0.99, 1.5, 2.5, 4.01, 4.6, 5.0}) {
        for (double r : {0.0, 0.5, 2.3, 3.7, 4.0}) {
            EXPECT_NEAR(onLinear.value(t, r), 3.0 * t - 2.0 * r + 1.0, 1e-12) << t << "," << r;
        }
    }
    const auto onBumpy = gridSampler(bumpy, cols, rows, HeatInterpolation::Cubic);
    // Only inner nodes are checked on the bumpy field, where each full four-point stencil lies
    // inside the grid.
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(onBumpy.value(i, j), bumpy[i + cols * j], 1e-12) << i << "," << j;
    }
    // The arguments are t and then four samples. At t = 0 the curve passes through the second
    // sample, and at t = 1 through the third.
    EXPECT_EQ(catmullRom(0.0, 5, 1, 2, 7), 1.0);
    EXPECT_EQ(catmullRom(1.0, 5, 1, 2, 7), 2.0);
}

TEST(HeatRasterSampler, KernelsFallBackToTheNearestFiniteValueNextToEmptyCells) {
    std::vector<double> values(16, 1.0);
    // The empty cell is column 2, row 2, inside the stencil around (1.6, 1.6).
    values[2 + 4 * 2] = kMissing;
    // Every finite cell holds 1, so any fallback to a finite neighbour must return exactly 1.
    EXPECT_EQ(gridSampler(values, 4, 4, HeatInterpolation::Quadratic).value(1.6, 1.6), 1.0);
    EXPECT_EQ(gridSampler(values, 4, 4, HeatInterpolation::Cubic).value(1.6, 1.6), 1.0);
    EXPECT_EQ(gridSampler(values, 4, 4, HeatInterpolation::IDW).value(2.2, 1.9), 1.0) << "other modes: nearest finite";
}

TEST(HeatRasterSampler, GridWithoutValuesOrBoxGivesNaN) {
    // Two-by-two dimensions with an empty value vector give NaN, not an out-of-range read.
    EXPECT_TRUE(std::isnan(gridSampler({}, 2, 2, HeatInterpolation::Linear).value(0.5, 0.5)));
    // xmin equals xmax, a zero-width box, so no position can be mapped to a column.
    const HeatRasterSampler flat(shared({1, 2, 3, 4}), 2, 2, 0, 0, 0, 1, mode(HeatInterpolation::Linear), nullptr,
                                 nullptr, nullptr, nullptr);
    EXPECT_TRUE(std::isnan(flat.value(0, 0.5)));
    // A NaN coordinate yields NaN.
    EXPECT_TRUE(std::isnan(gridSampler({1, 2, 3, 4}, 2, 2, HeatInterpolation::Linear).value(kMissing, 0.5)));
}

TEST(HeatRasterSampler, TrianglesInterpolateALinearFieldExactlyInsideTheHull) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> x, y, z;
    for (int i = 0; i < 400; ++i) {
        x.push_back(uniform(rng));
        y.push_back(uniform(rng));
        // The field is linear, so linear interpolation on any triangle reproduces it to rounding.
        z.push_back(2.0 * x.back() - 3.0 * y.back() + 0.5);
    }
    const auto t = buildDelaunayLinear(x, y, z);
    ASSERT_TRUE(t.ok);
    const auto sampler = triangleSampler(t);
    ASSERT_TRUE(sampler.trianglesUsable());
    // Samples in a raster order, as a spectrogram asks, exercise the memo
    // of the last triangle and the buckets alike.
    for (int j = 0; j <= 60; ++j) {
        for (int i = 0; i <= 60; ++i) {
            // Points stay within 0.1 to 0.9, well inside the hull of 400 uniform points, so none
            // should fall outside.
            const double px = 0.1 + 0.8 * i / 60.0, py = 0.1 + 0.8 * j / 60.0;
            EXPECT_NEAR(sampler.value(px, py), 2.0 * px - 3.0 * py + 0.5, 1e-9) << px << "," << py;
        }
    }
    // These extra points jump across the square after the raster scan, so the lookup must also
    // work without a nearby previous triangle.
    for (const auto& [px, py] : {std::pair{0.5, 0.5}, std::pair{0.12, 0.88}, std::pair{0.9, 0.1}}) {
        EXPECT_NEAR(sampler.value(px, py), 2.0 * px - 3.0 * py + 0.5, 1e-9);
    }
}

TEST(HeatRasterSampler, PointsOutsideTheHullAreNaNAndSharedEdgesAgree) {
    std::vector<double> x, y, z;
    for (int i = 0; i < 24; ++i) {
        const double angle = 2 * std::acos(-1.0) * i / 24;
        x.push_back(std::cos(angle));
        y.push_back(std::sin(angle));
        // Rim values cycle 0, 1, 2, while the centre holds 5.
        z.push_back(i % 3);
    }
    x.push_back(0);
    y.push_back(0);
    z.push_back(5);
    const auto t = buildDelaunayLinear(x, y, z);
    ASSERT_TRUE(t.ok);
    const auto sampler = triangleSampler(t);
    // Both corner points lie about 1.34 and 1.40 from the origin, outside the unit circle.
    EXPECT_TRUE(std::isnan(sampler.value(0.95, 0.95))) << "corner of the box beyond the circle";
    EXPECT_TRUE(std::isnan(sampler.value(-0.99, -0.99)));
    EXPECT_EQ(sampler.value(0, 0), 5.0);
    // Midway along the spoke from the centre to the vertex at angle 0,
    // shared by two triangles: either answers with the same value.
    const double mid = sampler.value(0.5, 0.0);
    // The vertex at angle 0 is (1, 0) with z = 0, so the spoke's midpoint is (5 + 0) / 2 = 2.5.
    EXPECT_NEAR(mid, 0.5 * (5.0 + 0.0), 1e-12);
    // Offsets of 1e-13 above and below the spoke put the point in each neighbouring triangle. Both
    // must give the same value within 1e-9.
    EXPECT_NEAR(sampler.value(0.5, 1e-13), mid, 1e-9);
    EXPECT_NEAR(sampler.value(0.5, -1e-13), mid, 1e-9);
}

// A map is drawn alike in every unit: the same scan of 6 x 6 points 0.5 x
// 0.25 apart, its value linear in the position, in half micrometres or in
// millimetres, gives every pixel the same value, and leaves the same pixels
// beyond its edge empty.
TEST(HeatRasterSampler, ATriangulatedMapIsSampledAlikeInEveryUnit) {
    // Builds a 6 x 6 scan with spacing 0.5 in x and 0.25 in y, shifted by offset and scaled by
    // unit. It samples 37 x 37 points in steps of 2.5 / 30 and 1.25 / 30, three steps beyond the
    // scan on every side.
    const auto pixels = [](double unit, double offset) {
        std::vector<double> x, y, z;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) {
                x.push_back((offset + 0.5 * i) * unit);
                y.push_back((offset + 0.25 * j) * unit);
                // Pixel (column, row) falls at scan index (column / 6, row / 6), giving the value
                // 1 + 2 * column / 6 - 3 * row / 6 checked below.
                z.push_back(1.0 + 2.0 * i - 3.0 * j);
            }
        }
        const auto t = buildDelaunayLinear(x, y, z);
        EXPECT_TRUE(t.ok);
        const auto sampler = triangleSampler(t);
        EXPECT_TRUE(sampler.trianglesUsable());
        std::vector<double> shown;
        for (int row = -3; row <= 33; ++row) {
            for (int column = -3; column <= 33; ++column) {
                shown.push_back(sampler.value((offset + 2.5 * column / 30.0) * unit, (offset + 1.25 * row / 30.0) * unit));
            }
        }
        return shown;
    };
    for (const double offset : {0.0, 100.0}) {
        const std::vector<double> inOnes = pixels(1.0, offset);
        for (int row = -3, k = 0; row <= 33; ++row) {
            for (int column = -3; column <= 33; ++column, ++k) {
                // Columns and rows 0 to 30 span the scan exactly. The three extra steps on each
                // side lie outside the hull and must be NaN.
                const bool inside = row >= 0 && row <= 30 && column >= 0 && column <= 30;
                if (inside) {
                    EXPECT_NEAR(inOnes[k], 1.0 + 2.0 * column / 6.0 - 3.0 * row / 6.0, 1e-9) << column << "," << row;
                } else {
                    EXPECT_TRUE(std::isnan(inOnes[k])) << column << "," << row;
                }
            }
        }
        // Units from 1e-7 to 1e3, with and without an offset of 100, must give the same pixels as
        // unit 1.
        for (const double unit : {1e-7, 1e-6, 1e-3, 1e3}) {
            const std::vector<double> shown = pixels(unit, offset);
            ASSERT_EQ(shown.size(), inOnes.size());
            for (std::size_t k = 0; k < shown.size(); ++k) {
                if (std::isnan(inOnes[k])) {
                    EXPECT_TRUE(std::isnan(shown[k])) << "unit " << unit << ", offset " << offset << ", pixel " << k;
                } else {
                    EXPECT_NEAR(shown[k], inOnes[k], 1e-9) << "unit " << unit << ", offset " << offset << ", pixel " << k;
                }
            }
        }
    }
}

TEST(HeatRasterSampler, TrianglesWithoutAreaAreUnusableAndGiveNaN) {
    // (0, 0), (1, 1e-25) and (2, 0) are almost collinear, so the one triangle has next to no area.
    const auto sampler = HeatRasterSampler(nullptr, 0, 0, 0, 1, 0, 1, mode(HeatInterpolation::DelaunayLinear),
                                           shared({0, 1, 2}), shared({0, 1e-25, 0}), shared({1, 2, 3}),
                                           std::make_shared<const std::vector<int>>(std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(sampler.trianglesUsable());
    EXPECT_TRUE(std::isnan(sampler.value(1, 0)));

    const auto badIndex = HeatRasterSampler(nullptr, 0, 0, 0, 1, 0, 1, mode(HeatInterpolation::DelaunayLinear),
                                            shared({0, 1, 0}), shared({0, 0, 1}), shared({1, 2, 3}),
                                            std::make_shared<const std::vector<int>>(std::vector<int>{0, 1, 3}));
    EXPECT_FALSE(badIndex.trianglesUsable());
    EXPECT_TRUE(std::isnan(badIndex.triangleValue(0, 0.1, 0.1)));
}

TEST(UpsampleGrid, RefinesATwoByTwoGridLinearly) {
    // Arguments are rows, cols and a factor. Each dimension becomes (n - 1) * factor + 1, here (2
    // - 1) * 3 + 1 = 4.
    const auto refined = upsampleGrid(shared({0, 1, 2, 3}), 2, 2, 3);
    ASSERT_EQ(refined.rows, 4);
    ASSERT_EQ(refined.cols, 4);
    const auto& v = *refined.values;
    // The first row steps from 0 to 1 in thirds, the last from 2 to 3, and the first column from 0
    // to 2 in steps of 2/3.
    const std::vector<double> firstRow{0, 1.0 / 3, 2.0 / 3, 1}, lastRow{2, 7.0 / 3, 8.0 / 3, 3},
        firstColumn{0, 2.0 / 3, 4.0 / 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i], firstRow[i], 1e-15);
        EXPECT_NEAR(v[i + 4 * 3], lastRow[i], 1e-15);
        EXPECT_NEAR(v[4 * i], firstColumn[i], 1e-15);
    }
}

TEST(UpsampleGrid, BridgesGapsAndExtendsEndsFlat) {
    // Two rows of NaN, 1, NaN, 3 refine to seven columns with originals at 0, 2, 4 and 6. The
    // leading NaN takes the first value, 1. The 1 at position 2 and the 3 at position 6 are joined
    // linearly across the gap.
    const auto refined = upsampleGrid(shared({kMissing, 1, kMissing, 3, kMissing, 1, kMissing, 3}), 2, 4, 2);
    ASSERT_EQ(refined.rows, 3);
    ASSERT_EQ(refined.cols, 7);
    const std::vector<double> row{1, 1, 1, 1.5, 2, 2.5, 3};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ((*refined.values)[i + 7 * j], row[i]) << i << "," << j;
    }
}

TEST(UpsampleGrid, OneFiniteCellFillsItsLineAndEmptyLinesAreBridged) {
    const auto refined = upsampleGrid(shared({kMissing, kMissing, 4, kMissing}), 2, 2, 2);
    ASSERT_EQ(refined.cols, 3);
    // Row pass: the first row stays NaN, the second is 4 throughout; the
    // column pass then carries the 4 into the first row.
    for (double v : *refined.values) EXPECT_EQ(v, 4.0);
    // With no finite cell the grid still grows to 3 x 3, but every value stays NaN.
    const auto empty = upsampleGrid(shared({kMissing, kMissing, kMissing, kMissing}), 2, 2, 2);
    ASSERT_EQ(empty.values->size(), 9u);
    for (double v : *empty.values) EXPECT_TRUE(std::isnan(v));
}

TEST(UpsampleGrid, ReturnsTheSameGridWhenThereIsNothingToRefine) {
    const auto values = shared({1, 2, 3});
    // A single row, a single column or a factor of 1 returns the same shared pointer, not a copy.
    for (const auto& [rows, cols, factor] : {std::tuple{1, 3, 3}, std::tuple{3, 1, 3}, std::tuple{3, 1, 1}}) {
        const auto same = upsampleGrid(values, rows, cols, factor);
        EXPECT_EQ(same.values, values);
        EXPECT_EQ(same.rows, rows);
        EXPECT_EQ(same.cols, cols);
    }
    const auto square = shared({1, 2, 3, 4});
    EXPECT_EQ(upsampleGrid(square, 2, 2, 1).values, square);
    // A null grid comes back null.
    EXPECT_EQ(upsampleGrid(nullptr, 2, 2, 3).values, nullptr);
}
