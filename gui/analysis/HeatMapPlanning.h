#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gui/analysis/HeatInterpolation.h"

namespace dorvane {

// Choices of the heat-map view that do not depend on widgets.

// The mode a preference text names: "none"/"nearest", "quadratic", "cubic",
// "idw", "upsampling", "delaunaylinear"/"tricontourf" in any ASCII case;
// every other text is Linear.
HeatInterpolation interpolationModeFromKey(const std::string& text);

// The preference text of a mode; "Linear" for a value outside the modes.
std::string interpolationModeName(HeatInterpolation mode);

// Cache key of one map, e.g. "Fe|40|500|Linear|160": quantity, depth step,
// depth x 1000 rounded (halves away from zero), mode name and grid size.
std::string heatmapCacheKey(const std::string& quantity, int depthStep, double depth, HeatInterpolation mode,
                            int gridSize);

// Nodes per axis of a map of sampleCount samples: 2 sqrt(N) within 120..400
// for the cell-averaging modes; for IDW and DelaunayLinear the preference
// viewer_gridSize within 16..128 when it is 1 or more, else a size that
// grows with the sample count.
int heatmapGridSize(HeatInterpolation mode, std::size_t sampleCount, int gridSizePreference);

// The box of the positions whose x and y are both finite, and their number;
// without any, the bounds are infinite with the lower above the upper.
struct FinitePositionBox {
    double xmin;
    double xmax;
    double ymin;
    double ymax;
    std::size_t count = 0;
};
FinitePositionBox finitePositionBox(const std::vector<double>& x, const std::vector<double>& y);

// Why a map cannot be drawn over these sample positions, as the map says it
// in two lines: a map needs positions that span an area, and one point, or
// points that share one position or one X or Y value, span none. Empty when
// the finite positions span an area, or when no position is finite.
std::string undrawableMapNotice(const std::vector<double>& x, const std::vector<double>& y);

// What the map of a chosen element says when the project's layers no longer
// hold it (another project was opened since it was chosen), in the words of
// undrawableMapNotice; mode is the Show entry it was chosen with.
std::string missingElementNotice(const std::string& element, const std::string& mode);

// Keeps every s-th sample (s = ceil(N / cap)) when there are more than cap.
void thinSamples(std::size_t cap, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z);

}  // namespace dorvane
