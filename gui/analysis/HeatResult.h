#pragma once

#include "gui/analysis/HeatInterpolation.h"

#include <QString>

#include <memory>
#include <vector>

namespace dorvane {

// One computed heat map, as the gridding task hands it back to the window and
// as the window caches it. A map is either a grid (rows x cols values) or a
// triangulation (vertices x, y, z and three vertex indices per triangle);
// the arrays are shared read-only so cached maps cost no copies.
struct HeatResult {
    QString name;
    int rows = 0;
    int cols = 0;
    std::shared_ptr<const std::vector<double>> values;
    std::shared_ptr<const std::vector<double>> x;
    std::shared_ptr<const std::vector<double>> y;
    std::shared_ptr<const std::vector<double>> z;
    std::shared_ptr<const std::vector<int>> triangles;
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    double zmin = 0.0;
    double zmax = 0.0;
    bool ok = false;
    bool triangulated = false;
    int index = -1;  // slot among the map plots; -1 for a cached map
    QString label;   // the cache key
    int depthStep = -1;
    // Why the gridding of this map failed with an exception; empty otherwise.
    // Such a map is shown empty and the text goes to the log view.
    QString error;
    // Why no map can be drawn (no result or no value yet, one point, points
    // on one line, ...); empty otherwise. Such a map shows its samples with
    // this text instead of a map, over the box xmin..xmax, ymin..ymax of
    // their positions (no axes when that box is not finite).
    QString notice;
};

}  // namespace dorvane
