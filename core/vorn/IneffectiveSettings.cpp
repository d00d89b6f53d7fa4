/*
 * Warns about settings the engine never reads whenever a configuration holds them at a value other
 * than the one a default-constructed Config holds. A fixed table lists, for each table of the
 * configuration file, a function that picks that section out of a Config and the keys to inspect.
 * warnAboutIneffectiveSettings walks this table and applies each function to both the given and
 * the default configuration. It then compares each key's two values with sameValue and adds one
 * warning per differing key.
 */
#include "core/vorn/IneffectiveSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

namespace {

using dorvane::ConfigBase;
using dorvane::SettingValue;

// The kinds these settings have; anything else never counts as changed.
bool sameValue(const SettingValue& a, const SettingValue& b) {
    // Values of different kinds never match, so a setting held as another kind than its default
    // always counts as changed and is warned about.
    if (a.index() != b.index()) return false;
    if (const auto* value = std::get_if<bool>(&a)) return *value == std::get<bool>(b);
    if (const auto* value = std::get_if<std::int64_t>(&a)) return *value == std::get<std::int64_t>(b);
    // Doubles are compared exactly: any difference, however small, counts as a change.
    if (const auto* value = std::get_if<double>(&a)) return *value == std::get<double>(b);
    if (const auto* value = std::get_if<std::string>(&a)) return *value == std::get<std::string>(b);
    if (const auto* value = std::get_if<std::vector<double>>(&a)) return *value == std::get<std::vector<double>>(b);
    if (const auto* value = std::get_if<std::vector<std::string>>(&a)) {
        return *value == std::get<std::vector<std::string>>(b);
    }
    // Kinds not tested above, such as boolean lists or nested lists, compare as equal and
    // therefore never raise a warning.
    return true;
}

// The function field maps a Config to one section, so a single entry serves the given and the
// default configuration alike.
struct IneffectiveSection {
    const char* table;  // the table of the configuration file
    const ConfigBase& (*of)(const Config&);
    std::vector<const char*> keys;
};

// Built once, on the first call, as a function-local static; the lambdas capture nothing, so they
// convert to the plain function pointer the field holds.
const std::vector<IneffectiveSection>& ineffectiveSections() {
    static const std::vector<IneffectiveSection> sections = {
        {"calculation", [](const Config& c) -> const ConfigBase& { return c.calculation; },
         {"MultipleScattering", "DualScattering", "MultipleScatteringModel", "MultipleScatteringStrengthScale",
          "MultipleScatteringMaxOrder", "StoppingInterpolationMode",
          "AllowStoppingExtrapolation", "CompoundCorrectionSource", "StoppingUnitsOverride",
          "AccuracyStragglingWidthPctFwhmPerStep", "PileupRejectorOn", "PileupRejectorPairResolutionTimeUs",
          "ThicknessSteps", "AngularSteps", "SubstrateRoughnessDimension", "DualScatteringRoughnessMode",
          "LayerRoughnessFwhmPerLayer", "RoughnessCorrelationLengthNm", "RoughnessModel"}},
        {"detector", [](const Config& c) -> const ConfigBase& { return c.detector; },
         {"SSThicknessUm", "SolidAngleSr", "ApertureWidthMm", "ApertureHeightMm", "TiltDeg", "AzimuthDeg",
          "SpeciesResponseSpecies", "SpeciesResponseCalibrationOffset", "SpeciesResponseCalibrationLinear",
          "SpeciesResponseCalibrationQuadratic", "SpeciesResponsePhdKeV", "SpeciesResponseExtraFwhmKeV"}},
        {"cross_sections", [](const Config& c) -> const ConfigBase& { return c.cross_sections; },
         {"AngleFilterEnabled", "AngleFilterHalfwidthDeg", "DefaultElasticMode", "EntryMatchMode",
          "AllowEnergyExtrapolation", "AllowAngleInterpolation", "FallbackElasticMode"}},
        {"reaction", [](const Config& c) -> const ConfigBase& { return c.reaction; },
         {"SelectedEntry", "SelectedProductChargeState", "SelectedGroup", "GroupHandling", "KinematicsSolutionMode"}},
        {"simulation", [](const Config& c) -> const ConfigBase& { return c.simulation; }, {"UseGpu"}},
        {"validation", [](const Config& c) -> const ConfigBase& { return c.validation; },
         {"Strict", "WarnOnFallback", "WarnOnExtrapolation"}},
    };
    return sections;
}

}  // namespace

void warnAboutIneffectiveSettings(const Config& config, dorvane::ValidationReport& warnings) {
    // One default-constructed Config, built on first use and kept for later calls, is the
    // reference every key is compared against.
    static const Config defaults;
    for (const IneffectiveSection& section : ineffectiveSections()) {
        const ConfigBase& given = section.of(config);
        const ConfigBase& standard = section.of(defaults);
        for (const char* key : section.keys) {
            const SettingValue* value = given.getPtr(key);
            const SettingValue* standardValue = standard.getPtr(key);
            // A key for which either section yields no value is skipped rather than warned about.
            if (value == nullptr || standardValue == nullptr || sameValue(*value, *standardValue)) continue;
            warnings.addWarning(section.table, key,
                                "has no effect: the engine does not simulate this setting, its value is ignored.");
        }
    }
}

}  // namespace vorn
