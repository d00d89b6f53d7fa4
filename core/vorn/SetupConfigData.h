#pragma once

#include <string>

namespace vorn {

// Typed snapshot of the setup section.
struct SetupConfigData {
    std::string beamSpecies = "He4";
    double beamEnergyKeV = 1700.0;
    double beamSpreadKeV = 0.0;
    double thetaDeg = 170.0;
    double alphaDeg = 0.0;
    double betaDeg = 0.0;
    double calibrationOffset = 0.0;
    double calibrationLinear = 1.0;
    double calibrationQuadratic = 0.0;
    // The section's default is 1e11; a snapshot made without the section
    // counts every particle once.
    double particlesSr = 1.0;
    double detectorFwhmKeV = 15.0;
};

}  // namespace vorn
