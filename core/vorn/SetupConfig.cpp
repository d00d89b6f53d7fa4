#include "core/vorn/SetupConfig.h"

#include "core/vorn/SectionValues.h"
#include "core/vorn/kernel/Nuclides.h"

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

SetupConfig::SetupConfig() : ConfigBase("VORN.Setup") {
    SetupConfig::defineDefaults();
    SetupConfig::defineRules();
    resetToDefaults();
}

void SetupConfig::defineDefaults() {
    defaults = {
        {"BeamSpecies", std::string("He4")},
        {"BeamEnergyKeV", 1700.0},
        {"BeamSpreadKeV", 0.0},
        {"ThetaDeg", 170.0},
        {"AlphaDeg", 0.0},
        {"BetaDeg", 0.0},
        {"CalibrationOffset", 0.0},
        {"CalibrationLinear", 1.0},
        {"CalibrationQuadratic", 0.0},
        {"ParticlesSr", 1e11},
        {"DetectorFwhmKeV", 15.0},
    };
}

void SetupConfig::defineRules() {
    rules["BeamSpecies"] = SettingRule::String("");
    rules["BeamEnergyKeV"] = SettingRule::Float(0, 1e9, "");
    rules["BeamSpreadKeV"] = SettingRule::Float(0, 1e9, "");
    rules["ThetaDeg"] = SettingRule::Float(0, 180, "");
    rules["AlphaDeg"] = SettingRule::Float(-180, 180, "");
    rules["BetaDeg"] = SettingRule::Float(-180, 180, "");
    rules["CalibrationOffset"] = SettingRule::Float(-1e9, 1e9, "");
    rules["CalibrationLinear"] = SettingRule::Float(-1e9, 1e9, "");
    rules["CalibrationQuadratic"] = SettingRule::Float(-1e9, 1e9, "");
    rules["ParticlesSr"] = SettingRule::Float(0, 1e30, "");
    rules["DetectorFwhmKeV"] = SettingRule::Float(0, 1e9, "");
}

void SetupConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    normaliseNumbers(name, defaults, report, merged);
    // The synthesis needs the beam's charge and mass; a name it cannot
    // resolve would otherwise be simulated as some other ion.
    if (const auto* species = std::get_if<std::string>(&merged["BeamSpecies"])) {
        int z = 0;
        double mass = 0.0;
        if (!kernel::resolveAverageSpecies(*species, z, mass)) {
            report.addError(name, "BeamSpecies", "Unknown beam species '" + *species + "'.");
        }
    }
}

SetupConfigData SetupConfig::data() const {
    SetupConfigData d;
    d.beamSpecies = readString(*this, "BeamSpecies");
    d.beamEnergyKeV = readDouble(*this, "BeamEnergyKeV");
    d.beamSpreadKeV = readDouble(*this, "BeamSpreadKeV");
    d.thetaDeg = readDouble(*this, "ThetaDeg");
    d.alphaDeg = readDouble(*this, "AlphaDeg");
    d.betaDeg = readDouble(*this, "BetaDeg");
    d.calibrationOffset = readDouble(*this, "CalibrationOffset");
    d.calibrationLinear = readDouble(*this, "CalibrationLinear");
    d.calibrationQuadratic = readDouble(*this, "CalibrationQuadratic");
    d.particlesSr = readDouble(*this, "ParticlesSr");
    d.detectorFwhmKeV = readDouble(*this, "DetectorFwhmKeV");
    return d;
}

}  // namespace vorn
