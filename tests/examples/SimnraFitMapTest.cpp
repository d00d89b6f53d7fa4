// The map check program on a scratch copy of the SIMNRA example: a truth
// table or a sample list it cannot use ends in a finding and exit status 1
// before anything is fitted, never in an abort or a success.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using dorvane::testing::ProgramRun;
using dorvane::testing::readFile;
using dorvane::testing::ScratchFolder;

namespace {

const fs::path kMapFolder = fs::path(DORVANE_SOURCE_DIR) / "examples" / "simnra";

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The example copied into `folder`, its truth table as `truth` gives it.
fs::path mapWith(const fs::path& folder, const std::string& truth) {
    fs::copy(kMapFolder, folder / "simnra", fs::copy_options::recursive);
    writeFile(folder / "simnra" / "truth.csv", truth);
    return folder / "simnra";
}

ProgramRun runFitMap(const fs::path& folder) {
    return ProgramRun::of(DORVANE_FIT_MAP_PROGRAM, folder.string(), folder.parent_path() / "output.txt");
}

void expectNothingFittedAndExitOne(const ProgramRun& run, const std::string& finding) {
    dorvane::testing::expectStoppedBeforeFitting(run, finding, "points fitted");
}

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

// The example as shipped: every point within 2 % of its truth, exit 0.
TEST(SimnraFitMap, TheShippedMapFitsItsTruth) {
    ScratchFolder scratch;
    const fs::path folder = mapWith(scratch.path(), readFile(kMapFolder / "truth.csv"));
    const ProgramRun run = runFitMap(folder);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("36 points fitted")) << run.output;
}
