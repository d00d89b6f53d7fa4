#pragma once

#include <QString>

namespace dorvane {

// Renders the window with the heat maps of the fitted example map at every
// screenshot size in both themes (heatmap-window-<theme>-<size>.png), and the
// heat-map view (gold thickness, chi-square and gold at a depth) in every
// interpolation mode at the default size (heatmap-<quantity>-<mode>.png).
// The map cut to two points on one row and to one point shows the Fit
// Status map, the gold thickness map and the element maps at every size in
// both themes (fit-status-few-points-<case>-<theme>-<size>.png,
// heatmap-few-points-<case>-<theme>-<size>.png,
// heatmap-few-points-elements-<case>-<theme>-<size>.png). The demo's three
// element maps are shown at every size in both themes
// (heatmap-three-maps-<theme>-<size>.png), and so are the maps of lists
// without values: the map before a run, the demo opened after the fitted
// map, two fitted points cut to one without a result, and an emptied list
// (heatmap-without-values-<case>-<theme>-<size>.png).
bool saveHeatmapScreenshots(const QString& baseDir, const QString& output);

}  // namespace dorvane
