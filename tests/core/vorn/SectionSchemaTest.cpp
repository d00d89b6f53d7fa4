/*
 * Table-driven tests over the VORN configuration sections, each run against a fresh Config.
 * defaultRows lists every key with its default in section key order, and boundRows pairs a value
 * each rule accepts with one just beyond it. The tests use these tables to check that every key
 * and its rule exist, that the key counts per section match, that defaults pass their own rules,
 * and that bounds and messages hold. Further tests check per-layer list lengths against
 * NumberOfLayers and the building of cross-section entry records from parallel Entry lists checked
 * against NumberOfEntries. Every change goes through set(map, strict), which returns a
 * ValidationReport in which level 1 marks errors and level 0 marks warnings.
 */
#include "core/vorn/Config.h"

#include "tests/config/SettingValueEquality.h"
#include "tests/core/vorn/VornTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using dorvane::SettingValue;
using dorvane::testing::sameValue;
using vorn::Config;
using vorn::testing::errorCount;
using vorn::testing::hasErrorFor;
using vorn::testing::sectionNamed;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<double>;
using Wholes = std::vector<std::int64_t>;
using Flags = std::vector<bool>;

// One key of one section with its expected default; the SettingValue also fixes which alternative
// (text, whole number, double, list) the default must hold.
struct DefaultRow {
    const char* section;
    const char* key;
    SettingValue value;
};

// whole and text make each row's alternative explicit, int64 and std::string, instead of leaving
// an integer literal or a const char* to the variant's own conversion rules.
std::int64_t whole(std::int64_t v) { return v; }
std::string text(const char* v) { return v; }

// Every key of every section with its default, in the sections' key order.
const std::vector<DefaultRow>& defaultRows() {
    // The static local is built once, on first call. The row count per section must equal
    // expectedCounts in the first test, so adding a key means adding a row in its section and
    // raising that count.
    static const std::vector<DefaultRow> rows{
        {"VORN.Setup", "BeamSpecies", text("He4")},
        {"VORN.Setup", "BeamEnergyKeV", 1700.0},
        {"VORN.Setup", "BeamSpreadKeV", 0.0},
        {"VORN.Setup", "ThetaDeg", 170.0},
        {"VORN.Setup", "AlphaDeg", 0.0},
        {"VORN.Setup", "BetaDeg", 0.0},
        {"VORN.Setup", "CalibrationOffset", 0.0},
        {"VORN.Setup", "CalibrationLinear", 1.0},
        {"VORN.Setup", "CalibrationQuadratic", 0.0},
        {"VORN.Setup", "ParticlesSr", 1e11},
        {"VORN.Setup", "DetectorFwhmKeV", 15.0},

        {"VORN.Detector", "Type", text("SolidState")},
        {"VORN.Detector", "Channels", whole(0)},
        {"VORN.Detector", "SSThicknessUm", 500.0},
        {"VORN.Detector", "ToFFreeFlightPathM", 1.0},
        {"VORN.Detector", "ToFTimeResolutionNs", 1.0},
        {"VORN.Detector", "ElectrostaticDeltaEoverE", 0.02},
        {"VORN.Detector", "BeamSpotFwhmMm", 0.0},
        {"VORN.Detector", "DetectorApertureFwhmMm", 0.0},
        {"VORN.Detector", "DetectorDistanceMm", 0.0},
        {"VORN.Detector", "SolidAngleSr", 1.0},
        {"VORN.Detector", "ApertureWidthMm", 0.0},
        {"VORN.Detector", "ApertureHeightMm", 0.0},
        {"VORN.Detector", "TiltDeg", 0.0},
        {"VORN.Detector", "AzimuthDeg", 0.0},
        {"VORN.Detector", "SpeciesResponseSpecies", Texts{}},
        {"VORN.Detector", "SpeciesResponseCalibrationOffset", Numbers{}},
        {"VORN.Detector", "SpeciesResponseCalibrationLinear", Numbers{}},
        {"VORN.Detector", "SpeciesResponseCalibrationQuadratic", Numbers{}},
        {"VORN.Detector", "SpeciesResponsePhdKeV", Numbers{}},
        {"VORN.Detector", "SpeciesResponseExtraFwhmKeV", Numbers{}},

        {"VORN.Calculation", "Isotopes", true},
        {"VORN.Calculation", "Straggling", true},
        {"VORN.Calculation", "MultipleScattering", false},
        {"VORN.Calculation", "DualScattering", false},
        {"VORN.Calculation", "CrossSectionDataFile", text("")},
        {"VORN.Calculation", "StoppingDataFile", text("")},
        {"VORN.Calculation", "UseCompoundCorrectionFactors", false},
        {"VORN.Calculation", "EnableNuclearStraggling", true},
        {"VORN.Calculation", "EnableGeometricalStraggling", true},
        {"VORN.Calculation", "ChuCorrectionScale", 1.0},
        {"VORN.Calculation", "YangCorrectionScale", 1.0},
        {"VORN.Calculation", "CompoundStragglingMode", text("BraggLike")},
        {"VORN.Calculation", "ElectronicStoppingModel", text("ZieglerBiersack")},
        {"VORN.Calculation", "NuclearStoppingModel", text("Universal")},
        {"VORN.Calculation", "StragglingDistributionShape", text("AsymmetricGaussian")},
        {"VORN.Calculation", "EnergyLossStragglingModel", text("ChuYang")},
        {"VORN.Calculation", "MultipleScatteringModel", text("Amsel")},
        {"VORN.Calculation", "CrossSectionWeighting", text("Accurate")},
        {"VORN.Calculation", "ScreeningModel", text("Andersen")},
        {"VORN.Calculation", "MultipleScatteringStrengthScale", 1.0},
        {"VORN.Calculation", "MultipleScatteringMaxOrder", whole(1)},
        {"VORN.Calculation", "StoppingInterpolationMode", text("Linear")},
        {"VORN.Calculation", "AllowStoppingExtrapolation", false},
        {"VORN.Calculation", "CompoundCorrectionSource", text("")},
        {"VORN.Calculation", "StoppingUnitsOverride", text("")},
        {"VORN.Calculation", "IncidentStepMode", text("Automatic")},
        {"VORN.Calculation", "IncidentStepKeV", 10.0},
        {"VORN.Calculation", "OutgoingStepMode", text("Automatic")},
        {"VORN.Calculation", "OutgoingStepKeV", 200.0},
        {"VORN.Calculation", "CutoffEnergyKeV", 10.0},
        {"VORN.Calculation", "AccuracyEnergyLossKeVPerStep", 0.001},
        {"VORN.Calculation", "AccuracyStragglingWidthPctFwhmPerStep", 0.1},
        {"VORN.Calculation", "BrickDepositionMode", text("Accurate")},
        {"VORN.Calculation", "MaxBrickSubsources", whole(32)},
        {"VORN.Calculation", "TargetDepositionEnergyStepKeV", 0.0},
        {"VORN.Calculation", "AdaptiveErrorTolerance", 0.001},
        {"VORN.Calculation", "PileupModel", text("Fast")},
        {"VORN.Calculation", "ApplyLiveTimeCorrection", false},
        {"VORN.Calculation", "RealTimeS", 0.0},
        {"VORN.Calculation", "LiveTimeS", 0.0},
        {"VORN.Calculation", "CalculatePileup", false},
        {"VORN.Calculation", "FudgeTimeUs", 0.4},
        {"VORN.Calculation", "PileupRejectorOn", false},
        {"VORN.Calculation", "PileupRejectorPairResolutionTimeUs", 0.4},
        {"VORN.Calculation", "ThicknessSteps", whole(10)},
        {"VORN.Calculation", "AngularSteps", whole(20)},
        {"VORN.Calculation", "SubstrateRoughnessDimension", text("2.5D")},
        {"VORN.Calculation", "DualScatteringRoughnessMode", text("Fast")},
        {"VORN.Calculation", "LayerRoughnessFwhmPerLayer", Numbers{}},
        {"VORN.Calculation", "RoughnessCorrelationLengthNm", 0.0},
        {"VORN.Calculation", "RoughnessModel", text("FilmOnSmooth")},

        {"VORN.Target", "ThicknessUnit", text("1e15at_per_cm2")},
        {"VORN.Target", "NumberOfLayers", whole(0)},
        {"VORN.Target", "ThicknessPerLayer", Numbers{}},
        {"VORN.Target", "ElementsPerLayer", Texts{}},
        {"VORN.Target", "StoppingCorrectionPerLayer", Numbers{}},

        {"VORN.Foil", "Enabled", false},
        {"VORN.Foil", "ThicknessUnit", text("1e15at_per_cm2")},
        {"VORN.Foil", "NumberOfLayers", whole(0)},
        {"VORN.Foil", "ThicknessPerLayer", Numbers{}},
        {"VORN.Foil", "ElementsPerLayer", Texts{}},
        {"VORN.Foil", "StoppingCorrectionPerLayer", Numbers{}},

        {"VORN.Simulation", "UseGpu", false},
        {"VORN.Simulation", "BatchNthreads", whole(0)},
        {"VORN.Simulation", "BatchParallel", true},

        {"VORN.CrossSections", "AngleFilterEnabled", true},
        {"VORN.CrossSections", "AngleFilterHalfwidthDeg", 5.0},
        {"VORN.CrossSections", "DefaultElasticMode", text("ScreenedRutherford")},
        {"VORN.CrossSections", "EntryMatchMode", text("BestPriority")},
        {"VORN.CrossSections", "AllowEnergyExtrapolation", false},
        {"VORN.CrossSections", "AllowAngleInterpolation", true},
        {"VORN.CrossSections", "FallbackElasticMode", text("ScreenedRutherford")},
        {"VORN.CrossSections", "NumberOfEntries", whole(0)},
        {"VORN.CrossSections", "EntryEnabled", Flags{}},
        {"VORN.CrossSections", "EntryIds", Texts{}},
        {"VORN.CrossSections", "EntryKinds", Texts{}},
        {"VORN.CrossSections", "EntryProjectiles", Texts{}},
        {"VORN.CrossSections", "EntryTargets", Texts{}},
        {"VORN.CrossSections", "EntryEjectiles", Texts{}},
        {"VORN.CrossSections", "EntryResiduals", Texts{}},
        {"VORN.CrossSections", "EntryRepresentations", Texts{}},
        {"VORN.CrossSections", "EntryThetaDeg", Numbers{}},
        {"VORN.CrossSections", "EntryAngleToleranceDeg", Numbers{}},
        {"VORN.CrossSections", "EntryEminKeV", Numbers{}},
        {"VORN.CrossSections", "EntryEmaxKeV", Numbers{}},
        {"VORN.CrossSections", "EntryFiles", Texts{}},
        {"VORN.CrossSections", "EntrySources", Texts{}},
        {"VORN.CrossSections", "EntryPriorities", Wholes{}},
        {"VORN.CrossSections", "EntryQValueKeV", Numbers{}},

        {"VORN.Reaction", "Mode", text("ElasticProjectile")},
        {"VORN.Reaction", "SelectedEntry", text("")},
        {"VORN.Reaction", "Ejectile", text("")},
        {"VORN.Reaction", "Residual", text("")},
        {"VORN.Reaction", "QValueKeV", 0.0},
        {"VORN.Reaction", "UseSecondaryBranch", false},
        {"VORN.Reaction", "SelectedProductChargeState", whole(0)},
        {"VORN.Reaction", "SelectedGroup", whole(0)},
        {"VORN.Reaction", "GroupHandling", text("Single")},
        {"VORN.Reaction", "KinematicsSolutionMode", text("NonRelativistic")},

        {"VORN.Validation", "Strict", true},
        {"VORN.Validation", "WarnOnFallback", true},
        {"VORN.Validation", "WarnOnExtrapolation", true},
    };
    // Returns a reference to the static vector, which stays valid for the whole program.
    return rows;
}

}  // namespace

// For each row the key must exist, hold its default and have a rule with an empty description. The
// per-section counts and the all() sizes then show that no section holds a key outside the table;
// Setup, for example, has 11 rows and must have exactly 11 keys.
TEST(VornSections, EveryKeyHasItsDefaultAndARuleAndNothingElseExists) {
    Config config;
    std::map<std::string, std::size_t> perSection;
    for (const auto& row : defaultRows()) {
        dorvane::ConfigBase& section = sectionNamed(config, row.section);
        const SettingValue* value = section.getPtr(row.key);
        ASSERT_NE(value, nullptr) << row.section << "." << row.key;
        EXPECT_TRUE(sameValue(*value, row.value)) << row.section << "." << row.key;
        // ruleFor is checked separately from getPtr, because a stored key without a rule would
        // never be validated.
        const dorvane::SettingRule* rule = section.ruleFor(row.key);
        ASSERT_NE(rule, nullptr) << row.section << "." << row.key;
        EXPECT_TRUE(rule->description.empty()) << row.section << "." << row.key;
        ++perSection[row.section];
    }
    // Each number here is the count of rows for that section in defaultRows, e.g. Detector has 14
    // scalar keys plus 6 SpeciesResponse lists, which makes 20.
    const std::map<std::string, std::size_t> expectedCounts{
        {"VORN.Setup", 11},      {"VORN.Detector", 20},  {"VORN.Calculation", 51},
        {"VORN.Target", 5},      {"VORN.Foil", 6},       {"VORN.Simulation", 3},
        {"VORN.CrossSections", 24}, {"VORN.Reaction", 10}, {"VORN.Validation", 3},
    };
    EXPECT_EQ(perSection, expectedCounts);
    // all().size() equal to the row count means the section holds nothing beyond the table, and
    // sectionName must echo the name used to look it up.
    for (const auto& [name, count] : expectedCounts) {
        EXPECT_EQ(sectionNamed(config, name).all().size(), count) << name;
        EXPECT_EQ(sectionNamed(config, name).sectionName(), name);
    }
}

// Each default is set back alone, in strict mode, and must draw no diagnostic of any level. This
// also covers the count keys, whose default of 0 matches the empty per-layer and entry lists.
TEST(VornSections, EveryDefaultPassesItsOwnRules) {
    Config config;
    for (const auto& row : defaultRows()) {
        const auto report = sectionNamed(config, row.section).set({{row.key, row.value}}, true);
        EXPECT_TRUE(report.diagnostics.empty()) << row.section << "." << row.key;
    }
}

namespace {

// accepted lies at or inside the rule's bound and refused lies just beyond it; message is only a
// prefix, matched from the start of the refusal's message.
struct BoundRow {
    const char* section;
    const char* key;
    SettingValue accepted;
    SettingValue refused;
    const char* message;  // start of the refusal's message
};

// Shared prefixes for rows that don't spell out the full message; outOfRange stops before the
// bounds, so these rows do not depend on how the bounds are printed.
const char* const outOfRange = "Value out of range [";
const char* const elementOutOfRange = "List element out of range.";
const char* const notAChoice = "Value must be one of: ";
const char* const invalidChoice = "List contains invalid choice.";

const std::vector<BoundRow>& boundRows() {
    // Rows with a full message show how bounds are printed: 1000000000 appears as 1e+09 and the
    // whole-number bound 10000000 as 1e+07. Choice rows refuse the same word in another case
    // ("ToF" against "tof"), so choices must match exactly. Type rows refuse a whole number for a
    // bool and the text "false" for a bool, even though whole numbers are accepted under double
    // keys. A path that does not exist, such as /no/such/file.r33, is accepted, so file keys are
    // checked only for being strings.
    static const std::vector<BoundRow> rows{
        {"VORN.Setup", "BeamEnergyKeV", 1e9, 1.5e9, "Value out of range [0, 1e+09]."},
        {"VORN.Setup", "BeamEnergyKeV", 0.0, -1.0, outOfRange},
        {"VORN.Setup", "BeamSpreadKeV", 0.0, -0.5, outOfRange},
        {"VORN.Setup", "ThetaDeg", 180.0, 180.5, "Value out of range [0, 180]."},
        {"VORN.Setup", "AlphaDeg", -89.5, -180.5, outOfRange},
        {"VORN.Setup", "BetaDeg", 89.5, 180.5, outOfRange},
        {"VORN.Setup", "CalibrationOffset", -1e9, 1.5e9, outOfRange},
        {"VORN.Setup", "CalibrationLinear", 1e9, -1.5e9, outOfRange},
        {"VORN.Setup", "CalibrationQuadratic", 1e9, 1.5e9, outOfRange},
        {"VORN.Setup", "ParticlesSr", 1e30, 2e30, "Value out of range [0, 1e+30]."},
        {"VORN.Setup", "DetectorFwhmKeV", 0.0, -1.0, outOfRange},

        {"VORN.Detector", "Type", text("ToF"), text("tof"), "Value must be one of: SolidState, ToF, Electrostatic"},
        {"VORN.Detector", "Channels", whole(10000000), whole(10000001), "Value out of range [0, 1e+07]."},
        {"VORN.Detector", "SSThicknessUm", 1e9, -1.0, outOfRange},
        {"VORN.Detector", "ElectrostaticDeltaEoverE", 1.0, 1.01, "Value out of range [0, 1]."},
        {"VORN.Detector", "SolidAngleSr", 100.0, 100.5, "Value out of range [0, 100]."},
        {"VORN.Detector", "TiltDeg", -360.0, 360.5, "Value out of range [-360, 360]."},
        {"VORN.Detector", "AzimuthDeg", 360.0, -361.0, outOfRange},
        {"VORN.Detector", "SpeciesResponseSpecies", Texts{"He4", "", "anything at all"}, 1.0,
         "Expected string list for key 'SpeciesResponseSpecies'."},
        {"VORN.Detector", "SpeciesResponsePhdKeV", Numbers{-5.0, 1e9}, Numbers{1.5e9}, elementOutOfRange},
        {"VORN.Detector", "SpeciesResponseExtraFwhmKeV", Numbers{0.0, 3.0}, Numbers{3.0, -5.0}, elementOutOfRange},

        {"VORN.Simulation", "BatchNthreads", whole(1000000), whole(-1), "Value out of range [0, 1e+06]."},

        {"VORN.Calculation", "MultipleScatteringMaxOrder", whole(1), whole(0), "Value out of range [1, 1e+06]."},
        {"VORN.Calculation", "MultipleScatteringMaxOrder", whole(1000000), whole(1000001), outOfRange},
        {"VORN.Calculation", "MaxBrickSubsources", whole(1000000), whole(0), outOfRange},
        {"VORN.Calculation", "ThicknessSteps", whole(1), whole(0), outOfRange},
        {"VORN.Calculation", "AngularSteps", whole(1000000), whole(1000001), outOfRange},
        {"VORN.Calculation", "RealTimeS", 1e12, 1.5e12, "Value out of range [0, 1e+12]."},
        {"VORN.Calculation", "LiveTimeS", 1e12, -1.0, outOfRange},
        {"VORN.Calculation", "FudgeTimeUs", 1e12, 1.5e12, outOfRange},
        {"VORN.Calculation", "PileupRejectorPairResolutionTimeUs", 1e12, 1.5e12, outOfRange},
        {"VORN.Calculation", "RoughnessCorrelationLengthNm", 1e12, 1.5e12, outOfRange},
        {"VORN.Calculation", "ChuCorrectionScale", 1e9, 1.5e9, "Value out of range [0, 1e+09]."},
        {"VORN.Calculation", "YangCorrectionScale", 0.0, -0.1, outOfRange},
        {"VORN.Calculation", "MultipleScatteringStrengthScale", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "IncidentStepKeV", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "OutgoingStepKeV", 1e9, -1.0, outOfRange},
        {"VORN.Calculation", "CutoffEnergyKeV", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "AccuracyEnergyLossKeVPerStep", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "AccuracyStragglingWidthPctFwhmPerStep", 1e9, -1.0, outOfRange},
        {"VORN.Calculation", "TargetDepositionEnergyStepKeV", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "AdaptiveErrorTolerance", 1e9, 1.5e9, outOfRange},
        {"VORN.Calculation", "LayerRoughnessFwhmPerLayer", Numbers{0.0, 1e12}, Numbers{1.0, -1.0},
         elementOutOfRange},
        {"VORN.Calculation", "SubstrateRoughnessDimension", text("2D"), text("2d"),
         "Value must be one of: 2D, 2.5D"},
        {"VORN.Calculation", "SubstrateRoughnessDimension", text("2.5D"), text("2.5d"), notAChoice},
        {"VORN.Calculation", "ElectronicStoppingModel", text("ZBKKK"), text("zb_kkk"),
         "Value must be one of: AndersenZiegler, SRIM, ZieglerBiersack, DPASS, ZBKKK, UserDefined"},
        {"VORN.Calculation", "ElectronicStoppingModel", text("ZieglerBiersack"), text("zieglerbiersack"), notAChoice},
        {"VORN.Calculation", "CrossSectionWeighting", text("Fast"), text("fast"), notAChoice},
        {"VORN.Calculation", "StoppingInterpolationMode", text("LogLinear"), text("log_linear"), notAChoice},
        {"VORN.Calculation", "CrossSectionDataFile", text("/no/such/file.r33"), 1.0,
         "Expected string for key 'CrossSectionDataFile'."},
        {"VORN.Calculation", "StoppingDataFile", text("not-there.toml"), false, "Expected string"},

        {"VORN.Target", "NumberOfLayers", whole(1000000), whole(1000001), "Value out of range [0, 1e+06]."},
        {"VORN.Target", "NumberOfLayers", whole(0), whole(-1), outOfRange},
        {"VORN.Target", "ThicknessUnit", text("1e15at_per_cm2"), text("1e15AT_per_cm2"),
         "Value must be one of: 1e15at_per_cm2"},
        {"VORN.Target", "ThicknessPerLayer", Numbers{1e18}, Numbers{-1.0}, elementOutOfRange},
        {"VORN.Target", "StoppingCorrectionPerLayer", Numbers{0.0, 1e6}, Numbers{1e6 + 1}, elementOutOfRange},
        {"VORN.Foil", "Enabled", true, whole(1), "Expected bool for key 'Enabled'."},
        {"VORN.Foil", "ThicknessPerLayer", Numbers{0.0}, Numbers{2e18}, elementOutOfRange},

        {"VORN.Reaction", "Mode", text("TwoBodyReaction"), text("two_body_reaction"),
         "Value must be one of: ElasticProjectile, ElasticRecoil, TwoBodyReaction"},
        {"VORN.Reaction", "QValueKeV", -1e12, -1.5e12, "Value out of range [-1e+12, 1e+12]."},
        {"VORN.Reaction", "SelectedProductChargeState", whole(-1000), whole(1001), "Value out of range [-1000, 1000]."},
        {"VORN.Reaction", "SelectedProductChargeState", whole(1000), whole(-1001), outOfRange},
        {"VORN.Reaction", "SelectedGroup", whole(0), whole(-1), outOfRange},
        {"VORN.Reaction", "GroupHandling", text("SumAll"), text("sum_all"), notAChoice},
        {"VORN.Reaction", "KinematicsSolutionMode", text("Relativistic"), text("relativistic"), notAChoice},

        {"VORN.CrossSections", "AngleFilterHalfwidthDeg", 0.0, -0.5, "Value out of range [0, 180]."},
        {"VORN.CrossSections", "AngleFilterHalfwidthDeg", 180.0, 180.5, outOfRange},
        {"VORN.CrossSections", "DefaultElasticMode", text("TabulatedOnly"), text("tabulated_only"), notAChoice},
        {"VORN.CrossSections", "EntryMatchMode", text("ExplicitOnly"), text("explicitonly"), notAChoice},
        {"VORN.CrossSections", "NumberOfEntries", whole(0), whole(1000001), outOfRange},
        {"VORN.CrossSections", "EntryEnabled", Flags{}, Numbers{}, "Expected bool list for key 'EntryEnabled'."},
        {"VORN.CrossSections", "EntryKinds", Texts{}, Texts{"reaction"}, invalidChoice},
        {"VORN.CrossSections", "EntryRepresentations", Texts{}, Texts{"Total", "total"}, invalidChoice},
        {"VORN.CrossSections", "EntryThetaDeg", Numbers{}, Numbers{180.5}, elementOutOfRange},
        {"VORN.CrossSections", "EntryAngleToleranceDeg", Numbers{}, Numbers{-1.0}, elementOutOfRange},
        {"VORN.CrossSections", "EntryEminKeV", Numbers{}, Numbers{1.5e12}, elementOutOfRange},
        {"VORN.CrossSections", "EntryPriorities", Wholes{}, Wholes{1000001}, elementOutOfRange},
        {"VORN.CrossSections", "EntryQValueKeV", Numbers{}, Numbers{-1.5e12}, elementOutOfRange},

        {"VORN.Validation", "Strict", false, text("false"), "Expected bool for key 'Strict'."},
    };
    // Returns a reference to the static vector, as defaultRows does.
    return rows;
}

// Returns the message of the first level-1 diagnostic for key, or an empty string if there is
// none; an empty result then fails the prefix check in the caller.
std::string messageFor(const dorvane::ValidationReport& report, const std::string& key) {
    for (const auto& d : report.diagnostics) {
        if (d.level == 1 && d.key == key) return d.message;
    }
    return "";
}

}  // namespace

// Each row runs on a fresh Config. The refused value, set strictly, must give an error whose
// message starts with the row's prefix and must leave the stored value unchanged. The accepted
// value, set non-strictly, must then give no error for that key.
TEST(VornSections, RulesAcceptTheirBoundsAndRefuseWhatLiesBeyond) {
    for (const auto& row : boundRows()) {
        SCOPED_TRACE(std::string(row.section) + "." + row.key);
        Config config;
        dorvane::ConfigBase& section = sectionNamed(config, row.section);
        const SettingValue before = section.get(row.key);

        const auto refused = section.set({{row.key, row.refused}}, true);
        // rfind(prefix, 0) returns 0 only when the message begins with prefix; "Value out of range
        // [0, 180]." passes for outOfRange, for example.
        EXPECT_EQ(messageFor(refused, row.key).rfind(row.message, 0), 0u) << messageFor(refused, row.key);
        EXPECT_TRUE(sameValue(section.get(row.key), before));

        // The key's own rule is what is tested here; a per-layer list alone
        // also draws the layer-count finding, which other tests cover.
        const auto accepted = section.set({{row.key, row.accepted}}, false);
        // Warnings, and errors raised for other keys, are allowed here.
        for (const auto& d : accepted.diagnostics) {
            if (d.message == "Length must match NumberOfLayers.") continue;
            EXPECT_FALSE(d.level == 1 && d.key == row.key) << d.message;
        }
    }
}

// Accepted texts keep their exact spelling: a relative path that does not exist is stored
// unchanged, and choice words map to their enumerators.
TEST(VornSections, AcceptedTextsAreStoredAsGiven) {
    Config config;
    ASSERT_TRUE(config.calculation.set({{"CrossSectionDataFile", text("no/such/file.r33")}}, true).diagnostics.empty());
    EXPECT_EQ(config.calculation.data().crossSectionDataFile, "no/such/file.r33");
    ASSERT_TRUE(config.detector.set({{"Type", text("ToF")}}, true).diagnostics.empty());
    EXPECT_EQ(config.detector.data().type, vorn::DetectorType::ToF);
    ASSERT_TRUE(
        config.calculation.set({{"ElectronicStoppingModel", text("ZBKKK")}}, true).diagnostics.empty());
    EXPECT_EQ(config.calculation.data().electronicStoppingModel, vorn::ElectronicStoppingModel::ZBKKK);
}

// Target has no Enabled rule, although Foil has one. Setting it yields exactly one level-0 warning
// and stores no key, while the target snapshot still reports enabled as true.
TEST(VornSections, KeysWithoutARuleAreWarnedAboutAndNotStored) {
    Config config;
    const auto report = config.target.set({{"Enabled", true}}, true);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].key, "Enabled");
    EXPECT_EQ(report.diagnostics[0].message, "Unknown key; will be ignored.");
    EXPECT_EQ(config.target.getPtr("Enabled"), nullptr);
    EXPECT_TRUE(config.target.data().enabled);
}

// No cross-length check ties the species response lists together: lengths 2, 3 and 0 pass a strict
// set with no diagnostic, and data() returns them unchanged.
TEST(VornSections, SpeciesResponseListsOfDifferentLengthsAreKeptAsTheyAre) {
    Config config;
    const auto report = config.detector.set({{"SpeciesResponseSpecies", Texts{"He4", "H1"}},
                                             {"SpeciesResponsePhdKeV", Numbers{1.0, 2.0, 3.0}},
                                             {"SpeciesResponseExtraFwhmKeV", Numbers{}}},
                                            true);
    EXPECT_TRUE(report.diagnostics.empty());
    const auto d = config.detector.data();
    EXPECT_EQ(d.speciesResponseSpecies, (Texts{"He4", "H1"}));
    EXPECT_EQ(d.speciesResponsePhdKeV, (Numbers{1.0, 2.0, 3.0}));
    EXPECT_TRUE(d.speciesResponseExtraFwhmKeV.empty());
}

// Checks that a fresh snapshot holds the section defaults, and that every enum default maps from
// its text form.
TEST(VornSections, FreshSnapshotsHoldTheDefaults) {
    const Config config;
    const auto setup = config.setup.data();
    EXPECT_EQ(setup.beamSpecies, "He4");
    EXPECT_EQ(setup.beamEnergyKeV, 1700.0);
    EXPECT_EQ(setup.thetaDeg, 170.0);
    EXPECT_EQ(setup.calibrationLinear, 1.0);
    EXPECT_EQ(setup.particlesSr, 1e11);
    EXPECT_EQ(setup.detectorFwhmKeV, 15.0);
    // A value-initialised SetupConfigData has particlesSr 1.0, unlike the section default 1e11
    // checked above, so data() fills the struct from the stored settings rather than returning a
    // default-constructed one.
    EXPECT_EQ(vorn::SetupConfigData{}.particlesSr, 1.0);

    const auto detector = config.detector.data();
    EXPECT_EQ(detector.type, vorn::DetectorType::SolidState);
    EXPECT_EQ(detector.channels, 0);
    EXPECT_EQ(detector.ssThicknessUm, 500.0);
    EXPECT_EQ(detector.electrostaticDeltaEoverE, 0.02);
    EXPECT_EQ(detector.solidAngleSr, 1.0);
    EXPECT_TRUE(detector.speciesResponseSpecies.empty());

    const auto calc = config.calculation.data();
    EXPECT_TRUE(calc.isotopes && calc.straggling);
    EXPECT_FALSE(calc.multipleScattering || calc.dualScattering);
    EXPECT_EQ(calc.compoundStragglingMode, vorn::CompoundStragglingMode::BraggLike);
    EXPECT_EQ(calc.electronicStoppingModel, vorn::ElectronicStoppingModel::ZieglerBiersack);
    EXPECT_EQ(calc.nuclearStoppingModel, vorn::NuclearStoppingModel::Universal);
    EXPECT_EQ(calc.stragglingDistributionShape, vorn::StragglingDistributionShape::AsymmetricGaussian);
    EXPECT_EQ(calc.energyLossStragglingModel, vorn::EnergyLossStragglingModel::ChuYang);
    EXPECT_EQ(calc.multipleScatteringModel, vorn::MultipleScatteringModel::Amsel);
    EXPECT_EQ(calc.crossSectionWeighting, vorn::CrossSectionWeighting::Accurate);
    EXPECT_EQ(calc.screeningModel, vorn::ScreeningModel::Andersen);
    EXPECT_EQ(calc.incidentStepKeV, 10.0);
    EXPECT_EQ(calc.outgoingStepKeV, 200.0);
    EXPECT_EQ(calc.cutoffEnergyKeV, 10.0);
    EXPECT_EQ(calc.brickDepositionMode, vorn::BrickDepositionMode::Accurate);
    EXPECT_EQ(calc.maxBrickSubsources, 32);
    EXPECT_EQ(calc.pileupModel, vorn::PileupModel::Fast);
    EXPECT_EQ(calc.fudgeTimeUs, 0.4);
    EXPECT_EQ(calc.pileupRejectorPairResolutionTimeUs, 0.4);
    EXPECT_EQ(calc.thicknessSteps, 10);
    EXPECT_EQ(calc.angularSteps, 20);
    // The default text "2.5D" maps to TwoAndHalfD.
    EXPECT_EQ(calc.substrateRoughnessDimension, vorn::SubstrateRoughnessDimension::TwoAndHalfD);
    EXPECT_EQ(calc.dualScatteringRoughnessMode, vorn::DualScatteringRoughnessMode::Fast);
    EXPECT_EQ(calc.roughnessModel, vorn::RoughnessModel::FilmOnSmooth);
    EXPECT_TRUE(calc.layerRoughnessFwhmPerLayer.empty());

    const auto target = config.target.data();
    // enabled is true although Target holds no Enabled key (see
    // KeysWithoutARuleAreWarnedAboutAndNotStored).
    EXPECT_TRUE(target.enabled);
    // The only allowed unit text, "1e15at_per_cm2", maps to Atoms1e15PerCm2.
    EXPECT_EQ(target.thicknessUnit, vorn::ThicknessUnit::Atoms1e15PerCm2);
    EXPECT_EQ(target.numberOfLayers, 0);
    EXPECT_TRUE(target.thicknessPerLayer.empty() && target.elementsPerLayer.empty() &&
                target.stoppingCorrectionPerLayer.empty());
    EXPECT_FALSE(config.foil.data().enabled);

    const auto simulation = config.simulation.data();
    EXPECT_FALSE(simulation.useGpu);
    EXPECT_EQ(simulation.batchNthreads, 0);
    EXPECT_TRUE(simulation.batchParallel);

    const auto xs = config.cross_sections.data();
    EXPECT_TRUE(xs.angleFilterEnabled);
    EXPECT_EQ(xs.angleFilterHalfwidthDeg, 5.0);
    EXPECT_EQ(xs.defaultElasticMode, vorn::ElasticMode::ScreenedRutherford);
    EXPECT_EQ(xs.entryMatchMode, vorn::EntryMatchMode::BestPriority);
    EXPECT_TRUE(xs.allowAngleInterpolation);
    EXPECT_TRUE(xs.entries.empty());

    const auto reaction = config.reaction.data();
    EXPECT_EQ(reaction.mode, vorn::ReactionMode::ElasticProjectile);
    EXPECT_EQ(reaction.groupHandling, vorn::GroupHandling::Single);
    EXPECT_EQ(reaction.kinematicsSolutionMode, vorn::KinematicsSolutionMode::NonRelativistic);

    const auto validation = config.validation.data();
    EXPECT_TRUE(validation.strict && validation.warnOnFallback && validation.warnOnExtrapolation);
}

// Strict can be turned off by a strict set without any diagnostic, and the other validation flags
// keep their defaults.
TEST(VornSections, StrictFalseChangesOnlyTheFlag) {
    Config config;
    EXPECT_TRUE(config.validation.set({{"Strict", false}}, true).diagnostics.empty());
    EXPECT_FALSE(config.validation.data().strict);
    EXPECT_TRUE(config.validation.data().warnOnFallback);
}

// NumberOfLayers is checked against all three per-layer lists, whether a list comes in the same
// call or is already stored.
TEST(VornMaterial, EveryPerLayerListMustMatchTheLayerCount) {
    Config config;
    auto report = config.target.set({{"NumberOfLayers", whole(2)},
                                     {"ThicknessPerLayer", Numbers{100, 200}},
                                     {"ElementsPerLayer", Texts{"Au:1", "Si:1"}}},
                                    true);
    // StoppingCorrectionPerLayer was not given and is still empty, so it alone fails to match the
    // count of 2, which makes one error. Because the set is strict, nothing is stored and the
    // count stays 0.
    ASSERT_EQ(errorCount(report), 1u);
    EXPECT_TRUE(hasErrorFor(report, "StoppingCorrectionPerLayer"));
    EXPECT_EQ(report.diagnostics[0].message, "Length must match NumberOfLayers.");
    EXPECT_EQ(config.target.data().numberOfLayers, 0);

    // The count is still 0 after the refusal above, so a one-element list fails to match the
    // stored count.
    report = config.target.set({{"ThicknessPerLayer", Numbers{100}}}, true);
    ASSERT_EQ(errorCount(report), 1u);
    EXPECT_TRUE(hasErrorFor(report, "ThicknessPerLayer"));

    // Strict: the foil keeps everything when any list is off.
    report = config.foil.set({{"Enabled", true}, {"NumberOfLayers", whole(3)}, {"ThicknessPerLayer", Numbers{1, 2}}},
                             true);
    // With a count of 3, the two lists that were not given are still empty and fail as well.
    EXPECT_TRUE(hasErrorFor(report, "ThicknessPerLayer"));
    EXPECT_TRUE(hasErrorFor(report, "ElementsPerLayer"));
    EXPECT_TRUE(hasErrorFor(report, "StoppingCorrectionPerLayer"));
    // Enabled = true was valid on its own but is dropped with the rest of the strict set.
    EXPECT_FALSE(config.foil.data().enabled);
    EXPECT_EQ(config.foil.data().numberOfLayers, 0);

    // Non-strict: the count is stored, the mismatching list is not.
    report = config.foil.set({{"NumberOfLayers", whole(1)}, {"ThicknessPerLayer", Numbers{1, 2}}}, false);
    // With count 1 and an empty thickness list, data() still builds without throwing here, unlike
    // the cross-section entries.
    EXPECT_EQ(config.foil.data().numberOfLayers, 1);
    EXPECT_TRUE(config.foil.data().thicknessPerLayer.empty());

    // The count and all three lists are consistent, so a strict set draws no diagnostic and every
    // list is stored in its given order.
    report = config.target.set({{"NumberOfLayers", whole(2)},
                                {"ThicknessPerLayer", Numbers{200, 60000}},
                                {"ElementsPerLayer", Texts{"Au:1", "Si:1"}},
                                {"StoppingCorrectionPerLayer", Numbers{1, 0.95}}},
                               true);
    EXPECT_TRUE(report.diagnostics.empty());
    const auto target = config.target.data();
    EXPECT_EQ(target.numberOfLayers, 2);
    EXPECT_EQ(target.thicknessPerLayer, (Numbers{200, 60000}));
    EXPECT_EQ(target.elementsPerLayer, (Texts{"Au:1", "Si:1"}));
    EXPECT_EQ(target.stoppingCorrectionPerLayer, (Numbers{1, 0.95}));
}

// A list its own rule refuses gets that one error, not a second one from the
// stored list that the length check would see in its place.
TEST(VornMaterial, ARefusedListGetsOnlyItsOwnError) {
    // Each case swaps one valid list for a value of the wrong type and gives the exact message the
    // key's own rule must produce.
    const struct {
        const char* key;
        dorvane::SettingValue value;
        const char* message;
    } cases[] = {
        {"ThicknessPerLayer", std::string("200, 60000"), "Expected float list for key 'ThicknessPerLayer'."},
        {"ElementsPerLayer", 3.5, "Expected string list for key 'ElementsPerLayer'."},
        {"StoppingCorrectionPerLayer", Texts{"1", "0.95"}, "Expected float list for key 'StoppingCorrectionPerLayer'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Config config;
        dorvane::SettingMap two{{"NumberOfLayers", whole(2)},
                                {"ThicknessPerLayer", Numbers{200, 60000}},
                                {"ElementsPerLayer", Texts{"Au:1", "Si:1"}},
                                {"StoppingCorrectionPerLayer", Numbers{1, 0.95}}};
        // Only the chosen key changes, so the other two lists keep length 2 and match the count.
        two[c.key] = c.value;
        // The set is non-strict, so the other keys are stored; the report must still hold exactly
        // one diagnostic, the type error.
        const auto report = config.target.set(two, false);
        ASSERT_EQ(report.diagnostics.size(), 1u) << report.diagnostics.back().message;
        EXPECT_EQ(report.diagnostics[0].key, c.key);
        EXPECT_EQ(report.diagnostics[0].message, c.message);
    }
}

namespace {

// Builds all sixteen Entry lists of the given length, plus NumberOfEntries. The count is passed
// separately so that a test can make it disagree with the lists. Element i holds prefix+i for
// texts and first+i for numbers; for i = 1 that gives "id1", theta 151, file "1" and priority -2.
dorvane::SettingMap entryLists(std::int64_t count, std::size_t length) {
    auto texts = [length](const char* prefix) {
        Texts list;
        for (std::size_t i = 0; i < length; ++i) list.push_back(prefix + std::to_string(i));
        return list;
    };
    auto numbers = [length](double first) {
        Numbers list;
        for (std::size_t i = 0; i < length; ++i) list.push_back(first + static_cast<double>(i));
        return list;
    };
    Flags enabled(length, true);
    // Only the first entry is disabled, so a test can check that disabled entries are kept.
    if (length > 0) enabled[0] = false;
    Wholes priorities;
    // Priority i-3 makes the first entries negative (-3, -2, ...), so the rule must accept
    // negative priorities.
    for (std::size_t i = 0; i < length; ++i) priorities.push_back(static_cast<std::int64_t>(i) - 3);
    return {
        {"NumberOfEntries", count},
        {"EntryEnabled", enabled},
        {"EntryIds", texts("id")},
        {"EntryKinds", Texts(length, "Reaction")},
        {"EntryProjectiles", texts("p")},
        {"EntryTargets", texts("t")},
        {"EntryEjectiles", texts("e")},
        {"EntryResiduals", texts("r")},
        {"EntryRepresentations", Texts(length, "Total")},
        {"EntryThetaDeg", numbers(150)},
        {"EntryAngleToleranceDeg", numbers(1)},
        {"EntryEminKeV", numbers(3000)},  // above Emax: accepted as it is
        {"EntryEmaxKeV", numbers(1000)},
        {"EntryFiles", texts("")},
        {"EntrySources", texts("s")},
        {"EntryPriorities", priorities},
        {"EntryQValueKeV", numbers(-1e12)},
    };
}

}  // namespace

// A strict set of count 2 with two-element lists draws no diagnostic, and record i takes element i
// of every list.
TEST(VornCrossSections, ParallelListsBecomeEntryRecordsInListOrder) {
    Config config;
    const auto report = config.cross_sections.set(entryLists(2, 2), true);
    ASSERT_TRUE(report.diagnostics.empty());
    const auto entries = config.cross_sections.data().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].enabled);  // disabled entries are kept
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_EQ(entries[1].id, "id1");
    EXPECT_EQ(entries[1].kind, vorn::CrossSectionEntryKind::Reaction);
    EXPECT_EQ(entries[1].projectile, "p1");
    EXPECT_EQ(entries[1].target, "t1");
    EXPECT_EQ(entries[1].ejectile, "e1");
    EXPECT_EQ(entries[1].residual, "r1");
    EXPECT_EQ(entries[1].representation, vorn::CrossSectionRepresentation::Total);
    // 150 + 1 from numbers(150).
    EXPECT_EQ(entries[1].thetaDeg, 151.0);
    EXPECT_EQ(entries[1].angleToleranceDeg, 2.0);
    EXPECT_EQ(entries[1].eminKeV, 3001.0);
    EXPECT_EQ(entries[1].emaxKeV, 1001.0);
    // texts("") gives the bare index, so the second file name is "1".
    EXPECT_EQ(entries[1].file, "1");
    EXPECT_EQ(entries[1].source, "s1");
    // 1 - 3 = -2.
    EXPECT_EQ(entries[1].priority, -2);
    // -1e12 lies at the lower bound of the QValue rule; -1e12 + 1 is an exact double because 1e12
    // is far below 2^53.
    EXPECT_EQ(entries[1].qValueKeV, -1e12 + 1);
}

// A count of 2 with no lists gives each of the sixteen empty lists its own level-1 error. The set
// is strict, so the count stays 0.
TEST(VornCrossSections, EveryListMustMatchTheEntryCount) {
    Config config;
    const auto report = config.cross_sections.set({{"NumberOfEntries", whole(2)}}, true);
    const std::vector<std::string> expected{
        "EntryEnabled",  "EntryIds",     "EntryKinds",          "EntryProjectiles",      "EntryTargets",
        "EntryEjectiles", "EntryResiduals", "EntryRepresentations", "EntryThetaDeg",         "EntryAngleToleranceDeg",
        "EntryEminKeV",  "EntryEmaxKeV", "EntryFiles",          "EntrySources",          "EntryPriorities",
        "EntryQValueKeV"};
    std::vector<std::string> keys;
    for (const auto& d : report.diagnostics) {
        EXPECT_EQ(d.level, 1);
        EXPECT_EQ(d.message, "Length must match NumberOfEntries.");
        keys.push_back(d.key);
    }
    // The keys are compared in order, so the errors must come in section key order, the same order
    // as in defaultRows.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(std::get<std::int64_t>(config.cross_sections.get("NumberOfEntries")), 0);
}
