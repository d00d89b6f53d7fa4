/*
 * Defines the VORN.Calculation settings section: a table of defaults, a table of rules over the
 * same keys, and data(), which reads the current values back into a CalculationConfigData. The
 * constructor fills both tables and then resets the section to its defaults. furtherCheck adds a
 * number-normalising pass over merged settings. data() turns each enum-valued text into its enum
 * through the EnumText parsers, and each of the 51 keys appears in all three places, grouped as
 * parameters, step widths, integration, pile-up and roughness.
 */
#include "core/vorn/CalculationConfig.h"

#include "core/vorn/EnumText.h"
#include "core/vorn/SectionValues.h"

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

CalculationConfig::CalculationConfig() : ConfigBase("VORN.Calculation") {
    // Both tables are filled before resetToDefaults, the last step of construction. The qualified
    // names call this class's own versions outright, without virtual dispatch.
    CalculationConfig::defineDefaults();
    CalculationConfig::defineRules();
    resetToDefaults();
}

void CalculationConfig::defineDefaults() {
    // One assignment replaces the whole table. Each value's C++ type sets its kind: true and false
    // are bools, 1.0 a double and std::string(...) text. Integers are written std::int64_t{...} so
    // they are not plain int literals, and the roughness list starts as an empty
    // std::vector<double>. A new key belongs here, in defineRules and in data().
    defaults = {
        // parameter
        {"Isotopes", true},
        {"Straggling", true},
        {"MultipleScattering", false},
        {"DualScattering", false},
        {"CrossSectionDataFile", std::string()},
        {"StoppingDataFile", std::string()},
        {"UseCompoundCorrectionFactors", false},
        {"EnableNuclearStraggling", true},
        {"EnableGeometricalStraggling", true},
        {"ChuCorrectionScale", 1.0},
        {"YangCorrectionScale", 1.0},
        {"CompoundStragglingMode", std::string("BraggLike")},
        {"ElectronicStoppingModel", std::string("ZieglerBiersack")},
        {"NuclearStoppingModel", std::string("Universal")},
        {"StragglingDistributionShape", std::string("AsymmetricGaussian")},
        {"EnergyLossStragglingModel", std::string("ChuYang")},
        {"MultipleScatteringModel", std::string("Amsel")},
        {"CrossSectionWeighting", std::string("Accurate")},
        {"ScreeningModel", std::string("Andersen")},
        {"MultipleScatteringStrengthScale", 1.0},
        {"MultipleScatteringMaxOrder", std::int64_t{1}},
        {"StoppingInterpolationMode", std::string("Linear")},
        {"AllowStoppingExtrapolation", false},
        {"CompoundCorrectionSource", std::string()},
        {"StoppingUnitsOverride", std::string()},
        // stepwidths
        {"IncidentStepMode", std::string("Automatic")},
        {"IncidentStepKeV", 10.0},
        {"OutgoingStepMode", std::string("Automatic")},
        {"OutgoingStepKeV", 200.0},
        {"CutoffEnergyKeV", 10.0},
        {"AccuracyEnergyLossKeVPerStep", 0.001},
        {"AccuracyStragglingWidthPctFwhmPerStep", 0.1},
        // integration
        {"BrickDepositionMode", std::string("Accurate")},
        {"MaxBrickSubsources", std::int64_t{32}},
        {"TargetDepositionEnergyStepKeV", 0.0},
        {"AdaptiveErrorTolerance", 0.001},
        // pileup
        {"PileupModel", std::string("Fast")},
        {"ApplyLiveTimeCorrection", false},
        {"RealTimeS", 0.0},
        {"LiveTimeS", 0.0},
        {"CalculatePileup", false},
        {"FudgeTimeUs", 0.4},
        {"PileupRejectorOn", false},
        {"PileupRejectorPairResolutionTimeUs", 0.4},
        // roughness
        {"ThicknessSteps", std::int64_t{10}},
        {"AngularSteps", std::int64_t{20}},
        {"SubstrateRoughnessDimension", std::string("2.5D")},
        {"DualScatteringRoughnessMode", std::string("Fast")},
        {"LayerRoughnessFwhmPerLayer", std::vector<double>{}},
        {"RoughnessCorrelationLengthNm", 0.0},
        {"RoughnessModel", std::string("FilmOnSmooth")},
    };
}

// Every key of defineDefaults gets a rule: four shared rules cover flags, free text, scales,
// counts and times. Each enum-valued key gets a Choice over its enum's valueNames.
void CalculationConfig::defineRules() {
    const auto flag = SettingRule::Bool("");
    const auto anyText = SettingRule::String("");
    // Non-negative up to 1e9; it serves correction scales, step widths in keV, accuracy targets
    // and the adaptive tolerance, and admits the 0 default of TargetDepositionEnergyStepKeV.
    const auto scale = SettingRule::Float(0, 1e9, "");
    // Bounds 1 and 1e6 (a double literal); the count defaults 1, 32, 10 and 20 lie inside them.
    const auto count = SettingRule::Int(1, 1e6, "");
    // The widest range, 0 to 1e12; despite its name it also bounds RoughnessCorrelationLengthNm, a
    // length.
    const auto time = SettingRule::Float(0, 1e12, "");

    rules["Isotopes"] = flag;
    rules["Straggling"] = flag;
    rules["MultipleScattering"] = flag;
    rules["DualScattering"] = flag;
    rules["CrossSectionDataFile"] = anyText;
    rules["StoppingDataFile"] = anyText;
    rules["UseCompoundCorrectionFactors"] = flag;
    rules["EnableNuclearStraggling"] = flag;
    rules["EnableGeometricalStraggling"] = flag;
    rules["ChuCorrectionScale"] = scale;
    rules["YangCorrectionScale"] = scale;
    rules["CompoundStragglingMode"] = SettingRule::Choice(valueNames<CompoundStragglingMode>(), "");
    rules["ElectronicStoppingModel"] = SettingRule::Choice(valueNames<ElectronicStoppingModel>(), "");
    rules["NuclearStoppingModel"] = SettingRule::Choice(valueNames<NuclearStoppingModel>(), "");
    rules["StragglingDistributionShape"] = SettingRule::Choice(valueNames<StragglingDistributionShape>(), "");
    rules["EnergyLossStragglingModel"] = SettingRule::Choice(valueNames<EnergyLossStragglingModel>(), "");
    rules["MultipleScatteringModel"] = SettingRule::Choice(valueNames<MultipleScatteringModel>(), "");
    rules["CrossSectionWeighting"] = SettingRule::Choice(valueNames<CrossSectionWeighting>(), "");
    rules["ScreeningModel"] = SettingRule::Choice(valueNames<ScreeningModel>(), "");
    rules["MultipleScatteringStrengthScale"] = scale;
    rules["MultipleScatteringMaxOrder"] = count;
    rules["StoppingInterpolationMode"] = SettingRule::Choice(valueNames<StoppingInterpolationMode>(), "");
    rules["AllowStoppingExtrapolation"] = flag;
    rules["CompoundCorrectionSource"] = anyText;
    rules["StoppingUnitsOverride"] = anyText;

    // Both step-mode keys share the StepMode names, and in data() parseStepMode.
    rules["IncidentStepMode"] = SettingRule::Choice(valueNames<StepMode>(), "");
    rules["IncidentStepKeV"] = scale;
    rules["OutgoingStepMode"] = SettingRule::Choice(valueNames<StepMode>(), "");
    rules["OutgoingStepKeV"] = scale;
    rules["CutoffEnergyKeV"] = scale;
    rules["AccuracyEnergyLossKeVPerStep"] = scale;
    rules["AccuracyStragglingWidthPctFwhmPerStep"] = scale;

    // Checked against BrickDepositionMode's own names, although data() reads this key with
    // parseCrossSectionWeighting.
    rules["BrickDepositionMode"] = SettingRule::Choice(valueNames<BrickDepositionMode>(), "");
    rules["MaxBrickSubsources"] = count;
    rules["TargetDepositionEnergyStepKeV"] = scale;
    rules["AdaptiveErrorTolerance"] = scale;

    rules["PileupModel"] = SettingRule::Choice(valueNames<PileupModel>(), "");
    rules["ApplyLiveTimeCorrection"] = flag;
    rules["RealTimeS"] = time;
    rules["LiveTimeS"] = time;
    rules["CalculatePileup"] = flag;
    rules["FudgeTimeUs"] = time;
    rules["PileupRejectorOn"] = flag;
    rules["PileupRejectorPairResolutionTimeUs"] = time;

    rules["ThicknessSteps"] = count;
    rules["AngularSteps"] = count;
    rules["SubstrateRoughnessDimension"] = SettingRule::Choice(valueNames<SubstrateRoughnessDimension>(), "");
    // Checked against DualScatteringRoughnessMode's own names; data() reads it with
    // parsePileupModel.
    rules["DualScatteringRoughnessMode"] = SettingRule::Choice(valueNames<DualScatteringRoughnessMode>(), "");
    rules["LayerRoughnessFwhmPerLayer"] = SettingRule::FloatList(0, 1e12, "");
    rules["RoughnessCorrelationLengthNm"] = time;
    rules["RoughnessModel"] = SettingRule::Choice(valueNames<RoughnessModel>(), "");
}

// The only step taken here hands the section name, the defaults table, the report and the merged
// settings to normaliseNumbers. merged is passed by non-const reference, so it may be changed
// there.
void CalculationConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    normaliseNumbers(name, defaults, report, merged);
}

// Builds a plain snapshot with one read per key. Each sectionvalues reader (readBool, readString,
// readDouble, readInt32, readDoubleList) is given this section and the key, with the reader chosen
// to match the default's kind.
CalculationConfigData CalculationConfig::data() const {
    CalculationConfigData d;
    d.isotopes = readBool(*this, "Isotopes");
    d.straggling = readBool(*this, "Straggling");
    d.multipleScattering = readBool(*this, "MultipleScattering");
    d.dualScattering = readBool(*this, "DualScattering");
    d.crossSectionDataFile = readString(*this, "CrossSectionDataFile");
    d.stoppingDataFile = readString(*this, "StoppingDataFile");
    d.useCompoundCorrectionFactors = readBool(*this, "UseCompoundCorrectionFactors");
    d.enableNuclearStraggling = readBool(*this, "EnableNuclearStraggling");
    d.enableGeometricalStraggling = readBool(*this, "EnableGeometricalStraggling");
    d.chuCorrectionScale = readDouble(*this, "ChuCorrectionScale");
    d.yangCorrectionScale = readDouble(*this, "YangCorrectionScale");
    // Enum keys are read as text and turned into values by the EnumText parser of the same enum,
    // except for the two casts below.
    d.compoundStragglingMode = parseCompoundStragglingMode(readString(*this, "CompoundStragglingMode"));
    d.electronicStoppingModel = parseElectronicStoppingModel(readString(*this, "ElectronicStoppingModel"));
    d.nuclearStoppingModel = parseNuclearStoppingModel(readString(*this, "NuclearStoppingModel"));
    d.stragglingDistributionShape =
        parseStragglingDistributionShape(readString(*this, "StragglingDistributionShape"));
    d.energyLossStragglingModel = parseEnergyLossStragglingModel(readString(*this, "EnergyLossStragglingModel"));
    d.multipleScatteringModel = parseMultipleScatteringModel(readString(*this, "MultipleScatteringModel"));
    d.crossSectionWeighting = parseCrossSectionWeighting(readString(*this, "CrossSectionWeighting"));
    d.screeningModel = parseScreeningModel(readString(*this, "ScreeningModel"));
    d.multipleScatteringStrengthScale = readDouble(*this, "MultipleScatteringStrengthScale");
    // The default is held as std::int64_t but read into 32 bits. The count rule's ceiling of 1e6
    // lies far below 2,147,483,647, so a value within the rule fits.
    d.multipleScatteringMaxOrder = readInt32(*this, "MultipleScatteringMaxOrder");
    d.stoppingInterpolationMode = parseStoppingInterpolationMode(readString(*this, "StoppingInterpolationMode"));
    d.allowStoppingExtrapolation = readBool(*this, "AllowStoppingExtrapolation");
    d.compoundCorrectionSource = readString(*this, "CompoundCorrectionSource");
    d.stoppingUnitsOverride = readString(*this, "StoppingUnitsOverride");

    d.incidentStepMode = parseStepMode(readString(*this, "IncidentStepMode"));
    d.incidentStepKeV = readDouble(*this, "IncidentStepKeV");
    d.outgoingStepMode = parseStepMode(readString(*this, "OutgoingStepMode"));
    d.outgoingStepKeV = readDouble(*this, "OutgoingStepKeV");
    d.cutoffEnergyKeV = readDouble(*this, "CutoffEnergyKeV");
    d.accuracyEnergyLossKeVPerStep = readDouble(*this, "AccuracyEnergyLossKeVPerStep");
    d.accuracyStragglingWidthPctFwhmPerStep = readDouble(*this, "AccuracyStragglingWidthPctFwhmPerStep");

    // Brick deposition and cross-section weighting share their names and
    // their fallback, so one parser serves both.
    d.brickDepositionMode =
        static_cast<BrickDepositionMode>(parseCrossSectionWeighting(readString(*this, "BrickDepositionMode")));
    // Both casts in data(), the one above and DualScatteringRoughnessMode below, carry the
    // parser's underlying value over unchanged. Each pair of enums must therefore list its values
    // in the same order for the names to line up.
    d.maxBrickSubsources = readInt32(*this, "MaxBrickSubsources");
    d.targetDepositionEnergyStepKeV = readDouble(*this, "TargetDepositionEnergyStepKeV");
    d.adaptiveErrorTolerance = readDouble(*this, "AdaptiveErrorTolerance");

    d.pileupModel = parsePileupModel(readString(*this, "PileupModel"));
    d.applyLiveTimeCorrection = readBool(*this, "ApplyLiveTimeCorrection");
    d.realTimeS = readDouble(*this, "RealTimeS");
    d.liveTimeS = readDouble(*this, "LiveTimeS");
    d.calculatePileup = readBool(*this, "CalculatePileup");
    d.fudgeTimeUs = readDouble(*this, "FudgeTimeUs");
    d.pileupRejectorOn = readBool(*this, "PileupRejectorOn");
    d.pileupRejectorPairResolutionTimeUs = readDouble(*this, "PileupRejectorPairResolutionTimeUs");

    // Read into 32 bits like MultipleScatteringMaxOrder, under the same count rule.
    d.thicknessSteps = readInt32(*this, "ThicknessSteps");
    d.angularSteps = readInt32(*this, "AngularSteps");
    d.substrateRoughnessDimension =
        parseSubstrateRoughnessDimension(readString(*this, "SubstrateRoughnessDimension"));
    // Pile-up model and dual-scattering roughness share names and fallback.
    d.dualScatteringRoughnessMode =
        static_cast<DualScatteringRoughnessMode>(parsePileupModel(readString(*this, "DualScatteringRoughnessMode")));
    // The list is empty by default, and the FloatList rule bounds its entries to 0..1e12.
    d.layerRoughnessFwhmPerLayer = readDoubleList(*this, "LayerRoughnessFwhmPerLayer");
    d.roughnessCorrelationLengthNm = readDouble(*this, "RoughnessCorrelationLengthNm");
    // d is a local struct returned by value, so later changes to the section do not reach it.
    d.roughnessModel = parseRoughnessModel(readString(*this, "RoughnessModel"));
    return d;
}

}  // namespace vorn
