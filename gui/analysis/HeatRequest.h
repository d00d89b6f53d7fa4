#pragma once

#include "gui/analysis/HeatMapComputation.h"

#include <QString>

#include <string>

namespace dorvane {

// One map that the heat-map view asks the gridding task for: the map's spec
// plus its title, cache key, depth step and plot slot, copied into the task.
struct HeatRequest {
    QString name;
    std::string key;
    int depthStep = -1;
    int index = 0;
    HeatMapSpec spec;
};

}  // namespace dorvane
