/*
 * Exercises InputConfig against real TOML files written into a scratch folder of each test's own:
 * loading with its diagnostics and console report, parseTable on current values, saving, copying,
 * printing, and keeping the keys and sections no settings table knows. Each test builds its own
 * InputConfig, so tests share nothing but the fixture's setup. Loads go through quietLoad when the
 * console text is not under test, and through a stdout capture when it is. Results are read back
 * through the sections' get, the report's diagnostics, toTomlTable and tablesBesideConfig.
 */
#include "config/InputConfig.h"

#include "tests/config/ScratchFolder.h"
#include "tests/config/SettingValueEquality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

// Compares the five sections one at a time through sameValues, so a failure names the section
// whose values differ; the round-trip tests use it after a save and reload.
void expectSameConfig(const InputConfig& a, const InputConfig& b) {
    EXPECT_TRUE(sameValues(a.layers.all(), b.layers.all())) << "Layers";
    EXPECT_TRUE(sameValues(a.fit.all(), b.fit.all())) << "Fit";
    EXPECT_TRUE(sameValues(a.optimizer.all(), b.optimizer.all())) << "Optimizer";
    EXPECT_TRUE(sameValues(a.iba.all(), b.iba.all())) << "IBA";
    EXPECT_TRUE(sameValues(a.analysis.all(), b.analysis.all())) << "Analysis";
}

// Runs loadConfig with stdout captured and thrown away, so the parse report stays out of the test
// output; GetCapturedStdout ends the capture, which must happen before the next CaptureStdout
// begins.
ValidationReport quietLoad(InputConfig& config, const std::string& path) {
    ::testing::internal::CaptureStdout();
    auto report = config.loadConfig(path);
    ::testing::internal::GetCapturedStdout();
    return report;
}

// Loads with a temporary folder of the test's own, whose "Dorvane" fallback
// folder exists, so folder checks stay silent.
class InputConfigTest : public ::testing::Test {
protected:
    // Declared before the two environment members, whose initializers read its path; members are
    // built in declaration order, so placing it below them would read a folder not yet built.
    ScratchFolder scratch;
    // TMPDIR and APPDATA both point at the scratch folder, so whatever the loader looks up through
    // them falls inside this test's folder.
    ScopedEnvironment tmpdir{"TMPDIR", scratch.path().string()};
    ScopedEnvironment appData{"APPDATA", scratch.path().string()};
    // Runs after every member is built, so the folder exists before any load in a test body.
    void SetUp() override { fs::create_directories(scratch.path() / "Dorvane"); }
};

}  // namespace

// A root [Layers] stands beside a [Config.Fit]; once Config is present, its sections are read and
// the root one is only warned about.
TEST_F(InputConfigTest, SectionsUnderConfigWinOverTheRoot) {
    const auto file = scratch.write("p.toml",
                                    "[Layers]\nDensity = 3.0\n"
                                    "[Config.Fit]\nNthreads = 2\n");
    InputConfig config;
    const ValidationReport report = quietLoad(config, file.string());
    // The one diagnostic is the level 0 warning on the root Layers; the Fit section adds none.
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].key, "Layers");
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 2);
    // -1.0 is the default, so the root Density = 3.0 was not read.
    EXPECT_EQ(std::get<double>(config.layers.get("Density")), -1.0);
    // The path given is stored in its absolute form.
    EXPECT_EQ(config.sourcePath, fs::absolute(file).string());
}

// Config given as a plain number draws a level 1 diagnostic on Config, and the root sections are
// read instead; the empty [IBA.Methods] adds nothing, since exactly one diagnostic is expected.
TEST_F(InputConfigTest, ConfigThatIsNotATableIsReportedAndTheRootIsRead) {
    const auto file = scratch.write("p.toml",
                                    "Config = 3\n"
                                    "[Layers]\nDensity = 3.0\n"
                                    "[IBA.Methods]\n");
    InputConfig config;
    const ValidationReport report = quietLoad(config, file.string());
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 1);
    EXPECT_EQ(report.diagnostics[0].key, "Config");
    EXPECT_EQ(std::get<double>(config.layers.get("Density")), 3.0);
}

TEST_F(InputConfigTest, CleanLoadPrintsOneLine) {
    const auto file = scratch.write("clean.toml", "[Fit]\nVerbose = false\n");
    // With the current folder set to the scratch folder, the relative name resolves there, as the
    // sourcePath check below shows.
    ScopedCurrentFolder here(scratch.path());
    InputConfig config;
    ::testing::internal::CaptureStdout();
    config.loadConfig("clean.toml");
    // A load with no diagnostics prints only this line, naming the path as it was passed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "InputConfig parsed successfully from clean.toml\n");
    EXPECT_EQ(config.sourcePath, (scratch.path() / "clean.toml").string());
}

// One out-of-range value and one unknown key give two diagnostics, printed after a header line as
// level, section.key and message.
TEST_F(InputConfigTest, ReportLinesNameLevelSectionAndKey) {
    const auto file = scratch.write("bad.toml", "[Fit]\nNparallels = 0\nColour = \"red\"\n");
    InputConfig config;
    ::testing::internal::CaptureStdout();
    const auto report = config.loadConfig(file.string());
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(report.diagnostics.size(), 2u);
    // rfind from position 0 checks that the console text begins with the header.
    EXPECT_EQ(console.rfind("InputConfig parse report:\n", 0), 0u);
    // What the settings show in its place is said with it.
    EXPECT_NE(console.find(" - [Error] Fit.Nparallels: Value out of range [1, 100000]. Until it is changed, the settings "
                           "show Nparallels = 4 in its place.\n"),
              std::string::npos);
    EXPECT_NE(console.find(" - [Warning] Fit.Colour: Unknown key; will be ignored.\n"), std::string::npos);
}

TEST_F(InputConfigTest, MissingFileGivesTomlFileError) {
    InputConfig config;
    // Nthreads is set to 3 first, to see whether the failed load resets it.
    config.fit.set({{"Nthreads", std::int64_t{3}}}, false);
    const std::string missing = (scratch.path() / "missing.toml").string();
    ::testing::internal::CaptureStdout();
    const auto report = config.loadConfig(missing);
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 1);
    // A file that cannot be read is reported under the section InputConfig and key toml_file_error
    // at level 1, printed as an Error line.
    EXPECT_EQ(report.diagnostics[0].section, "InputConfig");
    EXPECT_EQ(report.diagnostics[0].key, "toml_file_error");
    EXPECT_EQ(console, "InputConfig parse report:\n - [Error] InputConfig.toml_file_error: " +
                           report.diagnostics[0].message + "\n");
    // The expected 10, not the 3 set above, means the defaults are put back even when the file
    // cannot be read.
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 10) << "a failed load leaves the defaults";
    // sourcePath still records the path that failed.
    EXPECT_EQ(config.sourcePath, missing);
}

TEST_F(InputConfigTest, MalformedFileIsReportedAndLeftIntact) {
    // The Pipeline array lacks its closing bracket, so parsing the TOML itself fails.
    const std::string text = "[Fit]\nNthreads = 4\nPipeline = [\"JADE\"\n[Layers]\nDensity = 1.0\n";
    const auto file = scratch.write("broken.toml", text);
    InputConfig config;
    const auto report = quietLoad(config, file.string());
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].key, "toml_file_error");
    EXPECT_FALSE(report.diagnostics[0].message.empty());
    // A load only reads: the broken file stays byte for byte as written.
    EXPECT_EQ(readWholeFile(file), text);
    // Nothing from the readable part is applied; Nthreads keeps its default 10 rather than the
    // file's 4.
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 10);
}

TEST_F(InputConfigTest, LoadingDiscardsThePreviousProject) {
    const auto first = scratch.write("first.toml", "[Fit]\nNthreads = 2\n[Layers]\nDensity = 4.0\n");
    const auto second = scratch.write("second.toml", "[Fit]\nNthreads = 3\n");
    InputConfig config;
    quietLoad(config, first.string());
    // The second file names no Layers, yet Density is back to -1.0 afterwards: each load starts
    // from defaults instead of merging into the project loaded before.
    quietLoad(config, second.string());
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 3);
    EXPECT_EQ(std::get<double>(config.layers.get("Density")), -1.0);
}

TEST_F(InputConfigTest, ParseTableWorksOnCurrentValues) {
    // Unlike loadConfig, parseTable merges into the current values without resetting them first.
    InputConfig config;
    config.fit.set({{"Nthreads", std::int64_t{7}}}, false);
    ValidationReport report;
    // An empty table changes nothing and reports nothing.
    config.parseTable(toml::table{}, report, false);
    EXPECT_TRUE(report.diagnostics.empty());
    // Only Nparallels is named, so Nthreads keeps the 7 set above.
    config.parseTable(toml::parse("[Fit]\nNparallels = 2\n"), report, false);
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 7);
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nparallels")), 2);

    // With the last argument true, the out-of-range Nparallels = 0 rejects the whole Fit section,
    // so the valid Nthreads = 5 is not applied either.
    config.parseTable(toml::parse("[Fit]\nNparallels = 0\nNthreads = 5\n"), report, true);
    EXPECT_EQ(std::get<std::int64_t>(config.fit.get("Nthreads")), 7) << "strict keeps the whole section";
}

TEST_F(InputConfigTest, EmptyArraysReadAsTheEmptyListTheKeyExpects) {
    const auto file = scratch.write("empty.toml",
                                    "[Layers]\nNumberOfLayers = 1\n"
                                    "[Fit]\nPipeline = []\nMaxEvals = []\n"
                                    "[Analysis]\nParameters = []\nParameter_constraints = []\n"
                                    "Sample_selection_method = []\nSample_list = []\n");
    InputConfig config;
    const auto report = quietLoad(config, file.string());
    // The streamed message is built only when the expectation fails, so front() is reached only
    // with at least one diagnostic present.
    EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front().key;
    // index() checks which alternative of the value variant each empty array was read into, so an
    // empty array must become the list type its own key expects.
    EXPECT_EQ(config.fit.get("MaxEvals").index(), 5u);
    EXPECT_EQ(config.analysis.get("Parameters").index(), 10u);
    EXPECT_EQ(config.analysis.get("Parameter_constraints").index(), 11u);
    EXPECT_EQ(config.analysis.get("Sample_selection_method").index(), 12u);
    EXPECT_EQ(config.analysis.get("Sample_list").index(), 9u);
}

TEST_F(InputConfigTest, DefaultConfigurationRoundTripsThroughAFile) {
    InputConfig original;
    const fs::path file = scratch.path() / "defaults.toml";
    // save returns true on success; the assert stops the test if no file was written.
    ASSERT_TRUE(original.save(file.string()));

    InputConfig reloaded;
    const auto report = quietLoad(reloaded, file.string());
    // On failure, names the first diagnostic's section, key and message.
    EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front().section << "."
                                            << report.diagnostics.front().key << ": "
                                            << report.diagnostics.front().message;
    expectSameConfig(original, reloaded);

    const std::string text = readWholeFile(file);
    // The saved text puts the [Analysis] header before [Fit] and [Layers] before the Optimizer
    // header; find gives the first offset of each.
    EXPECT_LT(text.find("[Analysis]"), text.find("[Fit]"));
    EXPECT_LT(text.find("[Layers]"), text.find("[Optimizer"));
}

TEST_F(InputConfigTest, EditedValuesRoundTrip) {
    InputConfig original;
    // Sets list values of several element types, one of them empty, along with Number_of_samples.
    original.analysis.set({{"Parameters", std::vector<ParameterEntry>{{"p", 1, 0, 2, "FREE"}}},
                           {"Parameter_constraints",
                            std::vector<ParameterConstraint>{{"L", {"p", "q"}, {1, 0.5}, 1, 0, 2, "FIXED"}}},
                           {"Sample_selection_method", std::vector<SelectionMethodEntry>{}},
                           {"Sample_list", std::vector<std::string>{"a_1_x_2_y"}},
                           {"Number_of_samples", std::int64_t{1}}},
                          false);
    // An integer Density and a bool list for UseLayerPorosity must both come back equal under
    // sameValues after the save and reload.
    original.layers.set({{"Density", std::int64_t{3}}, {"UseLayerPorosity", std::vector<bool>{true}}}, false);
    const fs::path file = scratch.path() / "edited.toml";
    ASSERT_TRUE(original.save(file.string()));
    InputConfig reloaded;
    // The edited values must reload without a single diagnostic.
    EXPECT_TRUE(quietLoad(reloaded, file.string()).diagnostics.empty());
    expectSameConfig(original, reloaded);
}

TEST_F(InputConfigTest, CopiesAreIndependent) {
    InputConfig original;
    InputConfig copy;
    copy.copyFrom(original);
    const TablePtr copiedOptimizer = std::get<TablePtr>(copy.optimizer.get("Methods"));
    // copyFrom gives the copy a Methods table of its own: the pointer it holds differs from the
    // one in the object it was copied from.
    EXPECT_NE(copiedOptimizer, std::get<TablePtr>(original.optimizer.get("Methods")));

    // Goes from Methods to the JADE table through the shared pointers and sets c to 0.9 in place.
    std::get<TablePtr>(std::get<TablePtr>(original.optimizer.get("Methods"))->map.at("JADE"))->map["c"] = 0.9;
    original.precheck();
    original.save((scratch.path() / "o.toml").string());
    // Neither that edit nor precheck or save on the copied-from object reaches the copy, whose
    // JADE c stays 0.1; nested tables are copied too, not just the top one.
    EXPECT_EQ(std::get<double>(std::get<TablePtr>(copiedOptimizer->map.at("JADE"))->map.at("c")), 0.1);

    // Copying an object onto itself leaves its Methods pointer as it was.
    copy.copyFrom(copy);
    EXPECT_EQ(std::get<TablePtr>(copy.optimizer.get("Methods")), copiedOptimizer);
}

TEST_F(InputConfigTest, SaveReportsFailureAndNeverLeavesAPartialFile) {
    InputConfig config;
    // The parent folder does not exist, so the write cannot begin.
    const std::string unreachable = (scratch.path() / "no-folder" / "p.toml").string();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(config.save(unreachable));
    const std::string console = ::testing::internal::GetCapturedStdout();
    // The failure is printed as a line starting with the target path and a colon, followed by the
    // reason.
    EXPECT_EQ(console.rfind("[InputConfig] Failed to save configuration to " + unreachable + ": ", 0), 0u) << console;
    EXPECT_FALSE(fs::exists(unreachable));

    // A target that cannot be replaced stays as it was, and no temporary
    // file is left beside it.
    const fs::path occupied = scratch.path() / "occupied";
    // A folder with content stands where the file would go, so replacing it must fail.
    fs::create_directories(occupied / "inside");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(config.save(occupied.string()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));

    const fs::path good = scratch.path() / "good.toml";
    scratch.write("good.toml", "old content");
    // Saving over an existing file replaces its content.
    EXPECT_TRUE(config.save(good.string()));
    EXPECT_NE(readWholeFile(good), "old content");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
    // Three entries remain, so neither the failed saves nor the successful one left a temporary or
    // partial file behind.
    EXPECT_EQ(entries, 3u) << "Dorvane, occupied and good.toml only";
}

TEST_F(InputConfigTest, SaveLeavesTheObjectAsItWas) {
    InputConfig config;
    // A relative Spectrum_dir is set before saving, and must read back unchanged afterwards.
    config.analysis.set({{"Spectrum_dir", std::string("relative/spectra")}}, false);
    // Saving checks a copy: readers of this object see the very same tables afterwards.
    const TablePtr before = std::get<TablePtr>(config.iba.get("Methods"));
    ASSERT_TRUE(config.save((scratch.path() / "s.toml").string()));
    // Compares pointers, not contents: a replaced table with equal values would fail here.
    EXPECT_EQ(std::get<TablePtr>(config.iba.get("Methods")), before);
    EXPECT_EQ(std::get<std::string>(config.analysis.get("Spectrum_dir")), "relative/spectra");
}

TEST_F(InputConfigTest, PrintAllFormatsValues) {
    InputConfig config;
    // Builds IBA Methods with a single RBS method holding a suffix and one ROI, replacing the
    // default methods.
    auto method = std::make_shared<SettingTable>();
    method->map["File_Suffix"] = std::string("RBS.txt");
    method->map["ROIs"] = std::vector<std::vector<double>>{{10, 20, 1}};
    auto methods = std::make_shared<SettingTable>();
    methods->map["RBS"] = method;
    config.iba.set({{"Methods", methods}}, false);

    ::testing::internal::CaptureStdout();
    // printAll writes to stdout, hence the capture around it.
    config.printAll();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Each of the five section headers stands on a line of its own.
    for (const char* header : {"[Layers]\n", "[Fit]\n", "[Optimizer]\n", "[IBA]\n", "[Analysis]\n"}) {
        EXPECT_NE(out.find(header), std::string::npos) << header;
    }
    EXPECT_LT(out.find("[Layers]\n"), out.find("[Analysis]\n"));
    // A true flag prints as 1 and a string without quotes.
    EXPECT_NE(out.find("  Verbose = 1\n"), std::string::npos);
    EXPECT_NE(out.find("  InitialValues = Combined\n"), std::string::npos);
    // An empty list prints as [] and list items print without quotes, joined by ", ".
    EXPECT_NE(out.find("  Sample_list = []\n"), std::string::npos);
    EXPECT_NE(out.find("  Pipeline = [ARRDE, L-BFGS-B]\n"), std::string::npos);
    // Nested method tables print as a dotted header indented two spaces, with their keys at six;
    // the RBS built above has no Chi2Weight, yet a Chi2Weight = 1 line is expected first under it.
    EXPECT_NE(out.find("  Methods.RBS:\n      Chi2Weight = 1\n"), std::string::npos);
    EXPECT_NE(out.find("      File_Suffix = RBS.txt\n"), std::string::npos);
    EXPECT_NE(out.find("      ROIs = [[10, 20, 1]]\n"), std::string::npos);
    // JADE, from the default Optimizer methods, prints in the same shape.
    EXPECT_NE(out.find("  Methods.JADE:\n"), std::string::npos);
    EXPECT_NE(out.find("      population_size = 30\n"), std::string::npos);
}

// What no table of the project knows is named as a warning and kept where
// the file had it: a key of a method's table in that table, a table in
// Config under Config, and an entry of the file's root beside Config.
TEST_F(InputConfigTest, WhatNoTableKnowsIsKeptWhereTheFileHadIt) {
    // A root value, a root section, an unknown table under Config, and a known method holding one
    // key of its own.
    const auto file = scratch.write("p.toml",
                                    "owner = \"lab\"\n"
                                    "[Other]\nbar = \"x\"\n"
                                    "[Config.Notes]\nwho = \"me\"\n"
                                    "[Config.IBA.Methods.RBS]\nChi2_form = \"Neyman\"\nColour = \"red\"\n");
    InputConfig config;
    const ValidationReport report = quietLoad(config, file.string());
    // True when some level 0 diagnostic matches section, key and message exactly.
    const auto warned = [&report](const std::string& section, const std::string& key, const std::string& message) {
        return std::any_of(report.diagnostics.begin(), report.diagnostics.end(), [&](const Diagnostic& d) {
            return d.level == 0 && d.section == section && d.key == key && d.message == message;
        });
    };
    EXPECT_TRUE(warned("IBA", "Methods.RBS.Colour", "Unknown key; will be ignored."));
    EXPECT_TRUE(warned("InputConfig", "Notes", "Unknown section; will be ignored."));
    EXPECT_TRUE(warned("InputConfig", "Other", "Unknown section; will be ignored."));
    // A plain value at the root draws the same "Unknown section" message as a table does.
    EXPECT_TRUE(warned("InputConfig", "owner", "Unknown section; will be ignored."));

    // toTomlTable, the contents under Config, holds the kept RBS Colour and Notes but none of the
    // root items.
    const toml::table underConfig = config.toTomlTable();
    EXPECT_EQ(underConfig["IBA"]["Methods"]["RBS"]["Colour"].value<std::string>(), "red");
    EXPECT_EQ(underConfig["Notes"]["who"].value<std::string>(), "me");
    EXPECT_FALSE(underConfig.contains("Other"));
    EXPECT_FALSE(underConfig.contains("owner"));
    // tablesBesideConfig gives the root entries, Notes excluded.
    const toml::table beside = config.tablesBesideConfig();
    EXPECT_EQ(beside["Other"]["bar"].value<std::string>(), "x");
    EXPECT_EQ(beside["owner"].value<std::string>(), "lab");
    EXPECT_FALSE(beside.contains("Notes"));

    // A copy keeps them as the original does.
    InputConfig copy;
    copy.copyFrom(config);
    // The whole root table must compare equal in the copy.
    EXPECT_EQ(copy.tablesBesideConfig(), beside);
}

// A method's own key that the program does not know stays in its method
// through edits of the methods, as the settings dialog's Save makes them
// (every method set anew, without it): another method's weight, the
// method's own weight. It goes with its method, and a key the file gives
// as a table stays a table.
TEST_F(InputConfigTest, AMethodsUnknownKeyStaysThroughEditsOfTheMethods) {
    // RBS carries an unknown string and an unknown subtable; NRA carries neither.
    const auto file = scratch.write("p.toml",
                                    "[Config.IBA.Methods.RBS]\nChi2Weight = 1.0\nComment = \"keep me\"\n"
                                    "[Config.IBA.Methods.RBS.Notes]\nwho = \"lab\"\n"
                                    "[Config.IBA.Methods.NRA]\nChi2Weight = 1.0\nFile_Suffix = \"NRA\"\n");
    InputConfig config;
    quietLoad(config, file.string());
    // The methods as the dialog's Save gives them: each method's known keys.
    const auto setWeight = [](InputConfig& target, const std::string& method, double weight) {
        // Copies the Methods table rather than editing the held one, then sets the copy back
        // whole.
        auto methods = std::make_shared<SettingTable>(*std::get<TablePtr>(target.iba.get("Methods")));
        auto& entry = methods->map.at(method);
        // std::get throws unless the loaded entry is held as a SettingIBAMethod.
        SettingIBAMethod edited = std::get<SettingIBAMethod>(entry);
        edited.map["Chi2Weight"] = weight;
        entry = edited;
        target.iba.set({{"Methods", methods}}, false);
    };
    // Through toTomlTable, RBS must still hold Comment and Notes.who, and NRA must never gain a
    // Comment.
    const auto expectKept = [&config](const std::string& step) {
        const toml::table saved = config.toTomlTable();
        EXPECT_EQ(saved["IBA"]["Methods"]["RBS"]["Comment"].value<std::string>(), "keep me") << step;
        EXPECT_EQ(saved["IBA"]["Methods"]["RBS"]["Notes"]["who"].value<std::string>(), "lab") << step;
        // A node that is not there tests false.
        EXPECT_FALSE(saved["IBA"]["Methods"]["NRA"]["Comment"]) << step;
    };
    expectKept("no edit");
    setWeight(config, "NRA", 0.5);
    expectKept("another method's weight");
    // The edited weight itself is applied.
    EXPECT_EQ(config.toTomlTable()["IBA"]["Methods"]["NRA"]["Chi2Weight"].value<double>(), 0.5);
    setWeight(config, "RBS", 2.0);
    expectKept("the method's own weight");
    EXPECT_EQ(config.toTomlTable()["IBA"]["Methods"]["RBS"]["Chi2Weight"].value<double>(), 2.0);

    // Saved and read again, it is the file's once more, and a copy keeps it.
    const std::string saved = (scratch.path() / "saved.toml").string();
    ASSERT_TRUE(config.save(saved));
    InputConfig reread;
    quietLoad(reread, saved);
    InputConfig copy;
    copy.copyFrom(reread);
    setWeight(copy, "NRA", 0.25);
    const toml::table again = copy.toTomlTable();
    EXPECT_EQ(again["IBA"]["Methods"]["RBS"]["Comment"].value<std::string>(), "keep me");
    // After save, reload, copy and an edit of NRA, RBS still has both its Comment and the 2.0
    // weight set before the save.
    EXPECT_EQ(again["IBA"]["Methods"]["RBS"]["Chi2Weight"].value<double>(), 2.0);

    // Deleted, the method takes it along.
    auto withoutRbs = std::make_shared<SettingTable>(*std::get<TablePtr>(config.iba.get("Methods")));
    withoutRbs->map.erase("RBS");
    config.iba.set({{"Methods", withoutRbs}}, false);
    // Removing RBS from Methods takes its kept keys with it; the output holds no RBS at all.
    EXPECT_FALSE(config.toTomlTable()["IBA"]["Methods"]["RBS"]);
}

// As an editor deletes and renames methods (moveKeptKeys), the keys a method
// keeps go with it: a method deleted lets them go, so that a new method of
// its name starts without them, and a method renamed keeps them under its
// new name; a method the editor does not name keeps its own.
TEST_F(InputConfigTest, AMethodsUnknownKeysGoWithTheMethodAsItIsDeletedOrRenamed) {
    // Three methods, each with keys of its own: Comment and Notes for RBS, Colour for NRA, Shade
    // for ERD.
    const auto file = scratch.write("p.toml",
                                    "[Config.IBA.Methods.RBS]\nChi2Weight = 1.0\nComment = \"keep me\"\n"
                                    "[Config.IBA.Methods.RBS.Notes]\nwho = \"lab\"\n"
                                    "[Config.IBA.Methods.NRA]\nChi2Weight = 1.0\nFile_Suffix = \"NRA\"\n"
                                    "Colour = \"red\"\n"
                                    "[Config.IBA.Methods.ERD]\nChi2Weight = 1.0\nFile_Suffix = \"ERD\"\n"
                                    "Shade = \"dark\"\n");
    // The methods as an editor leaves them: `names` taken from the file's
    // methods, each under its new name ("" for a method added anew).
    const auto methodsNamed = [](const InputConfig& from, const std::map<std::string, std::string>& names) {
        const TablePtr& held = std::get<TablePtr>(from.iba.get("Methods"));
        auto methods = std::make_shared<SettingTable>();
        for (const auto& [now, was] : names) {
            // For an empty old name, ERD's entry is reused to stand for a new method; the expected
            // results show such an entry does not bring Shade along, so kept keys are held apart
            // from the entries.
            methods->map[now] = was.empty() ? SettingValue(held->map.at("ERD")) : held->map.at(was);
        }
        return methods;
    };
    // Each case gives moveKeptKeys its map of old name to new name or nullopt, the Methods to set,
    // and the keys each method must then hold.
    struct Case {
        const char* title;
        std::map<std::string, std::optional<std::string>> moved;  // to moveKeptKeys
        std::map<std::string, std::string> methods;              // now: was ("" added)
        std::map<std::string, std::vector<std::string>> kept;     // by method: its kept keys
    };
    // In the swap case RBS goes to NRA and NRA to RBS, so the kept keys must change places without
    // one set overwriting the other.
    const Case cases[] = {
        {"RBS deleted, a new RBS added",
         {{"RBS", std::nullopt}, {"NRA", "NRA"}, {"ERD", "ERD"}},
         {{"RBS", ""}, {"NRA", "NRA"}, {"ERD", "ERD"}},
         {{"RBS", {}}, {"NRA", {"Colour"}}, {"ERD", {"Shade"}}}},
        {"RBS renamed, a new RBS added",
         {{"RBS", "XRBS"}, {"NRA", "NRA"}, {"ERD", "ERD"}},
         {{"XRBS", "RBS"}, {"RBS", ""}, {"NRA", "NRA"}, {"ERD", "ERD"}},
         {{"XRBS", {"Comment", "Notes"}}, {"RBS", {}}, {"NRA", {"Colour"}}, {"ERD", {"Shade"}}}},
        {"RBS and NRA swap their names",
         {{"RBS", "NRA"}, {"NRA", "RBS"}},
         {{"NRA", "RBS"}, {"RBS", "NRA"}, {"ERD", "ERD"}},
         {{"NRA", {"Comment", "Notes"}}, {"RBS", {"Colour"}}, {"ERD", {"Shade"}}}},
        {"nothing named", {}, {{"RBS", "RBS"}, {"NRA", "NRA"}, {"ERD", "ERD"}},
         {{"RBS", {"Comment", "Notes"}}, {"NRA", {"Colour"}}, {"ERD", {"Shade"}}}},
    };
    for (const Case& c : cases) {
        // Adds the case title to any failure reported in this iteration.
        SCOPED_TRACE(c.title);
        InputConfig config;
        // A fresh object and load per case, so no case sees another's moves.
        quietLoad(config, file.string());
        config.iba.set({{"Methods", methodsNamed(config, c.methods)}}, false);
        // Methods is set first and moveKeptKeys called after it, with old names as keys.
        config.moveKeptKeys("IBA", "Methods", c.moved);
        const toml::table saved = config.toTomlTable();
        for (const auto& [method, keys] : c.kept) {
            // as_table gives null if the method is missing from the output or is not a table.
            const toml::table* table = saved["IBA"]["Methods"][method].as_table();
            ASSERT_NE(table, nullptr) << method;
            std::vector<std::string> found;
            // Keys are probed in this fixed order, so found lists them in that order and each
            // expected vector is written the same way.
            for (const char* key : {"Comment", "Notes", "Colour", "Shade"}) {
                if (table->contains(key)) found.emplace_back(key);
            }
            EXPECT_EQ(found, keys) << method;
        }
    }
}

// Beside a Config table, the file's root may hold a section of a known name
// (left from an edit, or another program's) or a table Config holds too:
// the settings are read from Config, and the others are named and kept at
// the root, as the file has them.
TEST_F(InputConfigTest, WhatStandsBesideConfigIsKeptAtTheRoot) {
    // Root Layers and Notes sit beside Config.Layers and Config.Notes, each pair with differing
    // values.
    const auto file = scratch.write("p.toml",
                                    "[Layers]\nNumberOfLayers = 7\n"
                                    "[Notes]\nwho = \"root\"\n"
                                    "[Config.Notes]\nwho = \"config\"\n"
                                    "[Config.Layers]\nNumberOfLayers = 2\n");
    InputConfig config;
    const ValidationReport report = quietLoad(config, file.string());
    const auto warned = [&report](const std::string& key, const std::string& message) {
        return std::any_of(report.diagnostics.begin(), report.diagnostics.end(), [&](const Diagnostic& d) {
            return d.level == 0 && d.section == "InputConfig" && d.key == key && d.message == message;
        });
    };
    // A known section beside Config draws its own message saying Config's copy is read; an unknown
    // one draws the general message.
    EXPECT_TRUE(warned("Layers", "Section beside Config, whose Layers is read; will be ignored."));
    EXPECT_TRUE(warned("Notes", "Unknown section; will be ignored."));

    const toml::table underConfig = config.toTomlTable();
    // The settings come from Config: 2 layers, and Notes from "config".
    EXPECT_EQ(underConfig["Layers"]["NumberOfLayers"].value<int>(), 2);
    EXPECT_EQ(underConfig["Notes"]["who"].value<std::string>(), "config");
    const toml::table beside = config.tablesBesideConfig();
    // The root's 7 and "root" are kept beside Config as the file had them.
    EXPECT_EQ(beside["Layers"]["NumberOfLayers"].value<int>(), 7);
    EXPECT_EQ(beside["Notes"]["who"].value<std::string>(), "root");
}
