/*
 * Plain value record that DetectorConfig::data() fills; each initialiser equals the matching
 * default in DetectorConfig::defineDefaults.
 */
#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Typed snapshot of the detector section.
struct DetectorConfigData {
    DetectorType type = DetectorType::SolidState;
    std::int64_t channels = 0;
    double ssThicknessUm = 500.0;
    double tofFreeFlightPathM = 1.0;
    double tofTimeResolutionNs = 1.0;
    double electrostaticDeltaEoverE = 0.02;
    double beamSpotFwhmMm = 0.0;
    double detectorApertureFwhmMm = 0.0;
    double detectorDistanceMm = 0.0;
    double solidAngleSr = 1.0;
    double apertureWidthMm = 0.0;
    double apertureHeightMm = 0.0;
    double tiltDeg = 0.0;
    double azimuthDeg = 0.0;
    // These six lists keep their stored lengths; nothing in this record ties their lengths to one
    // another.
    std::vector<std::string> speciesResponseSpecies;
    std::vector<double> speciesResponseCalibrationOffset;
    std::vector<double> speciesResponseCalibrationLinear;
    std::vector<double> speciesResponseCalibrationQuadratic;
    std::vector<double> speciesResponsePhdKeV;
    std::vector<double> speciesResponseExtraFwhmKeV;
};

}  // namespace vorn
