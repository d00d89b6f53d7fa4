#pragma once

#include <QString>

namespace dorvane {

// Renders the window with the heat maps of the fitted example map at every
// screenshot size in both themes (heatmap-window-<theme>-<size>.png), and the
// heat-map view (gold thickness, chi-square and gold at a depth) in every
// interpolation mode at the default size (heatmap-<quantity>-<mode>.png).
bool saveHeatmapScreenshots(const QString& baseDir, const QString& output);

}  // namespace dorvane
