#pragma once

#include <string>

namespace dorvane {

// What a point's simulated spectra are made with besides its values: the
// project's settings a simulation reads (simulationFingerprint) and whether
// element spectra were asked for. The spectra the window keeps for a point,
// a calculation in flight and a calculation that failed each carry the one
// they were made with, and this alone says whether they still stand.
struct SimulationSettings {
    std::string fingerprint;
    bool elementSpectra = false;

    // Whether what was made with these settings serves a request made with
    // `wanted`: made of the same settings, with element spectra when those
    // are wanted (a calculation asked for them may still have found none).
    bool serves(const SimulationSettings& wanted) const {
        return fingerprint == wanted.fingerprint && (elementSpectra || !wanted.elementSpectra);
    }
    // The same settings, element spectra or not: the total spectrum stands.
    bool sameSettings(const SimulationSettings& other) const { return serves({other.fingerprint, false}); }
};

}  // namespace dorvane
