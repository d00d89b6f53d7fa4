#pragma once

#include "core/MethodSpectra.h"
#include "gui/analysis/SimulationSettings.h"

#include <memory>

namespace dorvane {

// The simulated spectra the window keeps for a point's result (a run's, a
// calculation's), with the settings they were made with: whether they still
// stand for a request is theirs to say (SimulationSettings::serves).
struct PointSpectra {
    std::shared_ptr<const MethodSpectra> spectra;
    std::shared_ptr<const MethodElementalSpectra> elementSpectra;  // null when none came
    SimulationSettings madeWith;
};

}  // namespace dorvane
