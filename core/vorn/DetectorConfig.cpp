/*
 * Defines the detector section of the engine configuration as a table of defaults and a table of
 * rules, and copies the stored values into a DetectorConfigData. The constructor fills both tables
 * before resetToDefaults. furtherCheck only applies normaliseNumbers to the merged map. data()
 * reads every key once, parsing Type through parseDetectorType. Keys must be spelled the same in
 * defineDefaults, defineRules and data().
 */
#include "core/vorn/DetectorConfig.h"

#include "core/vorn/EnumText.h"
#include "core/vorn/SectionValues.h"

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

// The qualified calls pick this class's versions; both tables exist before resetToDefaults runs.
DetectorConfig::DetectorConfig() : ConfigBase("VORN.Detector") {
    DetectorConfig::defineDefaults();
    DetectorConfig::defineRules();
    resetToDefaults();
}

void DetectorConfig::defineDefaults() {
    // Each default lies inside its rule's range below and equals the initialiser of the matching
    // field in DetectorConfigData.
    defaults = {
        {"Type", std::string("SolidState")},
        {"Channels", std::int64_t{0}},
        {"SSThicknessUm", 500.0},
        {"ToFFreeFlightPathM", 1.0},
        {"ToFTimeResolutionNs", 1.0},
        {"ElectrostaticDeltaEoverE", 0.02},
        {"BeamSpotFwhmMm", 0.0},
        {"DetectorApertureFwhmMm", 0.0},
        {"DetectorDistanceMm", 0.0},
        {"SolidAngleSr", 1.0},
        {"ApertureWidthMm", 0.0},
        {"ApertureHeightMm", 0.0},
        {"TiltDeg", 0.0},
        {"AzimuthDeg", 0.0},
        {"SpeciesResponseSpecies", std::vector<std::string>{}},
        {"SpeciesResponseCalibrationOffset", std::vector<double>{}},
        {"SpeciesResponseCalibrationLinear", std::vector<double>{}},
        {"SpeciesResponseCalibrationQuadratic", std::vector<double>{}},
        {"SpeciesResponsePhdKeV", std::vector<double>{}},
        {"SpeciesResponseExtraFwhmKeV", std::vector<double>{}},
    };
}

void DetectorConfig::defineRules() {
    // The choices come from valueNames<DetectorType>: SolidState, ToF and Electrostatic.
    rules["Type"] = SettingRule::Choice(valueNames<DetectorType>(), "");
    rules["Channels"] = SettingRule::Int(0, 1e7, "");
    rules["SSThicknessUm"] = SettingRule::Float(0, 1e9, "");
    rules["ToFFreeFlightPathM"] = SettingRule::Float(0, 1e9, "");
    rules["ToFTimeResolutionNs"] = SettingRule::Float(0, 1e9, "");
    // Bounded to 0..1, unlike the 1e9 upper bound used for most other values here.
    rules["ElectrostaticDeltaEoverE"] = SettingRule::Float(0, 1, "");
    rules["BeamSpotFwhmMm"] = SettingRule::Float(0, 1e9, "");
    rules["DetectorApertureFwhmMm"] = SettingRule::Float(0, 1e9, "");
    rules["DetectorDistanceMm"] = SettingRule::Float(0, 1e9, "");
    rules["SolidAngleSr"] = SettingRule::Float(0, 100, "");
    rules["ApertureWidthMm"] = SettingRule::Float(0, 1e9, "");
    rules["ApertureHeightMm"] = SettingRule::Float(0, 1e9, "");
    // Negative values are allowed, with up to a full turn either way, -360 to 360.
    rules["TiltDeg"] = SettingRule::Float(-360, 360, "");
    rules["AzimuthDeg"] = SettingRule::Float(-360, 360, "");
    rules["SpeciesResponseSpecies"] = SettingRule::StringList({}, "");
    // The calibration and Phd terms span -1e9..1e9, while ExtraFwhm below starts at 0.
    rules["SpeciesResponseCalibrationOffset"] = SettingRule::FloatList(-1e9, 1e9, "");
    rules["SpeciesResponseCalibrationLinear"] = SettingRule::FloatList(-1e9, 1e9, "");
    rules["SpeciesResponseCalibrationQuadratic"] = SettingRule::FloatList(-1e9, 1e9, "");
    rules["SpeciesResponsePhdKeV"] = SettingRule::FloatList(-1e9, 1e9, "");
    rules["SpeciesResponseExtraFwhmKeV"] = SettingRule::FloatList(0, 1e9, "");
}

void DetectorConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    // Only normaliseNumbers runs here; the SpeciesResponse lists are not compared with each other
    // in length.
    normaliseNumbers(name, defaults, report, merged);
}

DetectorConfigData DetectorConfig::data() const {
    DetectorConfigData d;
    // A Type text other than solidstate, solid_state, tof or electrostatic, in any letter case,
    // becomes SolidState.
    d.type = parseDetectorType(readString(*this, "Type"));
    d.channels = readInt64(*this, "Channels");
    d.ssThicknessUm = readDouble(*this, "SSThicknessUm");
    d.tofFreeFlightPathM = readDouble(*this, "ToFFreeFlightPathM");
    d.tofTimeResolutionNs = readDouble(*this, "ToFTimeResolutionNs");
    d.electrostaticDeltaEoverE = readDouble(*this, "ElectrostaticDeltaEoverE");
    d.beamSpotFwhmMm = readDouble(*this, "BeamSpotFwhmMm");
    d.detectorApertureFwhmMm = readDouble(*this, "DetectorApertureFwhmMm");
    d.detectorDistanceMm = readDouble(*this, "DetectorDistanceMm");
    d.solidAngleSr = readDouble(*this, "SolidAngleSr");
    d.apertureWidthMm = readDouble(*this, "ApertureWidthMm");
    d.apertureHeightMm = readDouble(*this, "ApertureHeightMm");
    d.tiltDeg = readDouble(*this, "TiltDeg");
    d.azimuthDeg = readDouble(*this, "AzimuthDeg");
    // Each list is copied whole, at whatever length it holds.
    d.speciesResponseSpecies = readStringList(*this, "SpeciesResponseSpecies");
    d.speciesResponseCalibrationOffset = readDoubleList(*this, "SpeciesResponseCalibrationOffset");
    d.speciesResponseCalibrationLinear = readDoubleList(*this, "SpeciesResponseCalibrationLinear");
    d.speciesResponseCalibrationQuadratic = readDoubleList(*this, "SpeciesResponseCalibrationQuadratic");
    d.speciesResponsePhdKeV = readDoubleList(*this, "SpeciesResponsePhdKeV");
    d.speciesResponseExtraFwhmKeV = readDoubleList(*this, "SpeciesResponseExtraFwhmKeV");
    return d;
}

}  // namespace vorn
