// Every interpolation mode on the same layout of points, 0.1 um, 1 um, 1 mm
// and 1 m apart: the map is gridded and drawn as the window grids and draws
// it, and at each point's own place it shows that point's own value, in
// every mode and at every scale. A map of micrometres is no flat colour.
#include "gui/analysis/HeatMapComputation.h"
#include "gui/analysis/HeatMapDrawingRules.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/HeatRasterSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dorvane;

namespace {

// The window's upsampling factor.
constexpr int kUpsamplingFactor = 3;

struct Layout {
    const char* what;
    int columns;
    int rows;
};

// A grid of columns x rows points `pitch` metres apart from (x0, y0), each
// with a value of its own: 100 at the first point, growing by 10 a column
// and by 7 a row, so that no two points share one.
HeatMapSpec gridOfPoints(const Layout& layout, double pitch, double x0, double y0, HeatInterpolation mode) {
    HeatMapSpec spec;
    spec.mode = mode;
    for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            spec.x.push_back(x0 + pitch * column);
            spec.y.push_back(y0 + pitch * row);
            spec.z.push_back(100.0 + 10.0 * column + 7.0 * row * layout.columns);
        }
    }
    const FinitePositionBox box = finitePositionBox(spec.x, spec.y);
    spec.xmin = box.xmin;
    spec.xmax = box.xmax;
    spec.ymin = box.ymin;
    spec.ymax = box.ymax;
    spec.gridSize = heatmapGridSize(mode, spec.x.size(), 0);
    return spec;
}

const HeatInterpolation kModes[] = {HeatInterpolation::None,      HeatInterpolation::Linear,
                                    HeatInterpolation::Quadratic, HeatInterpolation::Cubic,
                                    HeatInterpolation::IDW,       HeatInterpolation::Upsampling,
                                    HeatInterpolation::DelaunayLinear};

}  // namespace

TEST(HeatMapModesAtEveryScale, EachPointsOwnValueStandsAtItsPlaceInEveryMode) {
    const Layout layouts[] = {{"a 2 x 2 grid", 2, 2}, {"a 4 x 4 grid", 4, 4}};
    struct Scale {
        const char* what;
        double pitch;  // metres
        double x0;
        double y0;
    };
    const Scale scales[] = {
        {"0.1 um", 1e-7, 0.0, 0.0},
        {"1 um", 1e-6, 0.0, 0.0},
        {"1 um, 5 mm from the origin", 1e-6, 5e-3, 2e-3},
        {"1 mm", 1e-3, 0.0, 0.0},
        {"1 m", 1.0, 0.0, 0.0},
    };
    for (const Layout& layout : layouts) {
        for (const Scale& scale : scales) {
            for (const HeatInterpolation mode : kModes) {
                const std::string what = std::string(layout.what) + " " + scale.what + " apart, " +
                                         interpolationModeName(mode);
                const HeatMapSpec spec = gridOfPoints(layout, scale.pitch, scale.x0, scale.y0, mode);
                const HeatMapData map = computeHeatMap(spec);
                ASSERT_TRUE(map.ok) << what;
                // Triangulated in the Delaunay mode, as every grid of points is.
                EXPECT_EQ(map.triangulated, mode == HeatInterpolation::DelaunayLinear) << what;
                const DrawnGrid drawn =
                    drawnGrid(mode, map.values, map.rows, map.cols, map.triangulated, kUpsamplingFactor);
                const HeatRasterSampler raster(drawn.values, drawn.cols, drawn.rows, spec.xmin, spec.xmax, spec.ymin,
                                               spec.ymax, drawn.kernel, map.x, map.y, map.z, map.triangles);
                const auto [lowest, highest] = std::minmax_element(spec.z.begin(), spec.z.end());
                // A thousandth of the values' range: far below a shade of the
                // colour map, far above what an inverse-distance weight of a
                // sample that meets a node leaves to the others.
                const double tolerance = 1e-3 * (*highest - *lowest);
                for (std::size_t i = 0; i < spec.x.size(); ++i) {
                    EXPECT_NEAR(raster.value(spec.x[i], spec.y[i]), spec.z[i], tolerance)
                        << what << ": point " << i;
                }
            }
        }
    }
}
