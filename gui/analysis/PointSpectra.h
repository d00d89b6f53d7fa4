#pragma once

#include "core/MethodSpectra.h"
#include "gui/analysis/SpectraOrigin.h"

#include <memory>

namespace dorvane {

// The simulated spectra the window keeps for a point's result (a run's, a
// calculation's), with what they were made of: whether they still stand for
// a request is theirs to say (SpectraOrigin::serves).
struct PointSpectra {
    std::shared_ptr<const MethodSpectra> spectra;
    std::shared_ptr<const MethodElementalSpectra> elementSpectra;  // null when none came
    SpectraOrigin madeOf;
};

}  // namespace dorvane
