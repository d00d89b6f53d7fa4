/*
 * A plain value copy of the calculation section that carries a default for every field. It
 * inherits the parameter group, so one object holds the whole section, and
 * CalculationConfig::data() hands it out. The reader fills the section through its five groups:
 * parameter, stepwidths, integration, pileup and roughness.
 */
#pragma once

#include "core/vorn/CalculationParameterConfigData.h"
#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Typed snapshot of the calculation section: the parameter group plus step
// widths, integration, pile-up and roughness.
struct CalculationConfigData : CalculationParameterConfigData {
    // stepwidths
    StepMode incidentStepMode = StepMode::Automatic;
    double incidentStepKeV = 10.0;
    StepMode outgoingStepMode = StepMode::Automatic;
    double outgoingStepKeV = 200.0;
    double cutoffEnergyKeV = 10.0;
    double accuracyEnergyLossKeVPerStep = 0.001;
    double accuracyStragglingWidthPctFwhmPerStep = 0.1;
    // integration
    BrickDepositionMode brickDepositionMode = BrickDepositionMode::Accurate;
    std::int32_t maxBrickSubsources = 32;
    double targetDepositionEnergyStepKeV = 0.0;
    double adaptiveErrorTolerance = 0.001;
    // pileup
    PileupModel pileupModel = PileupModel::Fast;
    bool applyLiveTimeCorrection = false;
    double realTimeS = 0.0;
    double liveTimeS = 0.0;
    bool calculatePileup = false;
    double fudgeTimeUs = 0.4;
    // The reader can also set this from the text switch pileup_rejector ("on" or "off"), but a
    // boolean PileupRejectorOn key overrules that text.
    bool pileupRejectorOn = false;
    double pileupRejectorPairResolutionTimeUs = 0.4;
    // roughness
    std::int32_t thicknessSteps = 10;
    std::int32_t angularSteps = 20;
    SubstrateRoughnessDimension substrateRoughnessDimension = SubstrateRoughnessDimension::TwoAndHalfD;
    // The file reader takes this mode's text through the pile-up model parser.
    DualScatteringRoughnessMode dualScatteringRoughnessMode = DualScatteringRoughnessMode::Fast;
    // One value per layer, and empty by default.
    std::vector<double> layerRoughnessFwhmPerLayer;
    double roughnessCorrelationLengthNm = 0.0;
    RoughnessModel roughnessModel = RoughnessModel::FilmOnSmooth;
};

}  // namespace vorn
