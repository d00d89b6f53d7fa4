#include "gui/analysis/HeatMapDrawingRules.h"

#include "gui/analysis/GridUpsampling.h"
#include "gui/analysis/RelativeTolerance.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dorvane {

namespace {

// An axis whose extent is below this share of its coordinates' size has
// labels of many digits that differ only in the last ones.
constexpr double kNarrowShare = 1e-4;

}  // namespace

const std::array<ColourStop, 9>& viridisStops() {
    static const std::array<ColourStop, 9> stops{{{0.0, 68, 1, 84},
                                                  {0.13, 71, 44, 122},
                                                  {0.25, 59, 81, 139},
                                                  {0.38, 44, 113, 142},
                                                  {0.5, 33, 145, 140},
                                                  {0.63, 39, 173, 129},
                                                  {0.75, 92, 200, 99},
                                                  {0.88, 170, 220, 50},
                                                  {1.0, 253, 231, 37}}};
    return stops;
}

std::pair<double, double> heatmapColourRange(double zmin, double zmax, std::optional<double> userMin,
                                             std::optional<double> userMax) {
    // The gridding widens a flat map's range by only 1e-9, which its colour
    // bar shows as one repeated tick; the value must be readable from the bar.
    constexpr double kFlatWidth = 2e-9;
    if (!userMin && !userMax && std::isfinite(zmin) && std::isfinite(zmax) &&
        zmax - zmin <= kFlatWidth * std::max(1.0, std::fabs(zmin))) {
        const double half = zmin != 0.0 ? 0.1 * std::fabs(zmin) : 0.5;
        return {zmin - half, zmin + half};
    }
    const double lower = userMin.value_or(zmin);
    double upper = userMax.value_or(zmax);
    if (!(lower < upper)) upper = lower + 1e-9;
    return {lower, upper};
}

double storedColourMaximum(double minimum, double maximum) {
    return maximum > minimum ? maximum : minimum + 2.220446049250313e-16;
}

std::pair<int, int> heatmapAxisTicks(double lower, double upper, int narrowMajor, int narrowMinor) {
    const double size = std::max(std::fabs(lower), std::fabs(upper));
    if (!(upper - lower > toleranceAt(size, kNarrowShare))) return {narrowMajor, narrowMinor};
    return {8, 4};
}

int heatmapCanvasMargin() {
    // The ring's pen is centred on its outline; one pixel more for the
    // antialiased edge.
    return static_cast<int>(std::ceil(kSelectedRingDiameter / 2.0 + kSelectedRingPenWidth / 2.0)) + 1;
}

int heatmapKernel(HeatInterpolation mode, bool triangulated) {
    switch (mode) {
    case HeatInterpolation::Upsampling:
        return static_cast<int>(HeatInterpolation::None);
    case HeatInterpolation::IDW:
        return static_cast<int>(HeatInterpolation::Linear);
    case HeatInterpolation::DelaunayLinear:
        return static_cast<int>(triangulated ? HeatInterpolation::DelaunayLinear : HeatInterpolation::None);
    default:
        return static_cast<int>(mode);
    }
}

DrawnGrid drawnGrid(HeatInterpolation mode, SharedDoubles values, int rows, int cols, bool triangulated,
                    int upsamplingFactor) {
    DrawnGrid drawn{std::move(values), rows, cols, heatmapKernel(mode, triangulated)};
    if (mode == HeatInterpolation::Upsampling && drawn.values) {
        UpsampledGrid finer = upsampleGrid(drawn.values, drawn.rows, drawn.cols, upsamplingFactor);
        drawn.values = std::move(finer.values);
        drawn.rows = finer.rows;
        drawn.cols = finer.cols;
    }
    return drawn;
}

}  // namespace dorvane
