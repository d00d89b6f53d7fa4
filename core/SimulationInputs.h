#pragma once

#include "config/ParameterConstraint.h"
#include "core/Fnv1aHash.h"

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

class InputConfig;

// What the simulated spectra of a sample point are made of, read from a
// project as its simulation reads it. IBAChi2 reads the spectrum folder and
// each method's file suffix, parser id and default times; IBAMethod each
// method's simulator and reference file; LayerModel the layers' species and
// their order, profile kinds and degrees, roughness, porosity, sublayers and
// their scaling; and the simulation is given the values valuesOf completes.
// Nothing else of a project changes a simulated spectrum: the fit's and the
// optimiser's settings, a method's regions, weight and chi-square form, a
// parameter's bounds and status, the exports, the result folder, the sample
// list and its selection, the layers' densities are read by the fit or the
// views only; a layer's thickness and a composition's amounts, and a value
// of Analysis.Parameters, only as values a point's stored one may replace.
// Beside the settings a simulation reads files (the measured spectra's
// times, the reference files, the parser definitions), which no fingerprint
// of settings holds.
//
// Immutable once made: one object may serve several threads.
class SimulationInputs {
public:
    using Values = std::vector<std::pair<std::string, double>>;

    // Never throws: a layer model that cannot be read is held as its
    // settings are written, and valuesOf throws its error.
    explicit SimulationInputs(const InputConfig& config);

    // The values a simulation of a point whose result holds `stored` is
    // given: the model's defaults (get_all_parameters), then
    // Analysis.Parameters, then `stored`, then every link's parameters set to
    // its factor (its own value among these, else the link's) times their
    // ratios. Links are left out; sorted by name. Throws what reading the
    // layer model threw.
    Values valuesOf(const Values& stored) const;

    // Identifies what a simulation of such a point reads: the settings above
    // and valuesOf(stored), as the 64-bit FNV-1a hash in decimal text. Two
    // points of one project with other stored values that complete to the
    // same values have the same fingerprint.
    std::string fingerprint(const Values& stored) const;

private:
    std::map<std::string, double> completed(const Values& stored) const;

    Fnv1aHash m_settings;
    std::map<std::string, double> m_defaults;
    std::vector<ParameterConstraint> m_links;
    std::exception_ptr m_modelError;
};

}  // namespace dorvane
