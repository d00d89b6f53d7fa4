/*
 * Turns one map's samples into drawable data. computeHeatMap guards gridMap, which picks a
 * gridding routine by mode, and fromGrid copies a grid result into HeatMapData. The copied value
 * array is shared with the grid, not duplicated.
 */
#include "gui/analysis/HeatMapComputation.h"

#include <algorithm>
#include <exception>

#include "gui/analysis/ScatteredGridding.h"

namespace dorvane {
namespace {

// A failed grid gives default data: ok is false and no error is set.
HeatMapData fromGrid(const HeatGrid& grid) {
    HeatMapData data;
    if (!grid.ok) return data;
    data.ok = true;
    data.values = grid.values;
    data.rows = grid.rows;
    data.cols = grid.cols;
    data.zmin = grid.zmin;
    data.zmax = grid.zmax;
    return data;
}

HeatMapData gridMap(const HeatMapSpec& spec, const CancellationCheck& cancelled) {
    switch (spec.mode) {
        case HeatInterpolation::IDW:
            return fromGrid(gridByInverseDistance(spec.x, spec.y, spec.z, spec.xmin, spec.xmax, spec.ymin, spec.ymax,
                                                  spec.gridSize, spec.power, cancelled));
        case HeatInterpolation::DelaunayLinear: {
            const auto t = buildDelaunayLinear(spec.x, spec.y, spec.z, cancelled);
            if (!t.ok) {
                // A cancelled triangulation returns empty data instead of spending time on the
                // nearest-sample fallback.
                if (isCancelled(cancelled)) return {};
                return fromGrid(gridByNearestSample(spec.x, spec.y, spec.z, spec.xmin, spec.xmax, spec.ymin, spec.ymax,
                                                    std::max(spec.gridSize, 60), cancelled));
            }
            HeatMapData data;
            data.ok = true;
            data.triangulated = true;
            data.x = t.x;
            data.y = t.y;
            data.z = t.z;
            data.triangles = t.triangles;
            data.zmin = t.zmin;
            data.zmax = t.zmax;
            return data;
        }
        case HeatInterpolation::Linear:
        case HeatInterpolation::Quadratic:
        case HeatInterpolation::Cubic:
            // The same cell averaging as None and Upsampling, but with the boolean argument set to
            // true.
            return fromGrid(gridByCellAverage(spec.x, spec.y, spec.z, spec.xmin, spec.xmax, spec.ymin, spec.ymax,
                                              spec.gridSize, 2, true, cancelled));
        // Upsampling grids like None here; its refinement is applied later, when drawnGrid
        // prepares the grid for drawing.
        case HeatInterpolation::None:
        case HeatInterpolation::Upsampling:
            break;
    }
    return fromGrid(gridByCellAverage(spec.x, spec.y, spec.z, spec.xmin, spec.xmax, spec.ymin, spec.ymax,
                                      spec.gridSize, 2, false, cancelled));
}

}  // namespace

// The catch-all keeps exceptions of any type inside this call, so callers never receive one.
HeatMapData computeHeatMap(const HeatMapSpec& spec, const CancellationCheck& cancelled) {
    try {
        return gridMap(spec, cancelled);
    } catch (const std::exception& e) {
        HeatMapData failed;
        failed.error = e.what();
        return failed;
    } catch (...) {
        HeatMapData failed;
        failed.error = "unknown error";
        return failed;
    }
}

}  // namespace dorvane
