/*
 * Checks computeHeatMap on small synthetic scans. Gridded modes return a value array, and the
 * Delaunay mode returns triangles over the samples. Collinear samples fall back to a grid. The
 * optional second argument, a polled callable, cancels a map, and an exception it throws comes
 * back as a failed result carrying its message.
 */
#include "gui/analysis/HeatMapComputation.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

using namespace dorvane;

namespace {

// Samples sit at integer positions 0 to 9 on both axes with z = i + 10j, so each value is unique,
// running from 0 at (0,0) to 99 at (9,9).
HeatMapSpec squareScan(HeatInterpolation mode, int gridSize) {
    HeatMapSpec spec;
    spec.mode = mode;
    spec.gridSize = gridSize;
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            spec.x.push_back(i);
            spec.y.push_back(j);
            spec.z.push_back(i + 10 * j);
        }
    }
    spec.xmin = 0;
    spec.xmax = 9;
    spec.ymin = 0;
    spec.ymax = 9;
    return spec;
}

}  // namespace

TEST(HeatMapComputation, EachModeGridsOrTriangulates) {
    for (auto mode : {HeatInterpolation::None, HeatInterpolation::Linear, HeatInterpolation::Quadratic,
                      HeatInterpolation::Cubic, HeatInterpolation::IDW, HeatInterpolation::Upsampling}) {
        // A grid size of 40 gives 40 x 40 = 1600 values spanning the samples' range 0 to 99.
        const auto data = computeHeatMap(squareScan(mode, 40));
        ASSERT_TRUE(data.ok) << static_cast<int>(mode);
        EXPECT_FALSE(data.triangulated);
        EXPECT_EQ(data.rows, 40);
        EXPECT_EQ(data.values->size(), 1600u);
        EXPECT_EQ(data.zmin, 0.0);
        EXPECT_EQ(data.zmax, 99.0);
    }
    const auto triangulated = computeHeatMap(squareScan(HeatInterpolation::DelaunayLinear, 80));
    ASSERT_TRUE(triangulated.ok);
    EXPECT_TRUE(triangulated.triangulated);
    EXPECT_EQ(triangulated.x->size(), 100u);
    // A 10 x 10 lattice has 9 x 9 cells, two triangles each, three indices per triangle: 486
    // entries.
    EXPECT_EQ(triangulated.triangles->size(), 9u * 9u * 2u * 3u);
    EXPECT_FALSE(triangulated.values);
}

TEST(HeatMapComputation, HolesAreFilledOnlyForTheSmoothKernels) {
    auto sparse = squareScan(HeatInterpolation::None, 120);
    EXPECT_TRUE(computeHeatMap(sparse).values->size() > 0);
    auto countEmpty = [](const HeatMapData& d) {
        int empty = 0;
        // v != v holds only for NaN, so this counts empty cells.
        for (double v : *d.values) empty += v != v;
        return empty;
    };
    // A 120 grid over 100 samples leaves cells unreached; None and Upsampling keep them NaN, Cubic
    // fills them.
    EXPECT_GT(countEmpty(computeHeatMap(sparse)), 0);
    sparse.mode = HeatInterpolation::Upsampling;
    EXPECT_GT(countEmpty(computeHeatMap(sparse)), 0);
    sparse.mode = HeatInterpolation::Cubic;
    EXPECT_EQ(countEmpty(computeHeatMap(sparse)), 0);
}

TEST(HeatMapComputation, SamplesOnOneDiagonalFallBackToTheNearestSampleGrid) {
    HeatMapSpec spec;
    spec.mode = HeatInterpolation::DelaunayLinear;
    spec.gridSize = 32;
    for (int i = 0; i < 20; ++i) {
        spec.x.push_back(i);
        spec.y.push_back(2 * i);
        spec.z.push_back(i);
    }
    spec.xmin = 0;
    spec.xmax = 19;
    spec.ymin = 0;
    spec.ymax = 38;
    // All points lie on y = 2x, so the result is a 60 x 60 grid rather than 32, with its first and
    // last cells holding the end values 0 and 19.
    const auto data = computeHeatMap(spec);
    ASSERT_TRUE(data.ok);
    EXPECT_FALSE(data.triangulated);
    EXPECT_EQ(data.rows, 60);
    EXPECT_EQ(data.cols, 60);
    EXPECT_EQ((*data.values)[0], 0.0);
    EXPECT_EQ(data.values->back(), 19.0);
}

TEST(HeatMapComputation, ExceptionsComeBackAsAFailedMapWithTheirMessage) {
    const auto failing = [] () -> bool { throw std::runtime_error("grid exploded"); };
    const auto data = computeHeatMap(squareScan(HeatInterpolation::Linear, 40), failing);
    EXPECT_FALSE(data.ok);
    EXPECT_EQ(data.error, "grid exploded");
    const auto outOfMemory = [] () -> bool { throw std::bad_alloc(); };
    const auto starved = computeHeatMap(squareScan(HeatInterpolation::DelaunayLinear, 40), outOfMemory);
    EXPECT_FALSE(starved.ok);
    EXPECT_FALSE(starved.error.empty());
}

TEST(HeatMapComputation, CancelledMapsEndWithoutResultOrFallback) {
    int polls = 0;
    // Cancelling leaves the error text empty, unlike a thrown exception.
    const auto data = computeHeatMap(squareScan(HeatInterpolation::DelaunayLinear, 40), [&] { return ++polls > 0; });
    EXPECT_FALSE(data.ok);
    EXPECT_TRUE(data.error.empty());
    EXPECT_EQ(polls, 2) << "one poll ends the triangulation, one more stops the fallback";
    EXPECT_FALSE(computeHeatMap(squareScan(HeatInterpolation::IDW, 40), [] { return true; }).ok);
}
