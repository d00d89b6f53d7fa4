#pragma once

#include "gui/analysis/SharedArrays.h"

namespace dorvane {

struct UpsampledGrid {
    SharedDoubles values;
    int rows = 0;
    int cols = 0;
};

// Refines a row-major grid to factor (n - 1) + 1 nodes per axis, linearly
// along rows, then along columns. Within a row (or column) gaps of NaN are
// bridged between the finite cells and the ends continue flat; a row without
// finite cell stays NaN. Grids of one row or column, or factor <= 1, come
// back unchanged.
UpsampledGrid upsampleGrid(SharedDoubles values, int rows, int cols, int factor);

}  // namespace dorvane
