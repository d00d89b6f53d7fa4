#pragma once

#include <QString>

namespace dorvane {

// Renders the heat-map view of the fitted example map (gold thickness,
// chi-square and gold at a depth) in every interpolation mode to
// heatmap-<quantity>-<mode>.png files in output.
bool saveHeatmapScreenshots(const QString& baseDir, const QString& output);

}  // namespace dorvane
