#pragma once

#include "gui/analysis/SharedArrays.h"

namespace dorvane {

// Delaunay triangulation of a map's samples for linear interpolation inside
// each triangle.
struct HeatTriangulation {
    // Vertices: the usable samples, duplicates merged, sorted by x then y.
    SharedDoubles x;
    SharedDoubles y;
    SharedDoubles z;
    // Three vertex indices per triangle, each triple counter-clockwise.
    SharedInts triangles;
    // Value range of the usable samples before merging, never empty.
    double zmin = 0.0;
    double zmax = 0.0;
    bool ok = false;
};

}  // namespace dorvane
