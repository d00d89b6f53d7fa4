#pragma once

namespace dorvane {

// The experiment setup of one simulated case. The first seven fields are also
// fit parameters (method name + "_" + field name); the times never are.
struct SetupParameters {
    double particlesSr = 1e11;         // incident particles x detector solid angle
    double calibrationOffset = 0.0;    // keV
    double calibrationLinear = 2.6;    // keV per channel
    double calibrationQuadratic = 0.0; // keV per channel^2
    double fwhm = 25.0;                // detector resolution, keV
    double beamEnergy = 2950.0;        // keV
    double beamSpread = 0.0;           // keV
    double realTime = 0.0;             // s; 0 = not given
    double liveTime = 0.0;             // s; 0 = not given
};

}  // namespace dorvane
