#pragma once

#include "gui/analysis/SharedArrays.h"

namespace dorvane {

// A regular grid of map values: row j, column i at values[i + cols * j]; the
// row runs along y, the column along x. NaN marks a cell without value.
struct HeatGrid {
    SharedDoubles values;
    int rows = 0;
    int cols = 0;
    // Value range of the samples, never empty (zmax > zmin).
    double zmin = 0.0;
    double zmax = 0.0;
    // False when nothing could be gridded; the other fields mean nothing then.
    bool ok = false;
};

}  // namespace dorvane
