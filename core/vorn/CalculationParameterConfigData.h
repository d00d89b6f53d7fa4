/*
 * The base part of the calculation snapshot, with a default for every switch, scale, model choice
 * and data-file path. CalculationConfigData derives from it to add step widths, integration,
 * pile-up and roughness. The reader fills it from the [calculation.parameter] table.
 */
#pragma once

#include "core/vorn/EngineEnums.h"

#include <cstdint>
#include <string>

namespace vorn {

// The parameter group of the calculation snapshot: physical effects, models
// and data files.
struct CalculationParameterConfigData {
    bool isotopes = true;
    bool straggling = true;
    bool multipleScattering = false;
    bool dualScattering = false;
    // The reader takes a relative path here relative to the folder of the configuration file. An
    // empty path stays empty, and an absolute one stays as written.
    std::string crossSectionDataFile;
    std::string stoppingDataFile;
    bool useCompoundCorrectionFactors = false;
    bool enableNuclearStraggling = true;
    bool enableGeometricalStraggling = true;
    // A scale factor whose default is 1.0.
    double chuCorrectionScale = 1.0;
    double yangCorrectionScale = 1.0;
    CompoundStragglingMode compoundStragglingMode = CompoundStragglingMode::BraggLike;
    ElectronicStoppingModel electronicStoppingModel = ElectronicStoppingModel::ZieglerBiersack;
    NuclearStoppingModel nuclearStoppingModel = NuclearStoppingModel::Universal;
    StragglingDistributionShape stragglingDistributionShape = StragglingDistributionShape::AsymmetricGaussian;
    EnergyLossStragglingModel energyLossStragglingModel = EnergyLossStragglingModel::ChuYang;
    MultipleScatteringModel multipleScatteringModel = MultipleScatteringModel::Amsel;
    CrossSectionWeighting crossSectionWeighting = CrossSectionWeighting::Accurate;
    ScreeningModel screeningModel = ScreeningModel::Andersen;
    double multipleScatteringStrengthScale = 1.0;
    // The reader accepts a whole float such as 2.0 here as the integer 2.
    std::int32_t multipleScatteringMaxOrder = 1;
    StoppingInterpolationMode stoppingInterpolationMode = StoppingInterpolationMode::Linear;
    bool allowStoppingExtrapolation = false;
    std::string compoundCorrectionSource;
    std::string stoppingUnitsOverride;
};

}  // namespace vorn
