#pragma once

#include <string>

namespace dorvane {

// What a point's simulated spectra are made with: what its simulation reads
// (SimulationInputs::fingerprint: the project's settings a simulation reads
// and the values it is given) and whether element spectra were asked for.
struct SimulationSettings {
    std::string fingerprint;
    bool elementSpectra = false;

    // Whether what was made with these settings serves a request made with
    // `wanted`: made of the same inputs, with element spectra when those are
    // wanted (a calculation asked for them may still have found none).
    bool serves(const SimulationSettings& wanted) const {
        return fingerprint == wanted.fingerprint && (elementSpectra || !wanted.elementSpectra);
    }
    // The same inputs, element spectra or not: the total spectrum stands.
    bool sameSettings(const SimulationSettings& other) const { return serves({other.fingerprint, false}); }
};

}  // namespace dorvane
