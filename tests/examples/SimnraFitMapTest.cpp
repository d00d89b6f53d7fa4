// The map check program on a scratch copy of the SIMNRA example: a truth
// table, a sample list, a result folder or a gold thickness it cannot use
// ends in a finding and exit status 1 before anything is fitted, never in an
// abort or a success; points it could not fit and state files it could not
// write are named and fail the run.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExample.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using dorvane::testing::ProgramRun;
using dorvane::testing::copyBundledExample;
using dorvane::testing::keepSamples;
using dorvane::testing::kSimnraMapExample;
using dorvane::testing::readFile;
using dorvane::testing::replaceInFile;
using dorvane::testing::ScratchFolder;
using dorvane::testing::writeFile;

namespace {

const fs::path kMapFolder = fs::path(DORVANE_SOURCE_DIR) / "examples" / "simnra";

// The example copied into `folder`, its truth table as `truth` gives it.
fs::path mapWith(const fs::path& folder, const std::string& truth) {
    const fs::path map = copyBundledExample(kSimnraMapExample, folder / "simnra");
    writeFile(map / "truth.csv", truth);
    return map;
}

ProgramRun runFitMap(const fs::path& folder) {
    return ProgramRun::of(DORVANE_FIT_MAP_PROGRAM, folder.string(), folder.parent_path() / "output.txt");
}

void expectNothingFittedAndExitOne(const ProgramRun& run, const std::string& finding) {
    dorvane::testing::expectStoppedBeforeFitting(run, finding, "points fitted");
}

// The example copied into `folder` with only two points to fit, and state
// files asked for when `exportStates`.
fs::path twoPointMap(const fs::path& folder, bool exportStates = false) {
    const fs::path map = mapWith(folder, readFile(kMapFolder / "truth.csv"));
    keepSamples(map / "simnra_map.toml", {"Map_0_X_0_Y", "Map_2000_X_2000_Y"});
    if (exportStates) replaceInFile(map / "simnra_map.toml", "Export_states = false", "Export_states = true");
    return map;
}

// The fitted thickness the row of `sample` shows, or NaN when its row shows none.
double fittedThickness(const ProgramRun& run, const std::string& sample) {
    std::smatch row;
    const std::regex pattern("\n" + sample + " +[0-9.]+ +([0-9.]+) ");
    return std::regex_search(run.standardOutput, row, pattern) ? std::stod(row[1]) : NAN;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kTwoPointStateFiles{"Map_0_X_0_Y_RBS135.txt.xnra", "Map_0_X_0_Y_RBS165.txt.xnra",
                                                   "Map_2000_X_2000_Y_RBS135.txt.xnra",
                                                   "Map_2000_X_2000_Y_RBS165.txt.xnra"};

}  // namespace

// Each line the table cannot give a thickness by is named with its number
// and what it holds.
TEST(SimnraFitMap, ATruthTableItCannotReadIsAFinding) {
    const std::string truth = readFile(kMapFolder / "truth.csv");
    const std::string firstPoint = "Map_0_X_0_Y,100\n";
    ASSERT_NE(truth.find(firstPoint), std::string::npos);
    const auto withFirstPoint = [&](const std::string& line) {
        std::string text = truth;
        text.replace(text.find(firstPoint), firstPoint.size(), line);
        return text;
    };
    const struct {
        std::string truth;
        std::string finding;
    } cases[] = {
        {withFirstPoint("Map_0_X_0_Y,n/a\n"),
         "truth.csv:2: the gold thickness \"n/a\" of Map_0_X_0_Y is not a finite positive number"},
        {withFirstPoint("Map_0_X_0_Y,1e999\n"),
         "truth.csv:2: the gold thickness \"1e999\" of Map_0_X_0_Y is not a finite positive number"},
        {withFirstPoint("Map_0_X_0_Y,100 nm\n"),
         "truth.csv:2: the gold thickness \"100 nm\" of Map_0_X_0_Y is not a finite positive number"},
        {withFirstPoint("Map_0_X_0_Y,0\n"),
         "truth.csv:2: the gold thickness \"0\" of Map_0_X_0_Y is not a finite positive number"},
        {withFirstPoint("Map_0_X_0_Y 100\n"), "truth.csv:2: \"Map_0_X_0_Y 100\" is no line \"sample,thickness\""},
        {truth + firstPoint, "truth.csv:38: Map_0_X_0_Y is listed again (first on line 2)"},
        {withFirstPoint(""), "truth.csv gives no gold thickness for Map_0_X_0_Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finding);
        ScratchFolder scratch;
        expectNothingFittedAndExitOne(runFitMap(mapWith(scratch.path(), c.truth)), c.finding);
    }

    ScratchFolder scratch;
    const fs::path folder = mapWith(scratch.path(), truth);
    fs::remove(folder / "truth.csv");
    fs::create_directory(folder / "truth.csv");
    expectNothingFittedAndExitOne(runFitMap(folder), "truth.csv");
}

// A project that lists no sample gives the program nothing to check: it says
// so and fails rather than reporting "0 points fitted" as success.
TEST(SimnraFitMap, NothingToFitIsAFailure) {
    const std::string project = readFile(kMapFolder / "simnra_map.toml");
    const std::regex sampleList("Sample_list = \\[[^\\]]*\\]\n");
    ASSERT_TRUE(std::regex_search(project, sampleList));
    for (const std::string& replacement : {std::string(), std::string("Sample_list = []\n")}) {
        SCOPED_TRACE(replacement);
        ScratchFolder scratch;
        const fs::path folder = mapWith(scratch.path(), readFile(kMapFolder / "truth.csv"));
        writeFile(folder / "simnra_map.toml", std::regex_replace(project, sampleList, replacement));
        expectNothingFittedAndExitOne(runFitMap(folder),
                                      "Nothing to fit: Analysis.Sample_list is missing or empty.");
    }
}

// A project it cannot read at all is named by its error alone: the findings
// of the defaults it falls back on (no methods, nothing free) are none of the
// file's.
TEST(SimnraFitMap, AProjectItCannotReadGivesTheErrorAlone) {
    const std::string project = readFile(kMapFolder / "simnra_map.toml");
    const struct {
        const char* what;
        std::function<void(const fs::path& folder)> spoil;
        std::string error;
    } cases[] = {
        {"a missing file", [](const fs::path& folder) { fs::remove(folder / "simnra_map.toml"); },
         "File could not be opened for reading"},
        {"a project that is not TOML",
         [&project](const fs::path& folder) { writeFile(folder / "simnra_map.toml", project + "not toml\n"); },
         "InputConfig.toml_file_error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path folder = mapWith(scratch.path(), readFile(kMapFolder / "truth.csv"));
        c.spoil(folder);
        const ProgramRun run = runFitMap(folder);
        expectNothingFittedAndExitOne(run, c.error);
        EXPECT_TRUE(run.printed("simnra_map.toml in " + folder.string() +
                                " has errors (listed above); nothing was fitted.\n"))
            << run.output;
        EXPECT_EQ(run.standardError.find("[Error]"), std::string::npos) << run.standardError;
    }
}

// The gold thickness is reported by its name wherever it stands among the
// free parameters, also when a link fits it; another free value is never
// shown in its place.
TEST(SimnraFitMap, ReportsTheGoldThicknessByName) {
    const std::string freeWidth = "[\"RBS135_fwhm\", 20.0, 10.0, 40.0, \"FREE\"]";
    const std::string fixedThickness = "[\"Thickness_1\", 200.0, 20.0, 600.0, \"FIXED\"]";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
    } cases[] = {
        {"a detector's resolution free before it", {{"[\"RBS135_fwhm\", 20.0, 10.0, 40.0, \"FIXED\"]", freeWidth}}},
        {"fitted through a link",
         {{"[\"RBS135_fwhm\", 20.0, 10.0, 40.0, \"FIXED\"]", freeWidth},
          {"[\"Thickness_1\", 200.0, 20.0, 600.0, \"FREE\"]", fixedThickness},
          {"Parameters = [", "Parameter_constraints = [[\"Gold\", [\"Thickness_1\"], [2.0], 100.0, \"FREE\", 10.0, "
                             "300.0]]\nParameters = ["}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path());
        for (const auto& [from, to] : c.changes) replaceInFile(folder / "simnra_map.toml", from, to);
        const ProgramRun run = runFitMap(folder);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NEAR(fittedThickness(run, "Map_0_X_0_Y"), 100.0, 2.0) << run.output;
        EXPECT_NEAR(fittedThickness(run, "Map_2000_X_2000_Y"), 190.0, 3.8) << run.output;
        EXPECT_TRUE(run.printed("Gold thickness (Thickness_1) in 1e15 at/cm2; 2 points fitted in ")) << run.output;
    }
}

// With the thickness fixed there is nothing to compare with the truth: the
// program says so rather than printing another value as the thickness.
TEST(SimnraFitMap, AGoldThicknessThatIsNotFittedStopsItBeforeFitting) {
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path());
    replaceInFile(folder / "simnra_map.toml", "[\"RBS135_fwhm\", 20.0, 10.0, 40.0, \"FIXED\"]",
                  "[\"RBS135_fwhm\", 20.0, 10.0, 40.0, \"FREE\"]");
    replaceInFile(folder / "simnra_map.toml", "[\"Thickness_1\", 200.0, 20.0, 600.0, \"FREE\"]",
                  "[\"Thickness_1\", 200.0, 20.0, 600.0, \"FIXED\"]");
    expectNothingFittedAndExitOne(runFitMap(folder),
                                  "Thickness_1, the gold thickness, is not free in simnra_map.toml, so no fitted "
                                  "thickness can be compared with truth.csv; nothing was fitted.");
}

// A point that cannot be fitted is not counted as fitted: its row says it
// failed, a line below the table says why, and the run fails. The points
// that could be fitted still are.
TEST(SimnraFitMap, CountsOnlyThePointsItFitted) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string summary;
        std::vector<std::string> reasons;
        bool firstPointFitted;
    } cases[] = {
        {"a spectrum deleted",
         [](const fs::path& map) { fs::remove(map / "spectra" / "Map_2000_X_2000_Y_RBS135.txt"); },
         "1 of 2 points",
         {"\nNot fitted: Map_2000_X_2000_Y: Failed to open spectrum file: spectra/Map_2000_X_2000_Y_RBS135.txt\n"},
         true},
        {"an empty reference file", [](const fs::path& map) { writeFile(map / "rbs_165.toml", ""); },
         "0 of 2 points",
         {"\nNot fitted: Map_0_X_0_Y: Method RBS165: SIMNRA: reference file 'rbs_165.toml' is refused: it holds no "
          "simulation setup",
          "\nNot fitted: Map_2000_X_2000_Y: Method RBS165: SIMNRA: reference file 'rbs_165.toml' is refused: it holds "
          "no simulation setup"},
         false},
        {"a reference setting the engine refuses",
         [](const fs::path& map) { replaceInFile(map / "rbs_165.toml", "theta_deg = 165", "theta_deg = 200"); },
         "0 of 2 points",
         {"\nNot fitted: Map_2000_X_2000_Y: Method RBS165: SIMNRA: reference file 'rbs_165.toml' is refused: "
          "[VORN.Setup.ThetaDeg] Value out of range [0, 180].\n"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path());
        c.spoil(folder);
        const ProgramRun run = runFitMap(folder);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\nMap_2000_X_2000_Y +190.00 +failed\n")))
            << run.output;
        EXPECT_TRUE(run.printed("Gold thickness (Thickness_1) in 1e15 at/cm2; " + c.summary + " fitted in "))
            << run.output;
        for (const std::string& reason : c.reasons) EXPECT_TRUE(run.printed(reason)) << run.output;
        if (c.firstPointFitted) {
            EXPECT_NEAR(fittedThickness(run, "Map_0_X_0_Y"), 100.0, 2.0) << run.output;
        }
    }
}

// A point fitted more than 2 % off its truth fails the run, and a line
// below the table names it and says so; a point within 2 % is not named.
TEST(SimnraFitMap, APointOffItsTruthIsNamedAsWhyTheRunFails) {
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path());
    replaceInFile(folder / "truth.csv", "Map_0_X_0_Y,100\n", "Map_0_X_0_Y,120\n");
    const ProgramRun run = runFitMap(folder);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.printed("Gold thickness (Thickness_1) in 1e15 at/cm2; 2 points fitted in ")) << run.output;
    EXPECT_TRUE(std::regex_search(run.standardOutput,
                                  std::regex("\nMore than 2 % off its truth, which fails the run: Map_0_X_0_Y "
                                             "\\(-1[67]\\.[0-9][0-9] %\\)\n")))
        << run.output;
    EXPECT_FALSE(run.printed("run: Map_2000_X_2000_Y")) << run.output;
}

// A report that does not reach standard output (a full disk, a closed
// stream) fails the run, and standard error says why.
TEST(SimnraFitMap, AReportItCannotWriteFailsTheRun) {
    dorvane::testing::expectAnUnwritableReportFailsTheRun(DORVANE_FIT_MAP_PROGRAM, [](const fs::path& scratch) {
        const fs::path folder = mapWith(scratch, readFile(kMapFolder / "truth.csv"));
        keepSamples(folder / "simnra_map.toml", {"Map_0_X_0_Y"});
        return folder.string();
    });
}

// The project's dose, calibration, resolution, beam energy and spread
// replace the reference file's in every simulation: values of the file that
// the engine could not simulate are no reason to refuse it.
TEST(SimnraFitMap, AReferenceIsNotRefusedForSetupValuesTheProjectReplaces) {
    const struct {
        const char* line;
        const char* replacement;
    } cases[] = {
        {"calib_linear_keV_per_ch = 4", "calib_linear_keV_per_ch = 0"},
        {"beam_energy_keV = 2000", "beam_energy_keV = 0"},
        {"beam_energy_keV = 2000", "beam_energy_keV = 2000\nbeam_spread_keV = 2500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path());
        replaceInFile(folder / "rbs_165.toml", c.line, c.replacement);
        const ProgramRun run = runFitMap(folder);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NEAR(fittedThickness(run, "Map_0_X_0_Y"), 100.0, 2.0) << run.output;
        EXPECT_NEAR(fittedThickness(run, "Map_2000_X_2000_Y"), 190.0, 3.8) << run.output;
    }
}

// State files asked for go into the result folder, which is created with
// the folders above it when it is not there yet; the last line counts them.
TEST(SimnraFitMap, CreatesTheResultFolderForItsStateFiles) {
    for (const std::string resultFolder : {"results", "results/states/map"}) {
        SCOPED_TRACE(resultFolder);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path(), true);
        replaceInFile(folder / "simnra_map.toml", "Result_dir = \"results\"",
                      "Result_dir = \"" + resultFolder + "\"");
        ASSERT_FALSE(fs::exists(folder / "results"));
        const ProgramRun run = runFitMap(folder);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(fs::is_directory(folder / resultFolder)) << run.output;
        EXPECT_EQ(filesIn(folder / resultFolder), kTwoPointStateFiles) << run.output;
        EXPECT_EQ(run.lastLine(), "State files written to " + resultFolder + ": 4.") << run.output;
    }
}

// A run of the map in the desktop program leaves its result folder, the
// message log and the autosave in the example's folder. A copy of the
// example takes none of it: the tests see the example as shipped.
TEST(SimnraFitMap, ACopyOfTheExampleLeavesOutWhatRunsLeftInIt) {
    ScratchFolder scratch;
    const fs::path examples = scratch.path() / "examples";
    const fs::path used = copyBundledExample(kSimnraMapExample, examples / "simnra");
    fs::create_directory(used / "results");
    const std::vector<std::string> leftovers{"results/Map_0_X_0_Y_RBS135.txt.xnra",
                                             "results/Result_20240101_120000.dorv", "results/temp.dorv", "dorvane.log"};
    for (const std::string& leftover : leftovers) writeFile(used / leftover, "left by a run\n");
    const fs::path copy = copyBundledExample(kSimnraMapExample, scratch.path() / "copy", examples);
    for (const std::string& leftover : leftovers) EXPECT_FALSE(fs::exists(copy / leftover)) << leftover;
    EXPECT_FALSE(fs::exists(copy / "results"));

    keepSamples(copy / "simnra_map.toml", {"Map_0_X_0_Y", "Map_2000_X_2000_Y"});
    replaceInFile(copy / "simnra_map.toml", "Export_states = false", "Export_states = true");
    const ProgramRun run = runFitMap(copy);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(filesIn(copy / "results"), kTwoPointStateFiles) << run.output;
}

// A state file that cannot be written is reported and fails the run; the
// others are written, and the last line says how many were not.
TEST(SimnraFitMap, AStateFileItCannotWriteFailsTheRun) {
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path(), true);
    fs::create_directories(folder / "results" / "Map_0_X_0_Y_RBS135.txt.xnra");
    const ProgramRun run = runFitMap(folder);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.printed("Could not write the state file of sample 'Map_0_X_0_Y' to "
                            "results/Map_0_X_0_Y_RBS135.txt.xnra (method RBS135)"))
        << run.output;
    EXPECT_TRUE(run.printed("Gold thickness (Thickness_1) in 1e15 at/cm2; 2 points fitted in ")) << run.output;
    EXPECT_EQ(run.lastLine(), "State files not written: 1 of 4 (the reasons are above).") << run.output;
    EXPECT_TRUE(fs::is_regular_file(folder / "results" / "Map_0_X_0_Y_RBS165.txt.xnra")) << run.output;
    EXPECT_TRUE(fs::is_regular_file(folder / "results" / "Map_2000_X_2000_Y_RBS135.txt.xnra")) << run.output;
}

// A result folder that cannot be made stops the program before a fit whose
// state files would have nowhere to go. Nothing is created where a link at
// the folder's name points.
TEST(SimnraFitMap, AResultFolderItCannotCreateStopsItBeforeFitting) {
    const struct {
        const char* what;
        std::function<void(const fs::path& map, const fs::path& scratch)> block;
        std::string finding;
    } cases[] = {
        {"a file of its name", [](const fs::path& map, const fs::path&) { writeFile(map / "results", "not a folder"); },
         "[Error] Analysis.Result_dir: Cannot create the result folder results: a file of that name is in the way; "
         "the state files Export_states asks for are written there."},
        {"a link to a folder that is not there",
         [](const fs::path& map, const fs::path& scratch) {
             fs::create_directory_symlink(scratch / "elsewhere" / "results", map / "results");
         },
         "[Error] Analysis.Result_dir: Cannot create the result folder results: a link of that name leads to no "
         "folder; the state files Export_states asks for are written there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path(), true);
        c.block(folder, scratch.path());
        expectNothingFittedAndExitOne(runFitMap(folder), c.finding);
        EXPECT_FALSE(fs::exists(scratch.path() / "elsewhere"));
    }
}

// A layer thickness the fit could take below 0 is refused by name before any fit.
TEST(SimnraFitMap, ANegativeLayerThicknessIsAFinding) {
    const std::string project = readFile(kMapFolder / "simnra_map.toml");
    const std::string thickness = "[\"Thickness_1\", 200.0, 20.0, 600.0, \"FREE\"]";
    ASSERT_NE(project.find(thickness), std::string::npos);
    ScratchFolder scratch;
    const fs::path folder = mapWith(scratch.path(), readFile(kMapFolder / "truth.csv"));
    std::string edited = project;
    edited.replace(edited.find(thickness), thickness.size(), "[\"Thickness_1\", -100.0, -1000.0, -10.0, \"FREE\"]");
    writeFile(folder / "simnra_map.toml", edited);
    expectNothingFittedAndExitOne(runFitMap(folder), "[Error] Analysis.Parameters: Parameter Thickness_1 is a layer "
                                                     "thickness: its value and bounds must not be negative.");
}

// A free beam spread whose bound lies past what the engine simulates at the
// beam energy would fail every candidate past it, each with an error line:
// it is refused by name before any fit.
TEST(SimnraFitMap, ABeamSpreadPastWhatTheEngineSimulatesIsAFinding) {
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path());
    replaceInFile(folder / "simnra_map.toml", "[\"RBS165_beamSpread\", 0.0, 0.0, 10.0, \"FIXED\"]",
                  "[\"RBS165_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"]");
    expectNothingFittedAndExitOne(
        runFitMap(folder),
        "[Error] Analysis.Parameters: Method RBS165: the beam spread RBS165_beamSpread may reach 700 keV (its upper "
        "bound), wider than the \"SIMNRA\" simulator simulates at the beam energy RBS165_beamEnergy may take, 2000 "
        "keV (its value): at most 588.75 keV there.");
}

// A method of the dummy simulator fits values that are no results: the
// program says so beneath them.
TEST(SimnraFitMap, ValuesFittedWithTheDummySimulatorAreSaidToBeNoResults) {
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path());
    replaceInFile(folder / "simnra_map.toml", "Simulator = \"SIMNRA\"", "Simulator = \"Dummy\"");
    const ProgramRun run = runFitMap(folder);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_TRUE(run.printed("\nNote: Method RBS165 simulates with the \"Dummy\" simulator, whose spectra are noise "
                            "around a curve that the layers hardly change: the fit does not determine the layer "
                            "values above, which differ from run to run."))
        << run.output;
    EXPECT_LT(run.output.find("Map_2000_X_2000_Y "), run.output.find("\nNote: ")) << run.output;
}

// A layer species the element tables do not hold, a layer without species
// and a layer entry without its amount are refused by name before any fit,
// instead of failing every point after its budget; the finding names only
// the layer that is wrong.
TEST(SimnraFitMap, ALayerSpeciesTheTablesDoNotHoldIsAFinding) {
    const struct {
        const char* layers;
        const char* finding;
    } cases[] = {
        {"ElementsPerLayer = [\"Au:1\", \"Si:1,Xq:0.1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 2: unknown element symbol 'Xq'."},
        {"ElementsPerLayer = [\"Au-198:1\", \"Si:1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 1: the element tables hold no mass for the isotope 'Au-198'."},
        // A mass number before the symbol names the isotope, never the element.
        {"ElementsPerLayer = [\"198Au:1\", \"Si:1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 1: the element tables hold no mass for the isotope 'Au-198'."},
        // A number after H reads as a count and as a mass number.
        {"ElementsPerLayer = [\"Au:1\", \"Si:1,H3:0.1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 2: 'H3' may mean hydrogen or tritium: write H for hydrogen, or T, 3H "
         "or H-3 for tritium."},
        {"ElementsPerLayer = [\"Au:1\", \"\"]",
         "[Error] Layers.ElementsPerLayer: Entry 2, \"\", cannot be used: Layer 2 has no species; a layer's entry is a "
         "species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1. Layer 2 takes the default, "
         "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"."},
        {"ElementsPerLayer = [\"Au\", \"Si:1\"]",
         "[Error] Layers.ElementsPerLayer: Entry 1, \"Au\", cannot be used: Layer 1: 'Au' has no amount; a layer's "
         "entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1. Layer 1 takes the default, "
         "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        ScratchFolder scratch;
        const fs::path folder = twoPointMap(scratch.path());
        replaceInFile(folder / "simnra_map.toml", "ElementsPerLayer = [\"Au:1\", \"Si:1\"]", c.layers);
        expectNothingFittedAndExitOne(runFitMap(folder), c.finding);
    }
}

// A layer formula whose count no number holds is refused by its layer and
// entry before any fit; the program does not stop on it without a word.
TEST(SimnraFitMap, ALayerCountNoNumberHoldsIsAFinding) {
    const std::string nines(400, '9');
    ScratchFolder scratch;
    const fs::path folder = twoPointMap(scratch.path());
    replaceInFile(folder / "simnra_map.toml", "ElementsPerLayer = [\"Au:1\", \"Si:1\"]",
                  "ElementsPerLayer = [\"Au:1\", \"SiO" + nines + ":1\"]");
    expectNothingFittedAndExitOne(runFitMap(folder), "[Error] Layers.ElementsPerLayer: Layer 2: 'SiO" + nines +
                                                         "' has the count " + nines +
                                                         ", which is too large to be read as a number.");
}

// The example as shipped: every point within 2 % of its truth, exit 0.
TEST(SimnraFitMap, TheShippedMapFitsItsTruth) {
    ScratchFolder scratch;
    const fs::path folder = mapWith(scratch.path(), readFile(kMapFolder / "truth.csv"));
    const ProgramRun run = runFitMap(folder);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("36 points fitted")) << run.output;
}
