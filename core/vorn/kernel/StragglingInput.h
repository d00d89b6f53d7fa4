#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>

namespace vorn::kernel {

// Everything one simulation step needs to estimate its energy straggling.
// Energies in keV, masses in u, thickness in 1e15 atoms/cm2, stopping in keV
// per 1e15 atoms/cm2 (the carried variance takes only ratios of it; the
// nuclear term squares the nuclear energy loss), variances in keV^2.
struct StragglingInput {
  EnergyLossStragglingModel model = EnergyLossStragglingModel::Bohr;
  CompoundStragglingMode compoundMode = CompoundStragglingMode::Simple;
  std::int32_t projectileZ = 0;
  double projectileMassAmu = 0.0;
  std::int32_t targetZ = 0;
  double targetMassAmu = 0.0;
  double energyKeV = 0.0;
  double outgoingEnergyKeV = 0.0;  // energy scale of the geometric term
  double thickness = 0.0;
  double electronicStoppingIn = 0.0;
  double electronicStoppingOut = 0.0;
  double nuclearStoppingIn = 0.0;
  double nuclearStoppingOut = 0.0;
  double varianceIn = 0.0;  // variance carried into the step
  double compoundFactor = 1.0;
  bool enableNuclear = false;
  bool enableGeometric = false;
  double chuScale = 1.0;
  double yangScale = 1.0;
  double thetaDeg = 0.0;
  double spotSigma = 0.0;      // geometric widths and the distance that divides them, one length unit
  double apertureSigma = 0.0;
  double distance = 0.0;
};

}  // namespace vorn::kernel
