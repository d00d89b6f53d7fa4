#pragma once

#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/SharedArrays.h"

#include <array>
#include <optional>
#include <utility>

namespace dorvane {

// Drawing choices of the heat maps that need no widget.

// One stop of the maps' colour map: position in 0..1 and its RGB colour.
struct ColourStop {
    double position;
    int red;
    int green;
    int blue;
};

// Viridis from (68, 1, 84) at 0 to (253, 231, 37) at 1, with the stops between.
const std::array<ColourStop, 9>& viridisStops();

// Colour range of one map: the user limits where set, else the map's value
// range. A flat map without user limits (its range no wider than the 1e-9
// the gridding gives it) is shown in the middle of a range 10 % of its value
// to either side, or 0.5 for a value of 0, so its value can be read from the
// bar. Another range that is empty or reversed gets a width of 1e-9 so the
// colour map stays defined.
std::pair<double, double> heatmapColourRange(double zmin, double zmax, std::optional<double> userMin,
                                             std::optional<double> userMax);

// The maximum that the colour-limits dialog stores: the one entered, or the
// smallest step above the minimum when it is not above it.
double storedColourMaximum(double minimum, double maximum);

// Most major and minor ticks of an axis over [lower, upper]: an extent not
// above 1e-4 of the coordinates' size, whatever their unit, leaves room for
// few labels (major 2 or 4, minor 1 or 2 by axis), else 8 and 4.
std::pair<int, int> heatmapAxisTicks(double lower, double upper, int narrowMajor, int narrowMinor);

// The ring around the selected sample on the maps: diameter and pen width,
// in pixels.
constexpr int kSelectedRingDiameter = 12;
constexpr int kSelectedRingPenWidth = 3;

// Pixels kept free inside a map's canvas on every side of the range its
// axes show: a sample on the edge of the range, and the ring around it,
// stay whole.
int heatmapCanvasMargin();

// The kernel that samples a computed map in a mode: the upsampled grid is
// shown cell by cell, IDW grids bilinearly, a Delaunay map by its triangles
// (or cell by cell on its nearest-sample fallback grid).
int heatmapKernel(HeatInterpolation mode, bool triangulated);

// The grid a computed map is drawn from in a mode, with the kernel that
// samples it: the computed grid, refined by `upsamplingFactor` in the mode
// Upsampling (a triangulated map has none and keeps its triangles).
struct DrawnGrid {
    SharedDoubles values;
    int rows = 0;
    int cols = 0;
    int kernel = 0;
};
DrawnGrid drawnGrid(HeatInterpolation mode, SharedDoubles values, int rows, int cols, bool triangulated,
                    int upsamplingFactor);

}  // namespace dorvane
