/*
 * Defines the "VORN.Setup" section: its defaults, its range rules, and a further check over the
 * merged values for combinations that no single range rule can express (beam spread against beam
 * energy, incidence and exit angles against the surface normal, and a calibration that must grow
 * with the channel). Each failed check adds an error under the key it names. data() copies the
 * stored values into a SetupConfigData snapshot. The two static helpers hold the spread and
 * calibration rules, and the spectrum synthesis repeats the spread test with them for a case's own
 * values.
 */
#include "core/vorn/SetupConfig.h"

#include "core/vorn/SectionValues.h"

#include "config/CLocaleNumber.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

// Defaults and rules are filled before resetToDefaults is called; the qualified calls name this
// class's versions explicitly.
SetupConfig::SetupConfig() : ConfigBase("VORN.Setup") {
    SetupConfig::defineDefaults();
    SetupConfig::defineRules();
    resetToDefaults();
}

void SetupConfig::defineDefaults() {
    // Every number is written as a decimal (1700.0, not 1700), so normaliseNumbers turns whole
    // numbers given by a user into doubles and readDouble in data() finds the double it expects.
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

namespace {

// Gives nullptr for a missing key or a value that is not a double, and the combination checks
// below then skip that combination.
const double* numberIn(const dorvane::SettingMap& merged, const char* key) {
    const auto found = merged.find(key);
    return found == merged.end() ? nullptr : std::get_if<double>(&found->second);
}

}  // namespace

void SetupConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    // Runs first: an integer BeamEnergyKeV of 1700 would otherwise fail get_if<double> in numberIn
    // and quietly skip the spread check.
    normaliseNumbers(name, defaults, report, merged);
    // The synthesis needs the beam's charge and mass; a name it cannot
    // resolve would otherwise be simulated as some other ion.
    if (const auto* species = std::get_if<std::string>(&merged["BeamSpecies"])) {
        checkParticleName(name, "BeamSpecies", *species, "beam species", report);
    }

    const double* energy = numberIn(merged, "BeamEnergyKeV");
    const double* spread = numberIn(merged, "BeamSpreadKeV");
    // Example: at 1700 keV the widest spread is 0.25 * 1700 / 2 * 2.355 = 500.4375 keV, so a
    // spread of 600 keV is reported.
    if (energy && spread && *spread > widestBeamSpreadKeV(*energy)) {
        report.addError(name, "BeamSpreadKeV",
                        "Beam spread must not exceed " + dorvane::cLocaleNumberText(widestBeamSpreadKeV(*energy)) +
                            " keV at a beam energy of " + dorvane::cLocaleNumberText(*energy) +
                            " keV: the cross section is averaged over the spread at energies two standard "
                            "deviations around the beam energy, which must stay within a quarter of it.");
    }

    // The synthesis walks the beam in through the target's front surface and
    // the detected particles back out through it (reflection geometry); at 90
    // degrees or more from the surface normal a path runs along or behind
    // that surface, and the walk finds no counts.
    const double* alpha = numberIn(merged, "AlphaDeg");
    // The negated test also rejects NaN. The range rule admits -180 to 180 degrees, and this
    // narrows it to below 90 degrees on either side.
    if (alpha && !(std::fabs(*alpha) < 90.0)) {
        report.addError(name, "AlphaDeg",
                        "Incidence angle must be below 90 degrees from the surface normal: the beam enters "
                        "through the target's front surface.");
    }
    const double* beta = numberIn(merged, "BetaDeg");
    if (beta && !(std::fabs(*beta) < 90.0)) {
        report.addError(name, "BetaDeg",
                        "Exit angle must be below 90 degrees from the surface normal: detected particles leave "
                        "through the target's front surface (reflection geometry); leaving through its back "
                        "(transmission) is not simulated.");
    }

    // A calibration whose energy does not grow from channel 0 on maps no
    // detected energy to a channel of the spectrum.
    const double* linear = numberIn(merged, "CalibrationLinear");
    const double* quadratic = numberIn(merged, "CalibrationQuadratic");
    // Example: linear 0 with quadratic 0.01 passes; linear 0 with quadratic 0, or linear -1,
    // fails. The error is filed under CalibrationLinear even when the quadratic term decides it.
    if (linear && quadratic && !energyGrowsWithChannel(*linear, *quadratic)) {
        report.addError(name, "CalibrationLinear",
                        "Linear calibration must be above 0 keV per channel (or 0 with a positive quadratic "
                        "term): the energy must grow with the channel.");
    }
}

double SetupConfig::widestBeamSpreadKeV(double beamEnergyKeV) {
    constexpr double kFwhmPerSigma = 2.355;
    // A spread of two standard deviations is allowed to reach a quarter of the energy, so sigma is
    // at most E/8, and the FWHM is 2.355 times that. A negative energy counts as 0 and allows no
    // spread.
    return 0.25 * std::max(beamEnergyKeV, 0.0) / 2.0 * kFwhmPerSigma;
}

bool SetupConfig::energyGrowsWithChannel(double linear, double quadratic) {
    // A term that is no number is the range rule's to name.
    return !(linear < 0.0 || (linear == 0.0 && !(quadratic > 0.0)));
}

SetupConfigData SetupConfig::data() const {
    SetupConfigData d;
    // Each reader throws std::bad_variant_access on a value of another kind; the normalisation in
    // furtherCheck prevents that for the double keys. Every field of the snapshot is set here, so
    // its initialisers never show through.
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
