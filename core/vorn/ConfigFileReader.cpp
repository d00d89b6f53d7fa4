// Reading of the engine's configuration file into a Config.

#include "core/vorn/Config.h"

#include "config/TomlFile.h"
#include "core/vorn/EnumText.h"
#include "core/vorn/IneffectiveSettings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

namespace fs = std::filesystem;
using dorvane::ConfigBase;
using dorvane::SettingMap;
using dorvane::SettingValue;
using dorvane::ValidationReport;

// ---- value kinds -------------------------------------------------------------

std::optional<bool> asBoolean(const toml::node& node) {
    // A boolean is taken as it is, and an integer counts as true when it is nonzero, so a switch
    // written as 0 or 1 is accepted. A float or a text gives no value, and the caller warns about
    // it.
    if (const auto* b = node.as_boolean()) return b->get();
    if (const auto* i = node.as_integer()) return i->get() != 0;
    return std::nullopt;
}

// A whole float is accepted too, so 32.0 reads as 32. A value such as 32.5, infinity or NaN gives
// no value, and a boolean reads as 1 or 0.
std::optional<std::int64_t> asInteger(const toml::node& node) {
    if (const auto* i = node.as_integer()) return i->get();
    if (const auto* f = node.as_floating_point()) {
        const double v = f->get();
        // 2^63 is exactly representable; every whole double below it fits.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0) {
            // The range and wholeness checks above are what keep this cast defined; a double
            // outside the int64 range would make the conversion undefined.
            return static_cast<std::int64_t>(v);
        }
        return std::nullopt;
    }
    if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
    return std::nullopt;
}

// An integer is widened to double and a boolean becomes 1.0 or 0.0. Only a text or a table or
// array node gives no value.
std::optional<double> asNumber(const toml::node& node) {
    if (const auto* f = node.as_floating_point()) return f->get();
    if (const auto* i = node.as_integer()) return static_cast<double>(i->get());
    if (const auto* b = node.as_boolean()) return b->get() ? 1.0 : 0.0;
    return std::nullopt;
}

// Only a TOML string counts as text, so a number is never turned into text.
std::optional<std::string> asText(const toml::node& node) {
    if (const auto* s = node.as_string()) return s->get();
    return std::nullopt;
}

// Passes the text through the enum's parser and back to its name. Any spelling the parser takes
// therefore becomes the one canonical name, and readRow compares the two to find values that name
// nothing.
template <typename Enum, Enum (*Parse)(const std::string&)>
std::string canonicalEnumText(const std::string& text) {
    return enumName(Parse(text));
}

using Canonicaliser = std::string (*)(const std::string&);

// A value name as the parsers compare it: any letter case, snake_case or not.
std::string comparable(const std::string& text) {
    // For example, "Brick_Like" and "bricklike" both become "bricklike", so a change of case or of
    // underscores alone never counts as an unknown value.
    std::string result = toLower(text);
    result.erase(std::remove(result.begin(), result.end(), '_'), result.end());
    return result;
}

// Builds one "[section.key] message" line for each diagnostic of level 1 and leaves every other
// level out of the text.
std::string formatValidationErrors(const ValidationReport& report) {
    std::string text;
    for (const auto& d : report.diagnostics) {
        if (d.level != 1) continue;
        text += "[" + d.section + "." + d.key + "] " + d.message + "\n";
    }
    return text;
}

// All the values of one section go to the section in a single set call, so it checks them
// together. The first section with errors throws, and the sections after it are never read.
void applyStrictly(ConfigBase& section, const SettingMap& values) {
    const ValidationReport report = section.set(values, true);
    if (report.hasErrors()) throw std::runtime_error(formatValidationErrors(report));
}

// ---- one reading -------------------------------------------------------------

enum class Kind { Boolean, Integer, Number, Text, Enumeration, Path, NumberList, TextList };

// One key of a file table: the snake_case name (null when there is none),
// the section key and the kind; an enumeration names its canonicaliser. The
// fallback is the section's value at the time of reading, which for a freshly
// built configuration is the section's default.
struct KeyRow {
    // Null for a key that has only a section key; the reader then looks only under sectionKey.
    const char* snakeName;
    const char* sectionKey;
    Kind kind;
    // Only enumRow sets this. readRow calls it for Kind::Enumeration with no null check, so every
    // Enumeration row must be built through enumRow.
    Canonicaliser canonical = nullptr;
};

// The wording used in "Expected ..." warnings. Text, Enumeration and Path are all written as TOML
// strings, so they share one word.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Boolean: return "a boolean";
        case Kind::Integer: return "an integer";
        case Kind::Number: return "a number";
        case Kind::Text:
        case Kind::Enumeration:
        case Kind::Path: return "a text";
        case Kind::NumberList:
        case Kind::TextList: return "an array";
    }
    return "another kind of value";
}

// Reads one parsed document into a Config, one section at a time. It collects warnings in the
// caller's report and keeps a separate text of the values it could not use. The unusable text only
// grows, so one reader serves one document.
class FileReader {
public:
    // baseFolder is the folder that relative data-file paths are resolved against.
    FileReader(fs::path baseFolder, ValidationReport& warnings)
        : baseFolder(std::move(baseFolder)), warnings(warnings) {}

    void readRoot(const toml::table& root, Config& config);

    // [setup] values read but neither checked nor stored: they go to
    // `values`, and the section keeps what it held for them.
    void setAsideSetupValues(const std::vector<std::string>& keys, SettingMap& values) {
        // Only pointers are kept, so the keys and the map must outlive the call to readRoot.
        setAsideKeys = &keys;
        setAside = &values;
    }

private:
    void warnUnknown(const std::string& table, const std::string& key) {
        // An unknown key is a warning only and never enters the unusable text, so
        // UnusableValues::Refuse does not reject a file because of it.
        warnings.addWarning(table, key, "Unknown key; will be ignored.");
    }
    void warnKind(const std::string& table, const std::string& key, const char* expected) {
        // Every value of the wrong kind is an unusable value, so Refuse rejects it.
        warnUnusable(table, key, std::string("Expected ") + expected, "the value is ignored");
    }
    // A value written in the file that the reader cannot use: warned about
    // with what is taken instead, and kept for a caller that refuses the
    // file rather than simulate with what the user never wrote.
    void warnUnusable(const std::string& table, const std::string& key, const std::string& fault,
                      const std::string& outcome) {
        warnings.addWarning(table, key, fault + "; " + outcome + ".");
        // A root key has an empty table, so it shows as "[format_version] ...". For a nested key,
        // table "calculation.pileup" with key "FudgeTimeUs" and fault "Expected a number" gives
        // "[calculation.pileup.FudgeTimeUs] Expected a number."
        unusable += "[" + (table.empty() ? key : table + "." + key) + "] " + fault + ".\n";
    }

public:
    // One line for each value warnUnusable met, empty when there was none.
    const std::string& unusableValues() const { return unusable; }

private:

    // Warns about every key of the table that is not among the known names.
    void warnUnknownKeys(const toml::table& table, const std::string& path, const std::vector<std::string>& known) {
        // Names are compared exactly, so a key written in another letter case, such as
        // "beam_energy_kev", is warned about as unknown.
        for (const auto& [key, node] : table) {
            const std::string name(key.str());
            if (std::find(known.begin(), known.end(), name) == known.end()) warnUnknown(path, name);
        }
    }

    // The table under a name, or null when the name is absent or holds
    // something else (which is warned about).
    const toml::table* subTable(const toml::table& parent, const std::string& parentPath, const char* name) {
        // An absent name gives null without any warning.
        const toml::node* node = parent.get(name);
        if (!node) return nullptr;
        if (const auto* table = node->as_table()) return table;
        // For example, "setup = 5" at the root warns "[setup] Expected a table", and the section
        // then stays untouched.
        warnKind(parentPath, name, "a table");
        return nullptr;
    }

    template <typename T>
    std::optional<T> readAs(const toml::table& table, const std::string& path, const char* key,
                            std::optional<T> (*convert)(const toml::node&), const char* expected) {
        const toml::node* node = table.get(key);
        // An absent key is silent. Only a present value that cannot be converted is warned about.
        if (!node) return std::nullopt;
        std::optional<T> value = convert(*node);
        if (!value) warnKind(path, key, expected);
        return value;
    }

    // Section key first, then the snake_case name, then the fallback.
    template <typename T>
    T scalar(const toml::table& table, const std::string& path, const char* sectionKey, const char* snakeName,
             std::optional<T> (*convert)(const toml::node&), const char* expected, T fallback) {
        // Both names are read even when the section key is present, so a bad value under either
        // name is still warned about. When both are usable, the section key wins: BeamEnergyKeV =
        // 1000 with beam_energy_keV = 2000 gives 1000.
        std::optional<T> fromSection = readAs(table, path, sectionKey, convert, expected);
        std::optional<T> fromSnake;
        if (snakeName) fromSnake = readAs(table, path, snakeName, convert, expected);
        if (fromSection) return *fromSection;
        if (fromSnake) return *fromSnake;
        return fallback;
    }

    // Inside cross-section entries the snake_case name wins.
    template <typename T>
    T entryField(const toml::table& table, const std::string& path, const char* camelName, const char* snakeName,
                 std::optional<T> (*convert)(const toml::node&), const char* expected, T fallback) {
        // This is the opposite order to scalar, where the section key wins. camelName may be null,
        // as it is for the text fields of an entry, and then only the snake_case name is looked
        // up.
        std::optional<T> fromCamel = camelName ? readAs(table, path, camelName, convert, expected) : std::nullopt;
        std::optional<T> fromSnake = readAs(table, path, snakeName, convert, expected);
        if (fromSnake) return *fromSnake;
        if (fromCamel) return *fromCamel;
        return fallback;
    }

    // A missing node gives an empty list without a warning. A node that is not an array also gives
    // an empty list, which lets the caller fall back to its other name.
    std::vector<double> readNumberList(const toml::node* node, const std::string& path, const std::string& key) {
        std::vector<double> list;
        if (!node) return list;
        const auto* array = node->as_array();
        if (!array) {
            warnKind(path, key, "an array");
            return list;
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            const std::optional<double> number = asNumber(*array->get(i));
            if (!number) {
                warnUnusable(path, key, "Element " + std::to_string(i + 1) + " is not a number", "it is read as 0");
            }
            // A bad element still takes its place, so the list keeps its length and positions. For
            // example, [1, "x", 3] gives [1, 0, 3] with the warning "Element 2 is not a number".
            list.push_back(number.value_or(0.0));
        }
        return list;
    }

    std::vector<std::string> readTextList(const toml::node* node, const std::string& path, const std::string& key) {
        std::vector<std::string> list;
        if (!node) return list;
        const auto* array = node->as_array();
        if (!array) {
            warnKind(path, key, "an array");
            return list;
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            std::optional<std::string> text = asText(*array->get(i));
            if (!text) {
                warnUnusable(path, key, "Element " + std::to_string(i + 1) + " is not a text", "it is read as empty");
            }
            // A bad element is kept here as an empty text, so the positions match the source array
            // just as in readNumberList.
            list.push_back(text.value_or(std::string()));
        }
        return list;
    }

    // An empty text stays empty and an absolute path stays as written; any
    // other path is taken relative to the configuration file's folder.
    std::string resolvePath(const std::string& text) const {
        // This keeps an unset data file empty instead of turning it into the folder itself.
        if (text.empty()) return text;
        const fs::path path(text);
        if (path.is_absolute()) return text;
        // For example, a base folder of /work/runs with "stop.dat" gives "/work/runs/stop.dat";
        // the path is joined but not made canonical.
        return (baseFolder / path).string();
    }

    SettingValue readRow(const toml::table& table, const std::string& path, const KeyRow& row,
                         const ConfigBase& section);
    void readRows(const toml::table& table, const std::string& path, const std::vector<KeyRow>& rows,
                  const ConfigBase& section, SettingMap& values);
    // With setsAside, the values setAsideSetupValues names are set aside.
    void readKeyTable(const toml::table* table, const std::string& path, const std::vector<KeyRow>& rows,
                      ConfigBase& section, bool setsAside = false);
    void readCalculation(const toml::table* table, CalculationConfig& section);
    void readPileupRejector(const toml::table& table, const std::string& path, SettingMap& values);
    void readMaterialTable(const toml::table* table, const std::string& path, MaterialConfig& section, bool isFoil);
    std::vector<std::string> composeElementsPerLayer(const toml::table& table, const std::string& path);
    void readCrossSections(const toml::table* table, CrossSectionConfig& section);
    void readEntry(const toml::table& table, const std::string& path, std::vector<SettingValue>& lists);

    fs::path baseFolder;
    ValidationReport& warnings;
    const std::vector<std::string>* setAsideKeys = nullptr;
    SettingMap* setAside = nullptr;
    std::string unusable;
};

std::vector<std::string> knownNames(const std::vector<KeyRow>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.emplace_back(row.sectionKey);
        if (row.snakeName) names.emplace_back(row.snakeName);
    }
    return names;
}

SettingValue FileReader::readRow(const toml::table& table, const std::string& path, const KeyRow& row,
                                 const ConfigBase& section) {
    // The fallback is the section's present value. std::get requires the section to store the
    // variant alternative that matches the row's kind; any other alternative throws
    // std::bad_variant_access.
    const SettingValue& current = section.get(row.sectionKey);
    const char* expected = kindName(row.kind);
    switch (row.kind) {
        case Kind::Boolean:
            return scalar<bool>(table, path, row.sectionKey, row.snakeName, asBoolean, expected,
                                std::get<bool>(current));
        case Kind::Integer:
            return scalar<std::int64_t>(table, path, row.sectionKey, row.snakeName, asInteger, expected,
                                        std::get<std::int64_t>(current));
        case Kind::Number:
            return scalar<double>(table, path, row.sectionKey, row.snakeName, asNumber, expected,
                                  std::get<double>(current));
        case Kind::Text:
            return scalar<std::string>(table, path, row.sectionKey, row.snakeName, asText, expected,
                                       std::get<std::string>(current));
        case Kind::Enumeration: {
            const std::string text = scalar<std::string>(table, path, row.sectionKey, row.snakeName, asText,
                                                         expected, std::get<std::string>(current));
            // The text passes through the parser even when it is the fallback, so the section
            // always receives a canonical name.
            std::string canonical = row.canonical(text);
            // The parser maps any text to some value; one that names none of
            // them is most likely a typo the user should hear about.
            if (comparable(text) != comparable(canonical)) {
                // For example, "ACCURATE" and "Accurate" compare equal and pass silently. A text
                // the parser maps to a value whose name compares differently is warned about, and
                // the canonical name is stored anyway.
                warnUnusable(path, row.sectionKey, "Unknown value '" + text + "'", "it is read as " + canonical);
            }
            return canonical;
        }
        case Kind::Path:
            return resolvePath(scalar<std::string>(table, path, row.sectionKey, row.snakeName, asText, expected,
                                                   std::get<std::string>(current)));
        case Kind::NumberList: {
            // An empty or absent list under the section key falls back to the snake_case name. An
            // explicit empty list under the section key therefore does not hide a filled
            // snake_case list.
            std::vector<double> list = readNumberList(table.get(row.sectionKey), path, row.sectionKey);
            if (list.empty() && row.snakeName) list = readNumberList(table.get(row.snakeName), path, row.snakeName);
            return list;
        }
        case Kind::TextList: {
            std::vector<std::string> list = readTextList(table.get(row.sectionKey), path, row.sectionKey);
            if (list.empty() && row.snakeName) list = readTextList(table.get(row.snakeName), path, row.snakeName);
            return list;
        }
    }
    // Reached only for a Kind value outside the cases above, and then the section keeps its
    // present value.
    return current;
}

void FileReader::readRows(const toml::table& table, const std::string& path, const std::vector<KeyRow>& rows,
                          const ConfigBase& section, SettingMap& values) {
    // Every row gets an entry, keyed by its section key. A key the file leaves out is therefore
    // handed back to set with the value the section already holds.
    for (const auto& row : rows) values[row.sectionKey] = readRow(table, path, row, section);
}

void FileReader::readKeyTable(const toml::table* table, const std::string& path, const std::vector<KeyRow>& rows,
                              ConfigBase& section, bool setsAside) {
    // A missing table leaves the section untouched, and set is not called at all.
    if (!table) return;
    warnUnknownKeys(*table, path, knownNames(rows));
    SettingMap values;
    readRows(*table, path, rows, section, values);
    // The set-aside values are still read, converted, resolved and warned about, and are only then
    // taken out. They are never handed to set, so they are neither checked nor stored. A key that
    // is not among the rows finds nothing and adds no entry.
    if (setsAside && setAsideKeys) {
        for (const std::string& key : *setAsideKeys) {
            const auto found = values.find(key);
            if (found == values.end()) continue;
            (*setAside)[key] = std::move(found->second);
            values.erase(found);
        }
    }
    // This runs after the set-aside keys are removed, so the section keeps its earlier values for
    // those keys.
    applyStrictly(section, values);
}

// ---- key tables --------------------------------------------------------------

template <typename Enum, Enum (*Parse)(const std::string&)>
KeyRow enumRow(const char* snakeName, const char* sectionKey) {
    // The parser is a template argument, so each enumeration gets its own plain function pointer,
    // which matches the Canonicaliser type.
    return KeyRow{snakeName, sectionKey, Kind::Enumeration, &canonicalEnumText<Enum, Parse>};
}

const std::vector<KeyRow>& setupRows() {
    // Each row list is built once, on its first use. The rows set the order in which keys are read
    // and therefore the order of the warnings.
    static const std::vector<KeyRow> rows{
        {"beam_species", "BeamSpecies", Kind::Text},
        {"beam_energy_keV", "BeamEnergyKeV", Kind::Number},
        {"beam_spread_keV", "BeamSpreadKeV", Kind::Number},
        {"theta_deg", "ThetaDeg", Kind::Number},
        {"alpha_deg", "AlphaDeg", Kind::Number},
        {"beta_deg", "BetaDeg", Kind::Number},
        {"calib_offset_keV", "CalibrationOffset", Kind::Number},
        {"calib_linear_keV_per_ch", "CalibrationLinear", Kind::Number},
        {"calib_quadratic_keV_per_ch2", "CalibrationQuadratic", Kind::Number},
        {"particles_sr", "ParticlesSr", Kind::Number},
        {"detector_fwhm_keV", "DetectorFwhmKeV", Kind::Number},
    };
    return rows;
}

const std::vector<KeyRow>& detectorRows() {
    static const std::vector<KeyRow> rows{
        enumRow<DetectorType, parseDetectorType>("type", "Type"),
        {"channels", "Channels", Kind::Integer},
        {"ss_thickness_um", "SSThicknessUm", Kind::Number},
        {"tof_free_flight_path_m", "ToFFreeFlightPathM", Kind::Number},
        {"tof_time_resolution_ns", "ToFTimeResolutionNs", Kind::Number},
        {"electrostatic_deltaE_over_E", "ElectrostaticDeltaEoverE", Kind::Number},
        {"beam_spot_fwhm_mm", "BeamSpotFwhmMm", Kind::Number},
        {"detector_aperture_fwhm_mm", "DetectorApertureFwhmMm", Kind::Number},
        {"detector_distance_mm", "DetectorDistanceMm", Kind::Number},
        {"solid_angle_sr", "SolidAngleSr", Kind::Number},
        {"aperture_width_mm", "ApertureWidthMm", Kind::Number},
        {"aperture_height_mm", "ApertureHeightMm", Kind::Number},
        {"tilt_deg", "TiltDeg", Kind::Number},
        {"azimuth_deg", "AzimuthDeg", Kind::Number},
        {"species_response_species", "SpeciesResponseSpecies", Kind::TextList},
        {"species_response_calibration_offset", "SpeciesResponseCalibrationOffset", Kind::NumberList},
        {"species_response_calibration_linear", "SpeciesResponseCalibrationLinear", Kind::NumberList},
        {"species_response_calibration_quadratic", "SpeciesResponseCalibrationQuadratic", Kind::NumberList},
        {"species_response_phd_keV", "SpeciesResponsePhdKeV", Kind::NumberList},
        {"species_response_extra_fwhm_keV", "SpeciesResponseExtraFwhmKeV", Kind::NumberList},
    };
    return rows;
}

const std::vector<KeyRow>& parameterRows() {
    static const std::vector<KeyRow> rows{
        {"isotopes", "Isotopes", Kind::Boolean},
        {"straggling", "Straggling", Kind::Boolean},
        {"multiple_scattering", "MultipleScattering", Kind::Boolean},
        {"dual_scattering", "DualScattering", Kind::Boolean},
        {"cross_section_data_file", "CrossSectionDataFile", Kind::Path},
        {"stopping_data_file", "StoppingDataFile", Kind::Path},
        {"use_compound_correction_factors", "UseCompoundCorrectionFactors", Kind::Boolean},
        {"enable_nuclear_straggling", "EnableNuclearStraggling", Kind::Boolean},
        {"enable_geometrical_straggling", "EnableGeometricalStraggling", Kind::Boolean},
        {"chu_correction_scale", "ChuCorrectionScale", Kind::Number},
        {"yang_correction_scale", "YangCorrectionScale", Kind::Number},
        enumRow<CompoundStragglingMode, parseCompoundStragglingMode>("compound_straggling_mode",
                                                                     "CompoundStragglingMode"),
        enumRow<ElectronicStoppingModel, parseElectronicStoppingModel>("electronic_stopping_model",
                                                                       "ElectronicStoppingModel"),
        enumRow<NuclearStoppingModel, parseNuclearStoppingModel>("nuclear_stopping_model", "NuclearStoppingModel"),
        enumRow<StragglingDistributionShape, parseStragglingDistributionShape>("straggling_distribution_shape",
                                                                               "StragglingDistributionShape"),
        enumRow<EnergyLossStragglingModel, parseEnergyLossStragglingModel>("energy_loss_straggling_model",
                                                                           "EnergyLossStragglingModel"),
        enumRow<MultipleScatteringModel, parseMultipleScatteringModel>("multiple_scattering_model",
                                                                       "MultipleScatteringModel"),
        enumRow<CrossSectionWeighting, parseCrossSectionWeighting>("cross_section_weighting",
                                                                   "CrossSectionWeighting"),
        enumRow<ScreeningModel, parseScreeningModel>("screening_model", "ScreeningModel"),
        {"multiple_scattering_strength_scale", "MultipleScatteringStrengthScale", Kind::Number},
        {"multiple_scattering_max_order", "MultipleScatteringMaxOrder", Kind::Integer},
        enumRow<StoppingInterpolationMode, parseStoppingInterpolationMode>("stopping_interpolation_mode",
                                                                           "StoppingInterpolationMode"),
        {"allow_stopping_extrapolation", "AllowStoppingExtrapolation", Kind::Boolean},
        {"compound_correction_source", "CompoundCorrectionSource", Kind::Text},
        {"stopping_units_override", "StoppingUnitsOverride", Kind::Text},
    };
    return rows;
}

const std::vector<KeyRow>& stepwidthRows() {
    static const std::vector<KeyRow> rows{
        enumRow<StepMode, parseStepMode>("incident_step_mode", "IncidentStepMode"),
        {"incident_step_keV", "IncidentStepKeV", Kind::Number},
        enumRow<StepMode, parseStepMode>("outgoing_step_mode", "OutgoingStepMode"),
        {"outgoing_step_keV", "OutgoingStepKeV", Kind::Number},
        {"cutoff_energy_keV", "CutoffEnergyKeV", Kind::Number},
        {"accuracy_energy_loss_keV_per_step", "AccuracyEnergyLossKeVPerStep", Kind::Number},
        {"accuracy_straggling_width_pct_fwhm_per_step", "AccuracyStragglingWidthPctFwhmPerStep", Kind::Number},
    };
    return rows;
}

// Brick deposition and cross-section weighting share their names and their
// fallback, so the weighting parser serves both; likewise the pile-up parser
// serves the dual-scattering roughness mode.
const std::vector<KeyRow>& integrationRows() {
    static const std::vector<KeyRow> rows{
        enumRow<CrossSectionWeighting, parseCrossSectionWeighting>("brick_deposition_mode", "BrickDepositionMode"),
        {"max_brick_subsources", "MaxBrickSubsources", Kind::Integer},
        {"target_deposition_energy_step_keV", "TargetDepositionEnergyStepKeV", Kind::Number},
        {"adaptive_error_tolerance", "AdaptiveErrorTolerance", Kind::Number},
    };
    return rows;
}

// Without PileupRejectorOn, which has a reading of its own.
const std::vector<KeyRow>& pileupRows() {
    static const std::vector<KeyRow> rows{
        enumRow<PileupModel, parsePileupModel>("model", "PileupModel"),
        {"apply_live_time_correction", "ApplyLiveTimeCorrection", Kind::Boolean},
        {"real_time_s", "RealTimeS", Kind::Number},
        {"live_time_s", "LiveTimeS", Kind::Number},
        {"calculate_pileup", "CalculatePileup", Kind::Boolean},
        {"fudge_time_us", "FudgeTimeUs", Kind::Number},
        {"pileup_rejector_pair_resolution_time_us", "PileupRejectorPairResolutionTimeUs", Kind::Number},
    };
    return rows;
}

const std::vector<KeyRow>& roughnessRows() {
    static const std::vector<KeyRow> rows{
        {"thickness_steps", "ThicknessSteps", Kind::Integer},
        {"angular_steps", "AngularSteps", Kind::Integer},
        enumRow<SubstrateRoughnessDimension, parseSubstrateRoughnessDimension>("substrate_roughness_dimension",
                                                                               "SubstrateRoughnessDimension"),
        enumRow<PileupModel, parsePileupModel>("dual_scattering_roughness_mode", "DualScatteringRoughnessMode"),
        {"layer_roughness_fwhm_per_layer", "LayerRoughnessFwhmPerLayer", Kind::NumberList},
        {"roughness_correlation_length_nm", "RoughnessCorrelationLengthNm", Kind::Number},
        enumRow<RoughnessModel, parseRoughnessModel>("roughness_model", "RoughnessModel"),
    };
    return rows;
}

const std::vector<KeyRow>& simulationRows() {
    static const std::vector<KeyRow> rows{
        {"use_gpu", "UseGpu", Kind::Boolean},
        {"batch_nthreads", "BatchNthreads", Kind::Integer},
        {"batch_parallel", "BatchParallel", Kind::Boolean},
    };
    return rows;
}

const std::vector<KeyRow>& crossSectionRows() {
    static const std::vector<KeyRow> rows{
        {"angle_filter_enabled", "AngleFilterEnabled", Kind::Boolean},
        {"angle_filter_halfwidth_deg", "AngleFilterHalfwidthDeg", Kind::Number},
        enumRow<ElasticMode, parseElasticMode>("default_elastic_mode", "DefaultElasticMode"),
        enumRow<EntryMatchMode, parseEntryMatchMode>("entry_match_mode", "EntryMatchMode"),
        {"allow_energy_extrapolation", "AllowEnergyExtrapolation", Kind::Boolean},
        {"allow_angle_interpolation", "AllowAngleInterpolation", Kind::Boolean},
        enumRow<ElasticMode, parseElasticMode>("fallback_elastic_mode", "FallbackElasticMode"),
    };
    return rows;
}

const std::vector<KeyRow>& reactionRows() {
    static const std::vector<KeyRow> rows{
        enumRow<ReactionMode, parseReactionMode>("mode", "Mode"),
        {"selected_entry", "SelectedEntry", Kind::Text},
        {"ejectile", "Ejectile", Kind::Text},
        {"residual", "Residual", Kind::Text},
        {"q_value_keV", "QValueKeV", Kind::Number},
        {"use_secondary_branch", "UseSecondaryBranch", Kind::Boolean},
        {"selected_product_charge_state", "SelectedProductChargeState", Kind::Integer},
        {"selected_group", "SelectedGroup", Kind::Integer},
        enumRow<GroupHandling, parseGroupHandling>("group_handling", "GroupHandling"),
        enumRow<KinematicsSolutionMode, parseKinematicsSolutionMode>("kinematics_solution_mode",
                                                                     "KinematicsSolutionMode"),
    };
    return rows;
}

const std::vector<KeyRow>& validationRows() {
    static const std::vector<KeyRow> rows{
        {"strict", "Strict", Kind::Boolean},
        {"warn_on_fallback", "WarnOnFallback", Kind::Boolean},
        {"warn_on_extrapolation", "WarnOnExtrapolation", Kind::Boolean},
    };
    return rows;
}

// ---- tables with readings of their own -----------------------------------------

void FileReader::readCalculation(const toml::table* table, CalculationConfig& section) {
    if (!table) return;
    // The group order sets the order in which warnings appear. All five groups end up in one
    // SettingMap.
    const std::pair<const char*, const std::vector<KeyRow>*> groups[] = {
        {"parameter", &parameterRows()},     {"stepwidths", &stepwidthRows()},   {"integration", &integrationRows()},
        {"pileup", &pileupRows()},           {"roughness", &roughnessRows()},
    };
    std::vector<std::string> groupNames;
    for (const auto& group : groups) groupNames.emplace_back(group.first);
    // The settings belong in the groups; a key directly under [calculation]
    // would otherwise look applied while changing nothing.
    warnUnknownKeys(*table, "calculation", groupNames);

    SettingMap values;
    for (const auto& [groupName, rows] : groups) {
        const std::string path = std::string("calculation.") + groupName;
        const toml::table* group = subTable(*table, "calculation", groupName);
        // A missing group, or one holding something other than a table, adds no values, so its
        // settings keep what the section held.
        if (!group) continue;
        std::vector<std::string> known = knownNames(*rows);
        // This compares pointers. It works because each row function returns the same static
        // vector on every call.
        if (rows == &pileupRows()) {
            known.emplace_back("pileup_rejector");
            known.emplace_back("PileupRejectorOn");
        }
        warnUnknownKeys(*group, path, known);
        readRows(*group, path, *rows, section, values);
        // This runs after readRows, so PileupRejectorOn, which is not among the pile-up rows, is
        // added to the same map.
        if (rows == &pileupRows()) readPileupRejector(*group, path, values);
    }
    // One strict set call for the whole calculation section, covering every group that was
    // present.
    applyStrictly(section, values);
}

// The text switch "on"/"off" of older files, overruled by the boolean key.
void FileReader::readPileupRejector(const toml::table& table, const std::string& path, SettingMap& values) {
    const std::string text =
        readAs<std::string>(table, path, "pileup_rejector", asText, "a text").value_or(std::string("off"));
    // Only "on" in any letter case gives true; any other text gives false, with no warning.
    const bool fromText = toLower(text) == "on";
    // A usable boolean overrules the text. For example, pileup_rejector = "ON" with
    // PileupRejectorOn = false gives false.
    values["PileupRejectorOn"] =
        readAs<bool>(table, path, "PileupRejectorOn", asBoolean, "a boolean").value_or(fromText);
}

// Builds one "name:amount" text per layer from the parallel arrays of arrays. For example,
// elements = [["Si","O"]] with concentrations = [[1, 2]] gives the single layer "Si:1,O:2".
std::vector<std::string> FileReader::composeElementsPerLayer(const toml::table& table, const std::string& path) {
    std::vector<std::string> layers;
    const toml::node* elementsNode = table.get("elements");
    const toml::node* concentrationsNode = table.get("concentrations");
    // When either array is absent, there are no layers and no warning.
    if (!elementsNode || !concentrationsNode) return layers;
    const auto* elements = elementsNode->as_array();
    const auto* concentrations = concentrationsNode->as_array();
    if (!elements) warnKind(path, "elements", "an array");
    if (!concentrations) warnKind(path, "concentrations", "an array");
    if (!elements || !concentrations) return layers;

    // Layers beyond the shorter outer array are dropped, as are names or amounts beyond the
    // shorter inner list, and neither case is warned about.
    const std::size_t count = std::min(elements->size(), concentrations->size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::string> names = readTextList(elements->get(i), path, "elements");
        const std::vector<double> amounts = readNumberList(concentrations->get(i), path, "concentrations");
        std::ostringstream text;
        const std::size_t pairs = std::min(names.size(), amounts.size());
        for (std::size_t k = 0; k < pairs; ++k) {
            if (k > 0) text << ",";
            text << names[k] << ":" << amounts[k];
        }
        layers.push_back(text.str());
    }
    return layers;
}

void FileReader::readMaterialTable(const toml::table* table, const std::string& path, MaterialConfig& section,
                                   bool isFoil) {
    if (!table) return;
    // The known keys are listed here rather than taken from rows, because this table is read by
    // hand below.
    std::vector<std::string> known{"ThicknessUnit", "thickness_unit", "ThicknessPerLayer", "thickness",
                                   "ElementsPerLayer", "elements", "concentrations", "StoppingCorrectionPerLayer",
                                   "NumberOfLayers"};
    if (isFoil) {
        known.emplace_back("Enabled");
        known.emplace_back("enabled");
    }
    warnUnknownKeys(*table, path, known);

    SettingMap values;
    // Only the foil has this switch. A missing value becomes false, not the section's present
    // value.
    if (isFoil) values["Enabled"] = scalar<bool>(*table, path, "Enabled", "enabled", asBoolean, "a boolean", false);
    // The fallback is a fixed unit name rather than the section's present value, unlike keys read
    // through readRow.
    values["ThicknessUnit"] = scalar<std::string>(*table, path, "ThicknessUnit", "thickness_unit", asText, "a text",
                                                  enumName(ThicknessUnit::Atoms1e15PerCm2));

    std::vector<double> thickness = readNumberList(table->get("ThicknessPerLayer"), path, "ThicknessPerLayer");
    // The section key wins, and the snake_case name is used only when the section-key list is
    // empty.
    if (thickness.empty()) thickness = readNumberList(table->get("thickness"), path, "thickness");

    std::vector<std::string> elements = readTextList(table->get("ElementsPerLayer"), path, "ElementsPerLayer");
    // A filled ElementsPerLayer list wins over the elements and concentrations pair.
    if (elements.empty()) elements = composeElementsPerLayer(*table, path);

    std::vector<double> corrections =
        readNumberList(table->get("StoppingCorrectionPerLayer"), path, "StoppingCorrectionPerLayer");
    // When no corrections are written, each layer gets a factor of 1.0, one per element text.
    if (corrections.empty()) corrections.assign(elements.size(), 1.0);

    const auto layerCount = static_cast<std::int64_t>(elements.size());
    // The default is the number of element texts. A NumberOfLayers written in the file is passed
    // on as written, whatever the lists hold.
    values["NumberOfLayers"] = readAs<std::int64_t>(*table, path, "NumberOfLayers", asInteger, "an integer")
                                   .value_or(layerCount);
    // All layer keys are always set, so a list the file leaves out arrives as empty, not as the
    // section's earlier value.
    values["ThicknessPerLayer"] = std::move(thickness);
    values["ElementsPerLayer"] = std::move(elements);
    values["StoppingCorrectionPerLayer"] = std::move(corrections);
    applyStrictly(section, values);
}

// The entry lists in the order of the section's parallel lists.
enum EntryList : std::size_t {
    Enabled,
    Ids,
    Kinds,
    Projectiles,
    Targets,
    Ejectiles,
    Residuals,
    Representations,
    ThetaDeg,
    AngleToleranceDeg,
    EminKeV,
    EmaxKeV,
    Files,
    Sources,
    Priorities,
    QValueKeV,
    // Not a list. It sizes both lists and entryListKeys.
    EntryListCount
};

// These are the section keys of the parallel lists, in exactly the EntryList order; swapping two
// would store one list under the other's key.
const char* const entryListKeys[EntryListCount] = {
    "EntryEnabled",  "EntryIds",       "EntryKinds",           "EntryProjectiles", "EntryTargets",
    "EntryEjectiles", "EntryResiduals", "EntryRepresentations", "EntryThetaDeg",    "EntryAngleToleranceDeg",
    "EntryEminKeV",  "EntryEmaxKeV",   "EntryFiles",           "EntrySources",     "EntryPriorities",
    "EntryQValueKeV",
};

template <typename T>
void append(std::vector<SettingValue>& lists, EntryList list, T value) {
    // std::get throws std::bad_variant_access unless the list already holds a vector<T>.
    // readCrossSections sets each list's type before any entry is read.
    std::get<std::vector<T>>(lists[list]).push_back(std::move(value));
}

void FileReader::readEntry(const toml::table& entry, const std::string& path, std::vector<SettingValue>& lists) {
    // Both spellings of each key are known, except the text fields and enabled, which are read
    // only in snake_case.
    warnUnknownKeys(entry, path,
                    {"enabled", "id", "kind", "projectile", "target", "ejectile", "residual", "representation",
                     "theta_deg", "ThetaDeg", "angle_tolerance_deg", "AngleToleranceDeg", "emin_keV", "EminKeV",
                     "emax_keV", "EmaxKeV", "file", "File", "source", "Source", "priority", "Priority",
                     "q_value_keV", "QValueKeV"});
    auto text = [&](const char* key) {
        // No camel name is passed, so these texts are read only under their snake_case key and
        // fall back to an empty text.
        return entryField<std::string>(entry, path, nullptr, key, asText, "a text", std::string());
    };
    // An entry is enabled unless it says otherwise.
    append(lists, Enabled, entryField<bool>(entry, path, nullptr, "enabled", asBoolean, "a boolean", true));
    append(lists, Ids, text("id"));
    // The kind text passes through the parser and back to its name, so any spelling the parser
    // takes is stored as its canonical name.
    append(lists, Kinds, enumName(parseCrossSectionEntryKind(text("kind"))));
    append(lists, Projectiles, text("projectile"));
    append(lists, Targets, text("target"));
    append(lists, Ejectiles, text("ejectile"));
    append(lists, Residuals, text("residual"));
    append(lists, Representations, enumName(parseCrossSectionRepresentation(text("representation"))));
    // The fallbacks are fixed values (170 and 5 degrees) rather than section values, because each
    // entry starts fresh.
    append(lists, ThetaDeg, entryField<double>(entry, path, "ThetaDeg", "theta_deg", asNumber, "a number", 170.0));
    append(lists, AngleToleranceDeg,
           entryField<double>(entry, path, "AngleToleranceDeg", "angle_tolerance_deg", asNumber, "a number", 5.0));
    append(lists, EminKeV, entryField<double>(entry, path, "EminKeV", "emin_keV", asNumber, "a number", 0.0));
    append(lists, EmaxKeV, entryField<double>(entry, path, "EmaxKeV", "emax_keV", asNumber, "a number", 0.0));
    // The entry's file is resolved against the configuration's folder, just as the data-file paths
    // are.
    append(lists, Files,
           resolvePath(entryField<std::string>(entry, path, "File", "file", asText, "a text", std::string())));
    append(lists, Sources, entryField<std::string>(entry, path, "Source", "source", asText, "a text", std::string()));
    append(lists, Priorities,
           entryField<std::int64_t>(entry, path, "Priority", "priority", asInteger, "an integer", 0));
    append(lists, QValueKeV,
           entryField<double>(entry, path, "QValueKeV", "q_value_keV", asNumber, "a number", 0.0));
}

void FileReader::readCrossSections(const toml::table* table, CrossSectionConfig& section) {
    if (!table) return;
    std::vector<std::string> known = knownNames(crossSectionRows());
    known.emplace_back("entries");
    warnUnknownKeys(*table, "cross_sections", known);

    SettingMap values;
    readRows(*table, "cross_sections", crossSectionRows(), section, values);

    // Setting each list's type first lets append find the right alternative, and it means a file
    // with no entries still hands over empty lists of the right types.
    std::vector<SettingValue> lists(EntryListCount);
    lists[Enabled] = std::vector<bool>{};
    for (EntryList list : {Ids, Kinds, Projectiles, Targets, Ejectiles, Residuals, Representations, Files, Sources}) {
        lists[list] = std::vector<std::string>{};
    }
    for (EntryList list : {ThetaDeg, AngleToleranceDeg, EminKeV, EmaxKeV, QValueKeV}) lists[list] = std::vector<double>{};
    lists[Priorities] = std::vector<std::int64_t>{};

    if (const toml::node* node = table->get("entries")) {
        if (const auto* entries = node->as_array()) {
            for (std::size_t i = 0; i < entries->size(); ++i) {
                // The path index counts from 0, while the warning counts elements from 1. The
                // third element is therefore "entries[2]" but "Element 3".
                const std::string path = "cross_sections.entries[" + std::to_string(i) + "]";
                if (const auto* entry = entries->get(i)->as_table()) {
                    readEntry(*entry, path, lists);
                } else {
                    // A skipped element appends to no list, so all the lists stay the same length.
                    warnUnusable("cross_sections", "entries", "Element " + std::to_string(i + 1) + " is not a table",
                                 "it is skipped");
                }
            }
        } else {
            warnKind("cross_sections", "entries", "an array of tables");
        }
    }

    // Every readEntry appends to every list, so the count of Ids equals the length of each list.
    values["NumberOfEntries"] =
        static_cast<std::int64_t>(std::get<std::vector<std::string>>(lists[Ids]).size());
    // The moved-from lists are not used again after this point.
    for (std::size_t list = 0; list < EntryListCount; ++list) values[entryListKeys[list]] = std::move(lists[list]);
    applyStrictly(section, values);
}

void FileReader::readRoot(const toml::table& root, Config& config) {
    // Only snake_case names are known at the root.
    warnUnknownKeys(root, "",
                    {"format_version", "name", "setup", "detector", "calculation", "target", "foil", "simulation",
                     "cross_sections", "reaction", "validation"});

    const std::optional<std::int64_t> version =
        readAs<std::int64_t>(root, "", "format_version", asInteger, "an integer");
    // A later format may mean something else by the same keys.
    if (version && *version != 1) {
        // A format_version of the wrong kind, such as a text, gives no value here. It is only
        // warned about and then read as version 1.
        throw std::runtime_error("[format_version] " + std::to_string(*version) +
                                 " is not a known format version; this program reads version 1.\n");
    }
    config.format_version = version ? static_cast<std::int32_t>(*version) : 1;
    // A name of the wrong kind is warned about, and the name becomes "default".
    config.name = readAs<std::string>(root, "", "name", asText, "a text").value_or("default");

    // Sections are read in this order, so an error in one stops the reading before any later
    // section. Only [setup] takes part in setting values aside.
    readKeyTable(subTable(root, "", "setup"), "setup", setupRows(), config.setup, true);
    readKeyTable(subTable(root, "", "detector"), "detector", detectorRows(), config.detector);
    readCalculation(subTable(root, "", "calculation"), config.calculation);
    readMaterialTable(subTable(root, "", "target"), "target", config.target, false);
    readMaterialTable(subTable(root, "", "foil"), "foil", config.foil, true);
    readKeyTable(subTable(root, "", "simulation"), "simulation", simulationRows(), config.simulation);
    readCrossSections(subTable(root, "", "cross_sections"), config.cross_sections);
    readKeyTable(subTable(root, "", "reaction"), "reaction", reactionRows(), config.reaction);
    readKeyTable(subTable(root, "", "validation"), "validation", validationRows(), config.validation);
}

void printWarnings(const std::string& path, const ValidationReport& warnings) {
    for (const auto& d : warnings.diagnostics) {
        // A root-level warning has an empty section and shows only its key.
        const std::string where = d.section.empty() ? d.key : d.section + "." + d.key;
        std::cout << "[Config::loadFromFile] " << path << ": " << where << ": " << d.message << "\n";
    }
}

}  // namespace

Config Config::loadFromFile(const std::string& path, ValidationReport& warnings) {
    // A file that fails to parse throws from parseTomlFile before any section is read.
    return fromDocument(dorvane::parseTomlFile(path), path, warnings);
}

Config Config::fromDocument(const toml::table& root, const std::string& path, ValidationReport& warnings) {
    // The empty key list means nothing is set aside, so this map stays empty.
    SettingMap none;
    return fromDocument(root, path, warnings, {}, none);
}

Config Config::fromDocument(const toml::table& root, const std::string& path, ValidationReport& warnings,
                            const std::vector<std::string>& setAsideSetupKeys, dorvane::SettingMap& setAsideValues,
                            UnusableValues unusableValues) {
    Config config;
    // Relative paths inside are meant from the file's folder; when the
    // current folder is gone, from the file's path as given.
    std::error_code error;
    // The error_code form does not throw. It fails when, for example, the current folder no longer
    // exists.
    const fs::path absolute = fs::absolute(fs::path(path), error);
    // For example, "runs/a.toml" read from /work gives the base folder /work/runs.
    FileReader reader((error ? fs::path(path) : absolute).parent_path(), warnings);
    if (!setAsideSetupKeys.empty()) reader.setAsideSetupValues(setAsideSetupKeys, setAsideValues);
    reader.readRoot(root, config);
    // This runs only after every section has been read and checked, and it adds to the same
    // report.
    warnAboutIneffectiveSettings(config, warnings);
    // This check comes after all sections are validated, so a section error throws first, with its
    // own message, ahead of the list of unusable values.
    if (unusableValues == UnusableValues::Refuse && !reader.unusableValues().empty()) {
        throw std::runtime_error(reader.unusableValues());
    }
    return config;
}

Config Config::loadFromFile(const std::string& path, UnusableValues unusableValues) {
    ValidationReport warnings;
    // The try block ensures that warnings gathered before a failure are still printed before the
    // exception is rethrown.
    try {
        SettingMap none;
        Config config = fromDocument(dorvane::parseTomlFile(path), path, warnings, {}, none, unusableValues);
        printWarnings(path, warnings);
        return config;
    } catch (...) {
        printWarnings(path, warnings);
        throw;
    }
}

}  // namespace vorn
