/*
 * Checks that a Config written with saveToFile reads back through loadFromFile with the same
 * format version, name and section values, and that the written text keeps a fixed layout.
 * fullConfiguration builds the input section by section through setOrFail, so a rejected key fails
 * the test instead of quietly keeping a default. expectSameConfiguration compares the result
 * against the original, section by section. The other tests pin down the default layout, the order
 * of cross-section entry blocks, number and string formatting, and that failed or repeated saves
 * leave only the intended file in the folder.
 */
#include "core/vorn/Config.h"

#include "tests/config/SettingValueEquality.h"
#include "tests/core/vorn/VornTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using dorvane::SettingMap;
using dorvane::SettingValue;
using dorvane::testing::sameValues;
using vorn::Config;
using vorn::testing::sectionNamed;
using vorn::testing::TemporaryFolder;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<double>;
using Wholes = std::vector<std::int64_t>;

// expectSameConfiguration compares only the sections named here, so a section left off this list
// would never be compared.
const char* const sectionNames[] = {"VORN.Setup",  "VORN.Detector",   "VORN.Calculation",
                                    "VORN.Target", "VORN.Foil",       "VORN.Simulation",
                                    "VORN.CrossSections", "VORN.Reaction", "VORN.Validation"};

// The references are not const, so sectionNamed is called on them as they are.
void expectSameConfiguration(Config& a, Config& b) {
    // Every check is non-fatal, so all sections are compared and reported even after an earlier
    // mismatch.
    EXPECT_EQ(a.format_version, b.format_version);
    EXPECT_EQ(a.name, b.name);
    for (const char* name : sectionNames) {
        // Streaming the section name into the failure tells the reader which of the nine sections
        // differed.
        EXPECT_TRUE(sameValues(sectionNamed(a, name).all(), sectionNamed(b, name).all())) << name;
    }
}

// Passes true as set's second argument and keeps the returned report.
void setOrFail(dorvane::ConfigBase& section, const SettingMap& values) {
    const auto report = section.set(values, true);
    // Each diagnostic becomes a non-fatal failure that names section and key, so one bad value
    // does not hide the others.
    for (const auto& d : report.diagnostics) ADD_FAILURE() << d.section << "." << d.key << ": " << d.message;
}

// Every key away from its default, with numbers that six significant digits
// could not keep.
Config fullConfiguration() {
    Config c;
    c.format_version = 1;  // the only version a reader takes
    // Quotes, backslashes and a tab force the writer to escape the name for the round trip to
    // hold.
    c.name = "full \"quoted\" C:\\data\\run\t1";
    setOrFail(c.setup, {{"BeamSpecies", std::string("Li7")},
                        {"BeamEnergyKeV", 2000.123456789},
                        {"BeamSpreadKeV", 1.0 / 3.0},
                        {"ThetaDeg", 165.0},
                        {"AlphaDeg", -7.25},
                        {"BetaDeg", 22.125},
                        {"CalibrationOffset", -12.3456789012},
                        {"CalibrationLinear", 2.0000000001},
                        {"CalibrationQuadratic", 1.5e-7},
                        {"ParticlesSr", 1.23456789e11},
                        {"DetectorFwhmKeV", 0.1 + 0.2}});
    // The per-species lists have lengths two, one and three, so the round trip must keep each
    // list's own length rather than trim them to match.
    setOrFail(c.detector, {{"Type", std::string("Electrostatic")},
                           {"Channels", std::int64_t{4096}},
                           {"SSThicknessUm", 300.5},
                           {"ToFFreeFlightPathM", 2.5},
                           {"ToFTimeResolutionNs", 0.15},
                           {"ElectrostaticDeltaEoverE", 0.001},
                           {"BeamSpotFwhmMm", 1.1},
                           {"DetectorApertureFwhmMm", 2.2},
                           {"DetectorDistanceMm", 80.0},
                           {"SolidAngleSr", 0.0034},
                           {"ApertureWidthMm", 3.3},
                           {"ApertureHeightMm", 4.4},
                           {"TiltDeg", -15.5},
                           {"AzimuthDeg", 359.9},
                           {"SpeciesResponseSpecies", Texts{"He4", "H1"}},
                           {"SpeciesResponseCalibrationOffset", Numbers{1.1, -2.2}},
                           {"SpeciesResponseCalibrationLinear", Numbers{2.01, 1.99}},
                           {"SpeciesResponseCalibrationQuadratic", Numbers{1e-9, 0.0}},
                           {"SpeciesResponsePhdKeV", Numbers{-3.5}},
                           {"SpeciesResponseExtraFwhmKeV", Numbers{0.7, 0.8, 0.9}}});
    setOrFail(c.calculation, {{"Isotopes", false},
                              {"Straggling", false},
                              {"MultipleScattering", true},
                              {"DualScattering", true},
                              {"CrossSectionDataFile", std::string("/data/xs/\"odd\" name.r33")},
                              {"StoppingDataFile", std::string("/data/stopping.toml")},
                              {"UseCompoundCorrectionFactors", true},
                              {"EnableNuclearStraggling", false},
                              {"EnableGeometricalStraggling", false},
                              {"ChuCorrectionScale", 0.9},
                              {"YangCorrectionScale", 1.1},
                              {"CompoundStragglingMode", std::string("Advanced")},
                              {"ElectronicStoppingModel", std::string("UserDefined")},
                              {"NuclearStoppingModel", std::string("None")},
                              {"StragglingDistributionShape", std::string("Gaussian")},
                              {"EnergyLossStragglingModel", std::string("Chu")},
                              {"MultipleScatteringModel", std::string("Szilagyi")},
                              {"CrossSectionWeighting", std::string("Fast")},
                              {"ScreeningModel", std::string("LEcuyer")},
                              {"MultipleScatteringStrengthScale", 0.75},
                              {"MultipleScatteringMaxOrder", std::int64_t{3}},
                              {"StoppingInterpolationMode", std::string("LogLinear")},
                              {"AllowStoppingExtrapolation", true},
                              {"CompoundCorrectionSource", std::string("lab notes")},
                              {"StoppingUnitsOverride", std::string("eV/1e15")},
                              {"IncidentStepMode", std::string("Fixed")},
                              {"IncidentStepKeV", 12.5},
                              {"OutgoingStepMode", std::string("Fixed")},
                              {"OutgoingStepKeV", 150.25},
                              {"CutoffEnergyKeV", 25.0},
                              {"AccuracyEnergyLossKeVPerStep", 0.0005},
                              {"AccuracyStragglingWidthPctFwhmPerStep", 0.05},
                              {"BrickDepositionMode", std::string("Fast")},
                              {"MaxBrickSubsources", std::int64_t{64}},
                              {"TargetDepositionEnergyStepKeV", 1.5},
                              {"AdaptiveErrorTolerance", 1e-5},
                              {"PileupModel", std::string("Accurate")},
                              {"ApplyLiveTimeCorrection", true},
                              {"RealTimeS", 3600.5},
                              {"LiveTimeS", 3500.25},
                              {"CalculatePileup", true},
                              {"FudgeTimeUs", 0.45},
                              {"PileupRejectorOn", true},
                              {"PileupRejectorPairResolutionTimeUs", 0.35},
                              {"ThicknessSteps", std::int64_t{12}},
                              {"AngularSteps", std::int64_t{24}},
                              {"SubstrateRoughnessDimension", std::string("2D")},
                              {"DualScatteringRoughnessMode", std::string("Accurate")},
                              {"LayerRoughnessFwhmPerLayer", Numbers{10.5, 0.0}},
                              {"RoughnessCorrelationLengthNm", 250.0},
                              {"RoughnessModel", std::string("LateralDistribution")}});
    // 1e18 is a whole-valued double above 2^53, which the writer must still write as a float; the
    // element texts carry commas and colons inside one string.
    setOrFail(c.target, {{"NumberOfLayers", std::int64_t{2}},
                         {"ThicknessPerLayer", Numbers{200.0, 1e18}},
                         {"ElementsPerLayer", Texts{"Au:1", "Si:0.333333333333,O:0.666666666667"}},
                         {"StoppingCorrectionPerLayer", Numbers{1.0, 0.987654321}}});
    setOrFail(c.foil, {{"Enabled", true},
                       {"NumberOfLayers", std::int64_t{1}},
                       {"ThicknessPerLayer", Numbers{1234.5678}},
                       {"ElementsPerLayer", Texts{"C:6,H:10,O:4"}},
                       {"StoppingCorrectionPerLayer", Numbers{1.05}}});
    setOrFail(c.simulation, {{"UseGpu", true}, {"BatchNthreads", std::int64_t{6}}, {"BatchParallel", false}});
    // Entries are given as parallel lists, one element per entry; the second entry has an empty id
    // and is disabled, and its text is checked in EntriesAreWrittenOneBlockEachInListOrder.
    setOrFail(c.cross_sections, {{"AngleFilterEnabled", false},
                                 {"AngleFilterHalfwidthDeg", 2.5},
                                 {"DefaultElasticMode", std::string("Rutherford")},
                                 {"EntryMatchMode", std::string("ExplicitOnly")},
                                 {"AllowEnergyExtrapolation", true},
                                 {"AllowAngleInterpolation", false},
                                 {"FallbackElasticMode", std::string("TabulatedOnly")},
                                 {"NumberOfEntries", std::int64_t{2}},
                                 {"EntryEnabled", std::vector<bool>{true, false}},
                                 {"EntryIds", Texts{"o18-pa", ""}},
                                 {"EntryKinds", Texts{"Reaction", "Elastic"}},
                                 {"EntryProjectiles", Texts{"H1", "He4"}},
                                 {"EntryTargets", Texts{"O18", "Si28"}},
                                 {"EntryEjectiles", Texts{"He4", "He4"}},
                                 {"EntryResiduals", Texts{"N15", "Si28"}},
                                 {"EntryRepresentations", Texts{"Total", "Differential"}},
                                 {"EntryThetaDeg", Numbers{165.0, 170.5}},
                                 {"EntryAngleToleranceDeg", Numbers{2.0, 0.5}},
                                 {"EntryEminKeV", Numbers{3000.0, 100.0}},
                                 {"EntryEmaxKeV", Numbers{1000.0, 1e12}},
                                 {"EntryFiles", Texts{"/data/o18.r33", "/data/si.r33"}},
                                 {"EntrySources", Texts{"IBANDL", "measured"}},
                                 {"EntryPriorities", Wholes{-5, 1000000}},
                                 {"EntryQValueKeV", Numbers{3979.7, 0.0}}});
    // SelectedEntry names the first entry's id, and the charge state is negative.
    setOrFail(c.reaction, {{"Mode", std::string("TwoBodyReaction")},
                           {"SelectedEntry", std::string("o18-pa")},
                           {"Ejectile", std::string("He4")},
                           {"Residual", std::string("N15")},
                           {"QValueKeV", 3979.7},
                           {"UseSecondaryBranch", true},
                           {"SelectedProductChargeState", std::int64_t{-2}},
                           {"SelectedGroup", std::int64_t{3}},
                           {"GroupHandling", std::string("SumAll")},
                           {"KinematicsSolutionMode", std::string("Relativistic")}});
    setOrFail(c.validation, {{"Strict", false}, {"WarnOnFallback", false}, {"WarnOnExtrapolation", false}});
    return c;
}

}  // namespace

TEST(VornConfigWriter, FullConfigurationReadsBackEqual) {
    TemporaryFolder folder;
    Config original = fullConfiguration();
    const std::string file = (folder.path() / "full.toml").string();
    // ASSERT stops the test here, since reading a file that was never written would only add
    // noise.
    ASSERT_TRUE(original.saveToFile(file));

    dorvane::ValidationReport warnings;
    // This overload collects diagnostics into warnings, which the loop below inspects.
    Config reread = Config::loadFromFile(file, warnings);
    // Only the settings the synthesis ignores are reported, none as unreadable.
    for (const auto& d : warnings.diagnostics) {
        EXPECT_NE(d.message.find("has no effect"), std::string::npos) << d.section << "." << d.key << ": " << d.message;
    }
    // Compared after the warnings, so values that load with a warning still have to match.
    expectSameConfiguration(original, reread);

    // Writing the reread configuration gives the same text again.
    const std::string again = (folder.path() / "again.toml").string();
    // reread is saved to a second file in the same folder.
    ASSERT_TRUE(reread.saveToFile(again));
    // Equal texts show that one read and write cycle changes nothing the writer emits, so repeated
    // saves are stable.
    EXPECT_EQ(TemporaryFolder::read(file), TemporaryFolder::read(again));
}

// Default output fixes the order: top-level keys, a blank line, then each section. Whole numbers
// are written with no decimal point, the target and foil sections each get ThicknessUnit, and zero
// layers give empty arrays.
TEST(VornConfigWriter, DefaultConfigurationLayout) {
    TemporaryFolder folder;
    Config original;
    const std::string file = (folder.path() / "default.toml").string();
    ASSERT_TRUE(original.saveToFile(file));
    // TemporaryFolder::read takes a path string and returns the whole file as one string, so the
    // checks below are plain substring searches.
    const std::string text = TemporaryFolder::read(file);

    // rfind starting at position 0 can only match at the start, so a result of 0 means the file
    // begins with this text.
    EXPECT_EQ(text.rfind("format_version = 1\nname = \"default\"\n\n[setup]\nBeamSpecies = \"He4\"\n", 0), 0u);
    // 1e11 comes out in exponent form with a sign, while 1700 below has no exponent.
    EXPECT_NE(text.find("ParticlesSr = 1e+11\n"), std::string::npos);
    EXPECT_NE(text.find("BeamEnergyKeV = 1700\n"), std::string::npos);
    EXPECT_NE(text.find("AccuracyEnergyLossKeVPerStep = 0.001\n"), std::string::npos);
    EXPECT_NE(text.find("[target]\nThicknessUnit = \"1e15at_per_cm2\"\nNumberOfLayers = 0\n"
                        "ThicknessPerLayer = []\nElementsPerLayer = []\nStoppingCorrectionPerLayer = []\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("[foil]\nEnabled = false\nThicknessUnit = \"1e15at_per_cm2\"\n"), std::string::npos);
    // The header is followed directly by a blank line and the subtable header, so no key is
    // written straight under [calculation].
    EXPECT_NE(text.find("[calculation]\n\n[calculation.parameter]\n"), std::string::npos);
    EXPECT_NE(text.find("SubstrateRoughnessDimension = \"2.5D\"\n"), std::string::npos);
    // With no cross-section entries, no entry block header appears at all.
    EXPECT_EQ(text.find("[[cross_sections.entries]]"), std::string::npos);
    // rfind gives the last match. The file size minus its position equals the fragment's length
    // only when the fragment runs to the end. So [validation] must close the file, with no blank
    // line after it.
    EXPECT_EQ(text.size() - text.rfind("[validation]\nStrict = true\nWarnOnFallback = true\n"
                                       "WarnOnExtrapolation = true\n"),
              std::string("[validation]\nStrict = true\nWarnOnFallback = true\nWarnOnExtrapolation = true\n").size());

    // This overload takes no report; the defaults must still come back equal.
    Config reread = Config::loadFromFile(file);
    expectSameConfiguration(original, reread);
}

// Each entry becomes its own block, in list order, starting with enabled, id and kind.
TEST(VornConfigWriter, EntriesAreWrittenOneBlockEachInListOrder) {
    TemporaryFolder folder;
    const std::string file = (folder.path() / "entries.toml").string();
    ASSERT_TRUE(fullConfiguration().saveToFile(file));
    const std::string text = TemporaryFolder::read(file);
    // The first entry's block, with its id and kind taken from index 0 of the lists.
    const auto first = text.find("[[cross_sections.entries]]\nenabled = true\nid = \"o18-pa\"\nkind = \"Reaction\"\n");
    // The empty id is still written, as an empty quoted string.
    const auto second = text.find("[[cross_sections.entries]]\nenabled = false\nid = \"\"\nkind = \"Elastic\"\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // first before second shows that blocks keep list order.
    EXPECT_LT(first, second);
    // The last entry ends with priority then q_value_keV. 0.0 is written as 0, and a blank line
    // leads straight into [reaction].
    EXPECT_NE(text.find("priority = 1000000\nq_value_keV = 0\n\n[reaction]\n"), std::string::npos);
}

// Each row pairs a value with its expected text. 1700.0 loses its decimal point. 1e11 takes
// exponent form while 1234567.0 does not. 0.1 + 0.2 needs seventeen significant digits, the
// shortest text that reads back as the same double.
TEST(VornConfigWriter, NumbersAreWrittenExactly) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {123.4567, "123.4567"},     {1700.0, "1700"},           {1e11, "1e+11"},
        {1234567.0, "1234567"},     {0.001, "0.001"},           {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    TemporaryFolder folder;
    for (const auto& row : rows) {
        Config config;
        // Rejection by set would make the text check below meaningless, so it is asserted first.
        ASSERT_TRUE(config.setup.set({{"ParticlesSr", row.value}}, true).diagnostics.empty());
        // Every row reuses one path, so each save replaces the previous row's file.
        const std::string file = (folder.path() / "n.toml").string();
        ASSERT_TRUE(config.saveToFile(file));
        EXPECT_NE(TemporaryFolder::read(file).find(std::string("ParticlesSr = ") + row.text + "\n"),
                  std::string::npos)
            << row.text;
        // Exact equality rather than a tolerance: the text must carry every bit of the double.
        EXPECT_EQ(Config::loadFromFile(file).setup.data().particlesSr, row.value) << row.text;
    }

    // Whole numbers beyond exact integers must stay floats to stay readable.
    Config big;
    // 9.87654321012345e17 is above 2^53, about 9.007e15, where every double is a whole number, so
    // only writing it as a float keeps it readable.
    ASSERT_TRUE(big.target.set({{"NumberOfLayers", std::int64_t{1}},
                                {"ThicknessPerLayer", Numbers{9.87654321012345e17}},
                                {"ElementsPerLayer", Texts{"Si:1"}},
                                {"StoppingCorrectionPerLayer", Numbers{1.0}}},
                               true)
                    .diagnostics.empty());
    const std::string file = (folder.path() / "big.toml").string();
    ASSERT_TRUE(big.saveToFile(file));
    // Comparing the whole vector also checks that it still holds exactly one thickness.
    EXPECT_EQ(Config::loadFromFile(file).target.data().thicknessPerLayer, (Numbers{9.87654321012345e17}));
}

TEST(VornConfigWriter, TextsAreEscaped) {
    TemporaryFolder folder;
    Config config;
    // The name holds quotes, a backslash and the control byte 0x01.
    config.name = "a \"b\" c:\\d\x01";
    const std::string file = (folder.path() / "name.toml").string();
    ASSERT_TRUE(config.saveToFile(file));
    EXPECT_NE(TemporaryFolder::read(file).find("name = \"a \\\"b\\\" c:\\\\d\\u0001\"\n"), std::string::npos);
    // Reading back must undo every escape and give the original bytes.
    EXPECT_EQ(Config::loadFromFile(file).name, config.name);
}

TEST(VornConfigWriter, FailuresReturnFalseAndLeaveNothingBehind) {
    TemporaryFolder folder;
    const Config config;
    // The parent folder does not exist; the save returns false and does not create it.
    EXPECT_FALSE(config.saveToFile((folder.path() / "missing" / "engine.toml").string()));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    std::string failure;
    // The overload with a string parameter also reports why it failed, and the message is compared
    // exactly.
    EXPECT_FALSE(config.saveToFile((folder.path() / "missing" / "engine.toml").string(), failure));
    EXPECT_EQ(failure, "No such file or directory");

    // A destination that cannot be replaced: the rename fails, the temporary
    // file is removed and the folder holds only what it held before.
    const auto blocked = folder.path() / "blocked.toml";
    // A non-empty folder sits at the destination path, so the save cannot put a file there.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_FALSE(config.saveToFile(blocked.string()));
    // The folder and its contents survive the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    // Only blocked.toml is expected in the folder, so a count of 1 means no temporary file was
    // left.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(VornConfigWriter, ReplacingAFileLeavesNoTemporaryFiles) {
    TemporaryFolder folder;
    // write creates the file with the given content and returns its path as a string.
    const std::string file = folder.write("engine.toml", "old content");
    Config config;
    config.name = "new";
    // The first save replaces a file that holds plain text; the second replaces the file the first
    // save wrote.
    ASSERT_TRUE(config.saveToFile(file));
    ASSERT_TRUE(config.saveToFile(file));
    // The loaded name proves the old content was replaced.
    EXPECT_EQ(Config::loadFromFile(file).name, "new");
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // Any extra entry, such as a leftover temporary file, fails here by name and is counted.
        EXPECT_EQ(entry.path().filename(), "engine.toml");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}
