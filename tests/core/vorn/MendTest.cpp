// Behaviour that guards against faults found in review: whole numbers under
// decimal keys, entry lists shorter than their count, and misspelt keys in
// configuration files.

#include "core/vorn/Config.h"

#include "tests/core/vorn/VornTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using dorvane::SettingValue;
using vorn::Config;
using vorn::testing::hasErrorFor;
using vorn::testing::TemporaryFolder;

namespace {
using Numbers = std::vector<double>;
using Wholes = std::vector<std::int64_t>;
using Texts = std::vector<std::string>;
}  // namespace

TEST(VornWholeNumbers, WholeNumbersUnderDecimalKeysReadBackAsThoseNumbers) {
    Config config;
    // The second argument is the strict flag; the reaction call below passes false, and every call
    // here must still report no errors.
    ASSERT_FALSE(config.setup.set({{"BeamEnergyKeV", std::int64_t{2000}}}, true).hasErrors());
    EXPECT_EQ(config.setup.data().beamEnergyKeV, 2000.0);
    EXPECT_TRUE(std::holds_alternative<double>(config.setup.get("BeamEnergyKeV")));

    ASSERT_FALSE(config.reaction.set({{"QValueKeV", std::int64_t{-5000}}}, false).hasErrors());
    EXPECT_EQ(config.reaction.data().qValueKeV, -5000.0);
    ASSERT_FALSE(config.cross_sections.set({{"AngleFilterHalfwidthDeg", std::int64_t{7}}}, true).hasErrors());
    EXPECT_EQ(config.cross_sections.data().angleFilterHalfwidthDeg, 7.0);
    // Wholes{1, 2} must arrive as Numbers{1.0, 2.0}; comparing against a vector<double> passes
    // only if each element was converted.
    ASSERT_FALSE(config.calculation.set({{"LayerRoughnessFwhmPerLayer", Wholes{1, 2}}}, true).hasErrors());
    EXPECT_EQ(config.calculation.data().layerRoughnessFwhmPerLayer, (Numbers{1, 2}));
    // A negative whole-number list is accepted as well: -3 is stored as -3.0.
    ASSERT_FALSE(config.detector.set({{"SpeciesResponsePhdKeV", Wholes{-3}}}, true).hasErrors());
    EXPECT_EQ(config.detector.data().speciesResponsePhdKeV, (Numbers{-3}));

    // The layer count check sees whole-number lists as the lists they are.
    const auto report = config.target.set({{"NumberOfLayers", std::int64_t{2}},
                                           {"ThicknessPerLayer", Wholes{200, 60000}},
                                           {"ElementsPerLayer", Texts{"Au:1", "Si:1"}},
                                           {"StoppingCorrectionPerLayer", Wholes{1, 1}}},
                                          true);
    // The check is on an empty diagnostics list, not just on the absence of errors, so the length
    // check against NumberOfLayers = 2 must not even warn about the two-element whole-number
    // lists.
    EXPECT_TRUE(report.diagnostics.empty());
    EXPECT_EQ(config.target.data().thicknessPerLayer, (Numbers{200, 60000}));

    // All sixteen Entry lists hold one element to match NumberOfEntries = 1, and the numeric ones
    // are given as int64, so the entry builder has to read the converted doubles.
    const auto entries = config.cross_sections.set({{"NumberOfEntries", std::int64_t{1}},
                                                    {"EntryEnabled", std::vector<bool>{true}},
                                                    {"EntryIds", Texts{"a"}},
                                                    {"EntryKinds", Texts{"Elastic"}},
                                                    {"EntryProjectiles", Texts{"He4"}},
                                                    {"EntryTargets", Texts{"Au"}},
                                                    {"EntryEjectiles", Texts{"He4"}},
                                                    {"EntryResiduals", Texts{"Au"}},
                                                    {"EntryRepresentations", Texts{"Differential"}},
                                                    {"EntryThetaDeg", Wholes{165}},
                                                    {"EntryAngleToleranceDeg", Wholes{2}},
                                                    {"EntryEminKeV", Wholes{0}},
                                                    {"EntryEmaxKeV", Wholes{3000}},
                                                    {"EntryFiles", Texts{"/x"}},
                                                    {"EntrySources", Texts{""}},
                                                    {"EntryPriorities", Wholes{1}},
                                                    {"EntryQValueKeV", Wholes{0}}},
                                                   true);
    EXPECT_TRUE(entries.diagnostics.empty());
    // at(0) throws std::out_of_range if no entry was built, so a missing record fails loudly
    // rather than passing.
    EXPECT_EQ(config.cross_sections.data().entries.at(0).thetaDeg, 165.0);

    // The configuration still writes and reads back.
    TemporaryFolder folder;
    // The round trip through a file checks that the converted values still serialise and parse
    // back.
    const std::string file = (folder.path() / "wholes.toml").string();
    ASSERT_TRUE(config.saveToFile(file));
    // The static loadFromFile returns a new Config; 2000 must come from the file, because the
    // default for this key is 1700.
    EXPECT_EQ(Config::loadFromFile(file).setup.data().beamEnergyKeV, 2000.0);
}

// A list of lists under a key whose rule expects a flat list must be refused with an error naming
// that key. data() must then not throw, which shows that the nested value was never stored where
// the snapshot builder reads it.
TEST(VornWholeNumbers, NestedListsUnderFlatListKeysAreRefusedWhereTheyAreSet) {
    Config config;
    const auto report = config.calculation.set(
        {{"LayerRoughnessFwhmPerLayer", std::vector<std::vector<double>>{{1.0}, {2.0}}}}, true);
    ASSERT_TRUE(hasErrorFor(report, "LayerRoughnessFwhmPerLayer"));
    EXPECT_NO_THROW(config.calculation.data());

    // EntryPriorities is a whole-number list key; the nested value is refused here in non-strict
    // mode too.
    const auto priorities =
        config.cross_sections.set({{"EntryPriorities", std::vector<std::vector<std::int64_t>>{{1}}}}, false);
    EXPECT_TRUE(hasErrorFor(priorities, "EntryPriorities"));
    EXPECT_NO_THROW(config.cross_sections.data());
}

// NumberOfEntries = 2 with every entry list still empty leaves the section inconsistent, so data()
// must throw std::runtime_error instead of building entries from lists that are too short.
TEST(VornShortEntryLists, ACountBeyondTheListsIsAClearErrorNotAnOverread) {
    Config config;
    // Non-strict: the count is stored although every list is refused.
    const auto report = config.cross_sections.set({{"NumberOfEntries", std::int64_t{2}}}, false);
    // hasErrors is true because each empty list fails to match the count (see
    // EveryListMustMatchTheEntryCount), yet in non-strict mode the count itself is kept.
    EXPECT_TRUE(report.hasErrors());
    ASSERT_EQ(std::get<std::int64_t>(config.cross_sections.get("NumberOfEntries")), 2);
    try {
        config.cross_sections.data();
        // FAIL() is reached only if data() returned normally.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // EXPECT_STREQ compares the whole text, so the message must name EntryEnabled, the first
        // list in the section's key order, with length 0 and count 2.
        EXPECT_STREQ(error.what(), "VORN.CrossSections: EntryEnabled holds 0 elements, but NumberOfEntries is 2.");
    }

    // A count below the list lengths reads the first entries only.
    Config shorter;
    // A consistent one-entry section is first built in strict mode, so that the later change of
    // count is the only difference.
    ASSERT_FALSE(shorter.cross_sections
                     .set({{"NumberOfEntries", std::int64_t{1}},
                           {"EntryEnabled", std::vector<bool>{true}},
                           {"EntryIds", Texts{"a"}},
                           {"EntryKinds", Texts{"Elastic"}},
                           {"EntryProjectiles", Texts{""}},
                           {"EntryTargets", Texts{""}},
                           {"EntryEjectiles", Texts{""}},
                           {"EntryResiduals", Texts{""}},
                           {"EntryRepresentations", Texts{"Total"}},
                           {"EntryThetaDeg", Numbers{170}},
                           {"EntryAngleToleranceDeg", Numbers{5}},
                           {"EntryEminKeV", Numbers{0}},
                           {"EntryEmaxKeV", Numbers{0}},
                           {"EntryFiles", Texts{""}},
                           {"EntrySources", Texts{""}},
                           {"EntryPriorities", Wholes{0}},
                           {"EntryQValueKeV", Numbers{0}}},
                          true)
                     .hasErrors());
    // The report of this non-strict call is not checked; the one-element lists stay stored, and a
    // count of 0 must build no entries from them.
    shorter.cross_sections.set({{"NumberOfEntries", std::int64_t{0}}}, false);
    EXPECT_TRUE(shorter.cross_sections.data().entries.empty());
}

// Loads a TOML file that holds misspelt keys, values of the wrong type and unknown tables, and
// checks that each problem is reported by section, key and message while valid settings keep their
// defaults.
TEST(VornFileWarnings, UnknownKeysAndUnusableValuesAreReportedByName) {
    TemporaryFolder folder;
    const std::string file = folder.write("engine.toml",
                                          "colour = \"blue\"\n"
                                          "simulation = 3\n"
                                          "[setup]\nbeam_energy_kev = 2000\ntheta_deg = \"165\"\n"
                                          "[calculation.parameter]\nisotopez = true\n"
                                          "[calculation.extra]\nx = 1\n"
                                          "[target]\nthickness = [200, \"thick\"]\n"
                                          "elements = [[\"Au\"], [\"Si\"]]\nconcentrations = [[1], [1]]\n"
                                          "[cross_sections]\n[[cross_sections.entries]]\ntheta = 150\n"
                                          "[reaction]\nq_value_keV = \"none\"\n"
                                          "detector = 3\n");
    // This overload gathers the warnings into the report passed in, so the test can inspect them.
    dorvane::ValidationReport warnings;
    const Config config = Config::loadFromFile(file, warnings);
    // 1700 is the default, which confirms that the misspelt key set nothing.
    EXPECT_EQ(config.setup.data().beamEnergyKeV, 1700.0);

    std::vector<std::string> where;
    for (const auto& d : warnings.diagnostics) {
        // Every diagnostic from the file is a level-0 warning; none is an error.
        EXPECT_EQ(d.level, 0);
        where.push_back(d.section + "|" + d.key + "|" + d.message);
    }
    // Top-level keys have an empty section, nested tables are joined with dots, and
    // array-of-tables items carry an index such as cross_sections.entries[0]. List elements are
    // counted from 1, so "thick", the second element of thickness, is reported as element 2 and
    // read as 0.
    const std::vector<std::string> expected{
        "|colour|Unknown key; will be ignored.",
        "|simulation|Expected a table; the value is ignored.",
        "setup|beam_energy_kev|Unknown key; will be ignored.",
        "setup|theta_deg|Expected a number; the value is ignored.",
        "calculation|extra|Unknown key; will be ignored.",
        "calculation.parameter|isotopez|Unknown key; will be ignored.",
        "target|thickness|Element 2 is not a number; it is read as 0.",
        "cross_sections.entries[0]|theta|Unknown key; will be ignored.",
        "reaction|detector|Unknown key; will be ignored.",
        "reaction|q_value_keV|Expected a number; the value is ignored.",
    };
    // Both lists are sorted, so only the set of warnings is checked and not the order in which
    // they are produced.
    std::sort(where.begin(), where.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(where, sortedExpected);
}

// The one-argument loadFromFile prints each warning to stdout as section.key: message together
// with the file path, and prints nothing for a file with no problems.
TEST(VornFileWarnings, TheSimpleLoadPrintsTheWarnings) {
    TemporaryFolder folder;
    const std::string file = folder.write("engine.toml", "[setup]\nbeam_energy_kev = 2000\n");
    ::testing::internal::CaptureStdout();
    const Config config = Config::loadFromFile(file);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("setup.beam_energy_kev: Unknown key; will be ignored."), std::string::npos) << printed;
    EXPECT_NE(printed.find(file), std::string::npos);

    ::testing::internal::CaptureStdout();
    // beam_energy_keV, with a capital V, is the known spelling, so the expected output is empty.
    Config::loadFromFile(folder.write("clean.toml", "[setup]\nbeam_energy_keV = 2000\n"));
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().empty());
}
