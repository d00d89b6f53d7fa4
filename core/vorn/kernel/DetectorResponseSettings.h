#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>

namespace vorn::kernel {

// What the detector response of a case needs, gathered from the setup,
// detector and calculation settings. fwhmKeV and beamSpreadKeV are the values
// in force for the case (its own when given, else the setup's).
struct DetectorResponseSettings {
  double fwhmKeV = 0.0;
  double beamSpreadKeV = 0.0;
  DetectorType type = DetectorType::SolidState;
  double tofFreeFlightPathM = 1.0;
  double tofTimeResolutionNs = 1.0;  // FWHM
  double electrostaticDeltaEoverE = 0.02;  // relative FWHM
  StragglingDistributionShape shape = StragglingDistributionShape::AsymmetricGaussian;
  BrickDepositionMode brickDepositionMode = BrickDepositionMode::Accurate;
  std::int32_t maxBrickSubsources = 32;
  double targetDepositionEnergyStepKeV = 0.0;
  double adaptiveErrorTolerance = 0.001;
};

}  // namespace vorn::kernel
