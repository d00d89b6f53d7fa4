#pragma once

#include "gui/analysis/SimulationSettings.h"

#include <cstdint>
#include <string>

namespace dorvane {

// What simulated spectra that reach the window from the pool were made of:
// the project (the window's identity of it, new on every open, Clear Project
// and Clear Results, never its name), the point, and what its simulation
// read. The window keeps and draws them only while each of these still
// stands, which the origin of a request made now tells: the one test for the
// shown point's calculation, Calculate Spectrum, a run's and Fit Samples'
// reports alike.
struct SpectraOrigin {
    std::uint64_t project = 0;
    std::string sample;
    SimulationSettings simulation;

    // Whether spectra of this origin serve a request of `wanted`: of the
    // same project and point, made of the same inputs, with element spectra
    // when those are wanted.
    bool serves(const SpectraOrigin& wanted) const {
        return project == wanted.project && sample == wanted.sample && simulation.serves(wanted.simulation);
    }
    // The same, element spectra or not: the total spectrum stands.
    bool sameInputs(const SpectraOrigin& other) const {
        return project == other.project && sample == other.sample && simulation.sameSettings(other.simulation);
    }
};

}  // namespace dorvane
