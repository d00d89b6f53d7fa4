#pragma once

#include <string>
#include <vector>

#include "gui/analysis/CancellationCheck.h"
#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/SharedArrays.h"

namespace dorvane {

// What the gridding task needs of one map; the view fills it on the GUI
// thread and the task works on its own copy.
struct HeatMapSpec {
    HeatInterpolation mode = HeatInterpolation::Linear;
    int gridSize = 0;
    double power = 1.0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    std::vector<double> x, y, z;
};

// One computed map: a grid (values, rows, cols) or, when triangulated, the
// triangulation's vertices and triangles.
struct HeatMapData {
    bool ok = false;
    bool triangulated = false;
    SharedDoubles values;
    int rows = 0;
    int cols = 0;
    SharedDoubles x, y, z;
    SharedInts triangles;
    double zmin = 0.0;
    double zmax = 0.0;
    // Why the gridding failed with an exception; empty otherwise.
    std::string error;
};

// Grids one map as its mode asks: cell averaging with two neighbour-mean
// passes (hole filling too for Linear, Quadratic and Cubic), inverse
// distance for IDW, or a Delaunay triangulation that falls back to the
// nearest-sample grid of at least 60 nodes when the samples span no area.
// Never throws: an exception (memory exhausted, say) comes back as ok =
// false with its message, since it must not cross into the thread that
// collects the result. A cancelled computation returns ok = false.
HeatMapData computeHeatMap(const HeatMapSpec& spec, const CancellationCheck& cancelled = {});

}  // namespace dorvane
