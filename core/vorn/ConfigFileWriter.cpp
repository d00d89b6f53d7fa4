// Writing of a Config as the engine's configuration file.

#include "core/vorn/Config.h"

#include "config/AtomicFile.h"
#include "core/vorn/EnumText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {

namespace {


// The shortest text that reads back as exactly the same double. A whole
// number is written without a decimal point (TOML then reads an integer,
// which the reader accepts as a number) unless it is too large for an exact
// integer, where the exponent form keeps it a float.
std::string formatNumber(double value) {
    // NaN and the infinities are written in TOML's own float spellings, since to_chars would give
    // text that TOML does not accept as these values.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // to_chars alone would give "-0", which TOML reads as the integer 0 and so loses the sign;
    // "-0.0" keeps it a signed float.
    if (value == 0.0 && std::signbit(value)) return "-0.0";
    // 64 bytes is well above the longest shortest-form double, so the call below has room for any
    // finite value.
    char buffer[64];
    // Without a format argument, to_chars picks whichever of fixed or scientific form is shorter
    // while still reading back exactly, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Text with neither a '.' nor an 'e' is in integer form. Past the threshold it is rewritten,
    // so 9007199254740992 goes from "9007199254740992" to "9.007199254740992e+15". Smaller whole
    // numbers such as 12345 stay as written, and huge ones that to_chars already put in exponent
    // form are left alone.
    if (text.find_first_of(".e") == std::string::npos && std::fabs(value) >= 9007199254740992.0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        text.assign(buffer, result.ptr);
    }
    return text;
}

// Builds a TOML basic string: double quotes around the text, with backslash escapes for the quote,
// the backslash and the named control characters.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // The byte is taken as unsigned so that bytes of 0x80 and above, such as UTF-8
        // continuation bytes, are not seen as negative and caught by the control test below. They
        // pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Collects the file's text line by line in one stream. Each method appends exactly one line ending
// in a newline, so the order of calls is the order of the file.
class Lines {
public:
    void header(const std::string& table) { out << "[" << table << "]\n"; }
    // The double-bracket form starts a new element of an array of tables, so calling it again with
    // the same name adds another element rather than repeating a table.
    void entryHeader(const std::string& table) { out << "[[" << table << "]]\n"; }
    void blank() { out << "\n"; }

    void boolean(const char* key, bool value) { out << key << " = " << (value ? "true" : "false") << "\n"; }
    void integer(const char* key, long long value) { out << key << " = " << value << "\n"; }
    void number(const char* key, double value) { out << key << " = " << formatNumber(value) << "\n"; }
    void text(const char* key, const std::string& value) { out << key << " = " << quote(value) << "\n"; }
    // Stores an enum as a quoted string through enumName, so the file holds its name rather than
    // its numeric value.
    template <typename Enum>
    void enumeration(const char* key, Enum value) {
        text(key, enumName(value));
    }
    void numbers(const char* key, const std::vector<double>& values) {
        out << key << " = [";
        // Commas go only between elements, so {1, 2.5} gives "[1, 2.5]" and an empty vector gives
        // "[]".
        for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << formatNumber(values[i]);
        out << "]\n";
    }
    void writeTextListLine(const char* key, const std::vector<std::string>& values) {
        out << key << " = [";
        for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << quote(values[i]);
        out << "]\n";
    }

    std::string str() const { return out.str(); }

private:
    std::ostringstream out;
};

// Writes the keys that target and foil share under whatever header the caller has just written. It
// ends with a blank line, so callers add no separator of their own.
void writeMaterial(Lines& lines, const MaterialConfigData& material) {
    // The unit key is always this one fixed unit, whatever the material holds; the stored
    // thicknesses are written as they are.
    lines.text("ThicknessUnit", enumName(ThicknessUnit::Atoms1e15PerCm2));
    lines.integer("NumberOfLayers", material.numberOfLayers);
    lines.numbers("ThicknessPerLayer", material.thicknessPerLayer);
    lines.writeTextListLine("ElementsPerLayer", material.elementsPerLayer);
    lines.numbers("StoppingCorrectionPerLayer", material.stoppingCorrectionPerLayer);
    lines.blank();
}

std::string renderFile(const Config& config) {
    // Every snapshot is taken before anything is written, so a section that
    // cannot be read leaves an existing file untouched.
    const SetupConfigData setup = config.setup.data();
    const DetectorConfigData detector = config.detector.data();
    const CalculationConfigData calc = config.calculation.data();
    const MaterialConfigData target = config.target.data();
    const MaterialConfigData foil = config.foil.data();
    const SimulationConfigData simulation = config.simulation.data();
    const CrossSectionConfigData crossSections = config.cross_sections.data();
    const ReactionConfigData reaction = config.reaction.data();
    const ValidationConfigData validation = config.validation.data();

    // Top-level keys must come before the first header, because in TOML every key after a header
    // belongs to that table.
    Lines l;
    l.integer("format_version", config.format_version);
    l.text("name", config.name);
    l.blank();

    l.header("setup");
    l.text("BeamSpecies", setup.beamSpecies);
    l.number("BeamEnergyKeV", setup.beamEnergyKeV);
    l.number("BeamSpreadKeV", setup.beamSpreadKeV);
    l.number("ThetaDeg", setup.thetaDeg);
    l.number("AlphaDeg", setup.alphaDeg);
    l.number("BetaDeg", setup.betaDeg);
    l.number("CalibrationOffset", setup.calibrationOffset);
    l.number("CalibrationLinear", setup.calibrationLinear);
    l.number("CalibrationQuadratic", setup.calibrationQuadratic);
    l.number("ParticlesSr", setup.particlesSr);
    l.number("DetectorFwhmKeV", setup.detectorFwhmKeV);
    l.blank();

    l.header("detector");
    l.enumeration("Type", detector.type);
    l.integer("Channels", detector.channels);
    l.number("SSThicknessUm", detector.ssThicknessUm);
    l.number("ToFFreeFlightPathM", detector.tofFreeFlightPathM);
    l.number("ToFTimeResolutionNs", detector.tofTimeResolutionNs);
    l.number("ElectrostaticDeltaEoverE", detector.electrostaticDeltaEoverE);
    l.number("BeamSpotFwhmMm", detector.beamSpotFwhmMm);
    l.number("DetectorApertureFwhmMm", detector.detectorApertureFwhmMm);
    l.number("DetectorDistanceMm", detector.detectorDistanceMm);
    l.number("SolidAngleSr", detector.solidAngleSr);
    l.number("ApertureWidthMm", detector.apertureWidthMm);
    l.number("ApertureHeightMm", detector.apertureHeightMm);
    l.number("TiltDeg", detector.tiltDeg);
    l.number("AzimuthDeg", detector.azimuthDeg);
    l.writeTextListLine("SpeciesResponseSpecies", detector.speciesResponseSpecies);
    l.numbers("SpeciesResponseCalibrationOffset", detector.speciesResponseCalibrationOffset);
    l.numbers("SpeciesResponseCalibrationLinear", detector.speciesResponseCalibrationLinear);
    l.numbers("SpeciesResponseCalibrationQuadratic", detector.speciesResponseCalibrationQuadratic);
    l.numbers("SpeciesResponsePhdKeV", detector.speciesResponsePhdKeV);
    l.numbers("SpeciesResponseExtraFwhmKeV", detector.speciesResponseExtraFwhmKeV);
    l.blank();

    // The calculation table holds no keys of its own. Its settings are split into the dotted
    // subtables written below it.
    l.header("calculation");
    l.blank();

    l.header("calculation.parameter");
    l.boolean("Isotopes", calc.isotopes);
    l.boolean("Straggling", calc.straggling);
    l.boolean("MultipleScattering", calc.multipleScattering);
    l.boolean("DualScattering", calc.dualScattering);
    l.text("CrossSectionDataFile", calc.crossSectionDataFile);
    l.text("StoppingDataFile", calc.stoppingDataFile);
    l.boolean("UseCompoundCorrectionFactors", calc.useCompoundCorrectionFactors);
    l.boolean("EnableNuclearStraggling", calc.enableNuclearStraggling);
    l.boolean("EnableGeometricalStraggling", calc.enableGeometricalStraggling);
    l.number("ChuCorrectionScale", calc.chuCorrectionScale);
    l.number("YangCorrectionScale", calc.yangCorrectionScale);
    l.enumeration("CompoundStragglingMode", calc.compoundStragglingMode);
    l.enumeration("ElectronicStoppingModel", calc.electronicStoppingModel);
    l.enumeration("NuclearStoppingModel", calc.nuclearStoppingModel);
    l.enumeration("StragglingDistributionShape", calc.stragglingDistributionShape);
    l.enumeration("EnergyLossStragglingModel", calc.energyLossStragglingModel);
    l.enumeration("MultipleScatteringModel", calc.multipleScatteringModel);
    l.enumeration("CrossSectionWeighting", calc.crossSectionWeighting);
    l.enumeration("ScreeningModel", calc.screeningModel);
    l.number("MultipleScatteringStrengthScale", calc.multipleScatteringStrengthScale);
    l.integer("MultipleScatteringMaxOrder", calc.multipleScatteringMaxOrder);
    l.enumeration("StoppingInterpolationMode", calc.stoppingInterpolationMode);
    l.boolean("AllowStoppingExtrapolation", calc.allowStoppingExtrapolation);
    l.text("CompoundCorrectionSource", calc.compoundCorrectionSource);
    l.text("StoppingUnitsOverride", calc.stoppingUnitsOverride);
    l.blank();

    l.header("calculation.stepwidths");
    l.enumeration("IncidentStepMode", calc.incidentStepMode);
    l.number("IncidentStepKeV", calc.incidentStepKeV);
    l.enumeration("OutgoingStepMode", calc.outgoingStepMode);
    l.number("OutgoingStepKeV", calc.outgoingStepKeV);
    l.number("CutoffEnergyKeV", calc.cutoffEnergyKeV);
    l.number("AccuracyEnergyLossKeVPerStep", calc.accuracyEnergyLossKeVPerStep);
    l.number("AccuracyStragglingWidthPctFwhmPerStep", calc.accuracyStragglingWidthPctFwhmPerStep);
    l.blank();

    l.header("calculation.integration");
    l.enumeration("BrickDepositionMode", calc.brickDepositionMode);
    l.integer("MaxBrickSubsources", calc.maxBrickSubsources);
    l.number("TargetDepositionEnergyStepKeV", calc.targetDepositionEnergyStepKeV);
    l.number("AdaptiveErrorTolerance", calc.adaptiveErrorTolerance);
    l.blank();

    l.header("calculation.pileup");
    l.enumeration("PileupModel", calc.pileupModel);
    l.boolean("ApplyLiveTimeCorrection", calc.applyLiveTimeCorrection);
    l.number("RealTimeS", calc.realTimeS);
    l.number("LiveTimeS", calc.liveTimeS);
    l.boolean("CalculatePileup", calc.calculatePileup);
    l.number("FudgeTimeUs", calc.fudgeTimeUs);
    l.boolean("PileupRejectorOn", calc.pileupRejectorOn);
    l.number("PileupRejectorPairResolutionTimeUs", calc.pileupRejectorPairResolutionTimeUs);
    l.blank();

    l.header("calculation.roughness");
    l.integer("ThicknessSteps", calc.thicknessSteps);
    l.integer("AngularSteps", calc.angularSteps);
    l.enumeration("SubstrateRoughnessDimension", calc.substrateRoughnessDimension);
    l.enumeration("DualScatteringRoughnessMode", calc.dualScatteringRoughnessMode);
    l.numbers("LayerRoughnessFwhmPerLayer", calc.layerRoughnessFwhmPerLayer);
    l.number("RoughnessCorrelationLengthNm", calc.roughnessCorrelationLengthNm);
    l.enumeration("RoughnessModel", calc.roughnessModel);
    l.blank();

    // The target gets no Enabled key; only the foil writes one, just before the shared material
    // keys.
    l.header("target");
    writeMaterial(l, target);

    l.header("foil");
    l.boolean("Enabled", foil.enabled);
    writeMaterial(l, foil);

    l.header("simulation");
    l.boolean("UseGpu", simulation.useGpu);
    l.integer("BatchNthreads", simulation.batchNthreads);
    l.boolean("BatchParallel", simulation.batchParallel);
    l.blank();

    l.header("cross_sections");
    l.boolean("AngleFilterEnabled", crossSections.angleFilterEnabled);
    l.number("AngleFilterHalfwidthDeg", crossSections.angleFilterHalfwidthDeg);
    l.enumeration("DefaultElasticMode", crossSections.defaultElasticMode);
    l.enumeration("EntryMatchMode", crossSections.entryMatchMode);
    l.boolean("AllowEnergyExtrapolation", crossSections.allowEnergyExtrapolation);
    l.boolean("AllowAngleInterpolation", crossSections.allowAngleInterpolation);
    l.enumeration("FallbackElasticMode", crossSections.fallbackElasticMode);
    l.blank();

    // Each entry opens its own [[cross_sections.entries]] element, and its keys belong to that
    // element until the next header. With no entries, no array is written at all.
    for (const auto& entry : crossSections.entries) {
        // The entries come after the plain cross_sections keys, since any key written after this
        // header would land in the last entry instead.
        l.entryHeader("cross_sections.entries");
        l.boolean("enabled", entry.enabled);
        l.text("id", entry.id);
        l.enumeration("kind", entry.kind);
        l.text("projectile", entry.projectile);
        l.text("target", entry.target);
        l.text("ejectile", entry.ejectile);
        l.text("residual", entry.residual);
        l.enumeration("representation", entry.representation);
        l.number("theta_deg", entry.thetaDeg);
        l.number("angle_tolerance_deg", entry.angleToleranceDeg);
        l.number("emin_keV", entry.eminKeV);
        l.number("emax_keV", entry.emaxKeV);
        l.text("file", entry.file);
        l.text("source", entry.source);
        l.integer("priority", entry.priority);
        l.number("q_value_keV", entry.qValueKeV);
        l.blank();
    }

    // This header also closes the last cross-section entry, so reaction's keys cannot fall into
    // it.
    l.header("reaction");
    l.enumeration("Mode", reaction.mode);
    l.text("SelectedEntry", reaction.selectedEntry);
    l.text("Ejectile", reaction.ejectile);
    l.text("Residual", reaction.residual);
    l.number("QValueKeV", reaction.qValueKeV);
    l.boolean("UseSecondaryBranch", reaction.useSecondaryBranch);
    l.integer("SelectedProductChargeState", reaction.selectedProductChargeState);
    l.integer("SelectedGroup", reaction.selectedGroup);
    l.enumeration("GroupHandling", reaction.groupHandling);
    l.enumeration("KinematicsSolutionMode", reaction.kinematicsSolutionMode);
    l.blank();

    l.header("validation");
    l.boolean("Strict", validation.strict);
    l.boolean("WarnOnFallback", validation.warnOnFallback);
    l.boolean("WarnOnExtrapolation", validation.warnOnExtrapolation);
    // The validation table is last, and the text ends after its final key with no trailing blank
    // line.
    return l.str();
}

}  // namespace

// Does the same as the two-argument overload but throws away the failure message, leaving the
// caller only the true or false result.
bool Config::saveToFile(const std::string& path) const {
    std::string failure;
    return saveToFile(path, failure);
}

bool Config::saveToFile(const std::string& path, std::string& failure) const {
    // The whole text is rendered before writeFileAtomically is called. That function returns a
    // message, and an empty one is taken as success.
    failure = dorvane::writeFileAtomically(path, renderFile(*this));
    return failure.empty();
}

// Gives the same text that saveToFile would write, without touching any file.
std::string Config::toFileText() const { return renderFile(*this); }

}  // namespace vorn
