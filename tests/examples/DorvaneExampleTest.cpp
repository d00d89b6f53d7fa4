// The batch program on the demo project with one setting changed: a project
// it cannot work with ends in findings and exit status 1, never in an abort;
// one it cannot read ends in that error alone. Samples it could not fit and
// state files it could not write are counted apart and fail the run.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExample.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using dorvane::testing::ProgramRun;
using dorvane::testing::keepSamples;
using dorvane::testing::readFile;
using dorvane::testing::replaceInFile;
using dorvane::testing::ScratchFolder;
using dorvane::testing::writeFile;

namespace {

// Replaces, in the file at `path`, the first line that starts with `line` by
// `replacement`.
void replaceLine(const fs::path& path, const std::string& line, const std::string& replacement) {
    std::istringstream original(readFile(path));
    std::ostringstream edited;
    bool replaced = false;
    for (std::string text; std::getline(original, text);) {
        if (!replaced && text.rfind(line, 0) == 0) {
            text = replacement;
            replaced = true;
        }
        edited << text << "\n";
    }
    EXPECT_TRUE(replaced) << line;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << edited.str();
}

// The demo project copied into `folder`, with the line that starts with
// `line` replaced by `replacement`.
fs::path demoWith(const fs::path& folder, const std::string& line, const std::string& replacement) {
    dorvane::testing::copyBundledExample(dorvane::testing::kDemoExample, folder);
    replaceLine(folder / "demo.toml", line, replacement);
    return folder / "demo.toml";
}

// The demo project copied into `folder` with only `samples` to fit, each
// with a tenth of its evaluations: enough for a fit to finish, which is all
// such a run shows.
fs::path shortDemo(const fs::path& folder, const std::vector<std::string>& samples) {
    const fs::path project = demoWith(folder, "MaxEvals", "MaxEvals = [60, 20]");
    keepSamples(project, samples);
    return project;
}

ProgramRun runExample(const fs::path& project) {
    return ProgramRun::of(DORVANE_EXAMPLE_PROGRAM, project.string(), project.parent_path() / "output.txt");
}

// Found before any fit starts.
void expectFindingsAndExitOne(const ProgramRun& run, const std::string& finding) {
    dorvane::testing::expectStoppedBeforeFitting(run, finding, "Fitting ");
    // Findings that are errors stop it, and it says so beneath them.
    if (run.printed("  [Error] ")) {
        EXPECT_TRUE(run.printed(" has errors (listed above); nothing was fitted.\n")) << run.output;
    }
}

}  // namespace

TEST(DorvaneExample, ASpectrumNameTooLongIsAFinding) {
    const struct {
        const char* line;
        std::string replacement;
        const char* finding;
    } cases[] = {
        {"File_Suffix = \"RBS.txt\"", "File_Suffix = \"" + std::string(300, 's') + "\"",
         "[Error] RBS.Demo_0_X_0_Y: the spectrum spectra/Demo_0_X_0_Y_sss"},
        {"Spectrum_dir", "Spectrum_dir = \"" + std::string(300, 'd') + "\"",
         "[Error] NRA.Demo_500_X_500_Y: the spectrum ddd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScratchFolder scratch;
        const ProgramRun run = runExample(demoWith(scratch.path(), c.line, c.replacement));
        expectFindingsAndExitOne(run, c.finding);
        EXPECT_TRUE(run.printed("cannot be examined: File name too long")) << run.output;
    }
}

TEST(DorvaneExample, ASpectrumFolderTheUserMayNotEnterIsAFinding) {
    if (::geteuid() == 0) GTEST_SKIP() << "root enters every folder";
    ScratchFolder scratch;
    const fs::path project = demoWith(scratch.path(), "Spectrum_dir", "Spectrum_dir = \"locked/spectra\"");
    fs::create_directories(scratch.path() / "locked" / "spectra");
    fs::permissions(scratch.path() / "locked", fs::perms::none);
    const ProgramRun run = runExample(project);
    fs::permissions(scratch.path() / "locked", fs::perms::owner_all);
    expectFindingsAndExitOne(run, "[Error] RBS.Demo_0_X_0_Y: the spectrum locked/spectra/Demo_0_X_0_Y_RBS.txt "
                                  "cannot be examined: Permission denied");
}

// Optimiser settings that size more memory than a fit holds are refused by
// name at load, whether or not the pipeline runs their algorithm.
TEST(DorvaneExample, AnOptimizerSettingThatCannotBeHeldIsAFinding) {
    const struct {
        std::string settings;
        std::string finding;
    } cases[] = {
        {"population_size = 100000000",
         "[Error] Optimizer.ARRDE: Methods.ARRDE.population_size: 100000000 is above 100000, the largest population a "
         "fit holds in memory."},
        {"[Config.Optimizer.Methods.LSHADE]\nmemory_size = 100000000",
         "[Error] Optimizer.LSHADE: Methods.LSHADE.memory_size: 100000000 is above 100000, the largest population: "
         "each trial draws one slot, so no generation can use more."},
        {"[Config.Optimizer.Methods.SPSO2011]\nneighborhood_size = 100000000",
         "[Error] Optimizer.SPSO2011: Methods.SPSO2011.neighborhood_size: 100000000 is above 100000, the largest "
         "population: a wider ring only goes round to particles it holds already."},
        {"[Config.Optimizer.Methods.SPSO2011]\ninformant_degree = 2147483647",
         "[Error] Optimizer.SPSO2011: Methods.SPSO2011.informant_degree: 2147483647 is above 100000, the largest "
         "population: more links only repeat its particles."},
        {"[Config.Optimizer.Methods.L-BFGS-B]\nm = 100000000",
         "[Error] Optimizer.L-BFGS-B: Methods.L-BFGS-B.m: 100000000 is above 1000, the most correction pairs a fit "
         "holds: the quasi-Newton model grows with their square."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        ScratchFolder scratch;
        const ProgramRun run = runExample(demoWith(scratch.path(), "population_size", c.settings));
        expectFindingsAndExitOne(run, c.finding);
    }
}

// A project that lists no sample gives the program nothing to do: it says so
// and fails rather than reporting an empty run as done.
TEST(DorvaneExample, NothingToFitIsAFailure) {
    for (const char* sampleList : {"", "Sample_list = []"}) {
        SCOPED_TRACE(sampleList);
        ScratchFolder scratch;
        const ProgramRun run = runExample(demoWith(scratch.path(), "Sample_list", sampleList));
        expectFindingsAndExitOne(run, "Nothing to fit: Analysis.Sample_list is missing or empty.");
    }
}

// A project the program cannot read at all leaves it nothing to show: the
// error alone on standard error, not a default project on standard output.
TEST(DorvaneExample, AProjectItCannotReadGivesTheErrorAlone) {
    const struct {
        const char* what;
        std::function<fs::path(const fs::path&)> make;  // the project's path in a scratch folder
        std::string error;                              // what the error says, in part
    } cases[] = {
        {"a missing file", [](const fs::path& folder) { return folder / "demo.toml"; },
         "demo.toml: File could not be opened for reading"},
        {"a missing folder", [](const fs::path& folder) { return folder / "gone" / "demo.toml"; },
         "gone: No such file or directory"},
        {"a folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "demo.toml");
             return folder / "demo.toml";
         },
         "A folder, not a file: "},
        {"a FIFO",
         [](const fs::path& folder) {
             EXPECT_EQ(::mkfifo((folder / "demo.toml").c_str(), 0600), 0);
             return folder / "demo.toml";
         },
         "Not a regular file: "},
        {"a project that is not TOML",
         [](const fs::path& folder) {
             return demoWith(folder, "Sample_list", "Sample_list = [\"Demo_0_X_0_Y\" \"Demo_500_X_0_Y\"]");
         },
         "demo.toml: Error while parsing array: expected comma or closing ']', saw '\"' (line 68, column 31)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path project = c.make(scratch.path());
        const ProgramRun run = ProgramRun::of(DORVANE_EXAMPLE_PROGRAM, project.string(), scratch.path() / "output.txt");
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.standardOutput, "");
        // One line, naming the project and why it cannot be read.
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(project.parent_path().string()), std::string::npos) << run.standardError;
        EXPECT_NE(run.standardError.find(c.error), std::string::npos) << run.standardError;
    }
}

// A sample whose fit fails is not counted as fitted: its row says why, the
// others are fitted, and the run fails.
TEST(DorvaneExample, CountsOnlyTheSamplesItFitted) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y"});
    writeFile(scratch.path() / "spectra" / "Demo_500_X_0_Y_NRA.txt", "");
    const ProgramRun run = runExample(project);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    const std::regex failedRow("\nDemo_500_X_0_Y +Error +inf +0\n    [^\n]*spectra/Demo_500_X_0_Y_NRA.txt");
    EXPECT_TRUE(std::regex_search(run.standardOutput, failedRow)) << run.output;
    for (const char* sample : {"Demo_0_X_0_Y", "Demo_0_X_500_Y"}) {
        EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex(std::string("\n") + sample + " +Finished ")))
            << sample << "\n" << run.output;
    }
    EXPECT_TRUE(run.printed("\n2 of 3 sample(s) fitted in ")) << run.output;
    // No state files were asked for, and none is said to be written.
    EXPECT_FALSE(run.printed("Exporting simulated spectra")) << run.output;
}

// A spectrum that is not there fails its sample alone: the list of samples
// and a warning name it, the other samples are fitted, its row says why,
// and the run fails.
TEST(DorvaneExample, AMissingSpectrumFailsOnlyItsSample) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y", "Demo_500_X_500_Y"});
    fs::remove(scratch.path() / "spectra" / "Demo_500_X_500_Y_NRA.txt");
    const ProgramRun run = runExample(project);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.printed("\n  Demo_500_X_500_Y  NRA: MISSING  RBS: found\n")) << run.output;
    EXPECT_TRUE(run.printed("\n  [Warning] NRA.Demo_500_X_500_Y: the spectrum spectra/Demo_500_X_500_Y_NRA.txt is "
                            "missing: this sample cannot be fitted\n"))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\nDemo_0_X_0_Y +Finished "))) << run.output;
    EXPECT_TRUE(std::regex_search(run.standardOutput,
                                  std::regex("\nDemo_500_X_500_Y +Error +inf +0\n    Failed to open spectrum file: "
                                             "spectra/Demo_500_X_500_Y_NRA.txt\n")))
        << run.output;
    EXPECT_TRUE(run.printed("\n1 of 2 sample(s) fitted in ")) << run.output;
}

// A report that does not reach standard output (a full disk, a closed
// stream) fails the run, and standard error says why.
TEST(DorvaneExample, AReportItCannotWriteFailsTheRun) {
    dorvane::testing::expectAnUnwritableReportFailsTheRun(DORVANE_EXAMPLE_PROGRAM, [](const fs::path& scratch) {
        return shortDemo(scratch, {"Demo_0_X_0_Y"}).string();
    });
}

// State files asked for go into the result folder, which is created when it
// is not there yet; the last line counts them. A simulator that writes none
// (the dummy one) leaves them all unwritten, which fails the run.
TEST(DorvaneExample, CountsTheStateFilesItWrites) {
    {
        SCOPED_TRACE("the SIMNRA map, two methods, one point");
        ScratchFolder scratch;
        dorvane::testing::copyBundledExample(dorvane::testing::kSimnraMapExample, scratch.path());
        const fs::path project = scratch.path() / "simnra_map.toml";
        keepSamples(project, {"Map_0_X_0_Y"});
        replaceInFile(project, "Export_states = false", "Export_states = true");
        const ProgramRun run = runExample(project);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_regular_file(scratch.path() / "results" / "Map_0_X_0_Y_RBS135.txt.xnra")) << run.output;
        EXPECT_TRUE(fs::is_regular_file(scratch.path() / "results" / "Map_0_X_0_Y_RBS165.txt.xnra")) << run.output;
        EXPECT_EQ(run.lastLine(), "State files written to results: 2.") << run.output;
    }
    {
        SCOPED_TRACE("the demo, on the dummy simulator");
        ScratchFolder scratch;
        const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y", "Demo_500_X_500_Y"});
        replaceInFile(project, "Export_states = false", "Export_states = true");
        const ProgramRun run = runExample(project);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(fs::is_directory(scratch.path() / "results")) << run.output;
        EXPECT_TRUE(run.printed("\n[IBASolver] Exporting simulated spectra for sample 'Demo_0_X_0_Y' to results\n"))
            << run.output;
        EXPECT_TRUE(run.printed("\n2 sample(s) fitted in ")) << run.output;
        EXPECT_TRUE(run.printed("Could not write the state file of sample 'Demo_0_X_0_Y' to "
                                "results/Demo_0_X_0_Y_RBS.txt.xnra (method RBS): the Dummy simulator writes no "
                                "state files"))
            << run.output;
        EXPECT_EQ(run.lastLine(), "State files not written: 4 of 4 (the reasons are above).") << run.output;
    }
}

// A result folder that cannot be made stops the program before a fit whose
// state files would have nowhere to go.
TEST(DorvaneExample, AResultFolderItCannotCreateIsAFinding) {
    ScratchFolder scratch;
    const fs::path project = demoWith(scratch.path(), "Export_states", "Export_states = true");
    writeFile(scratch.path() / "results", "not a folder");
    expectFindingsAndExitOne(runExample(project),
                             "[Error] Analysis.Result_dir: Cannot create the result folder results: a file of that "
                             "name is in the way; the state files Export_states asks for are written there.");
}

// A data line that names its channel but no count the program can read, or
// a channel given twice, fails its point naming the file and the line: the
// fit never takes a hole in the spectrum for a measured zero.
TEST(DorvaneExample, ASpectrumItCannotFitRightFailsThePointNamingTheFile) {
    using Edit = std::function<void(const fs::path&)>;
    const auto lineAt106 = [](const std::string& lines) -> Edit {  // in place of "100 878"
        return [lines](const fs::path& file) { replaceLine(file, "100 878", lines); };
    };
    const struct {
        Edit edit;
        const char* error;
    } cases[] = {
        {lineAt106("100 abc"), "Invalid counts in spectrum file: spectra/Demo_0_X_0_Y_RBS.txt line 106"},
        {lineAt106("100"), "Invalid counts in spectrum file: spectra/Demo_0_X_0_Y_RBS.txt line 106"},
        {lineAt106("100 1e999"), "Invalid counts in spectrum file: spectra/Demo_0_X_0_Y_RBS.txt line 106"},
        {lineAt106("100 nan"), "Invalid counts in spectrum file: spectra/Demo_0_X_0_Y_RBS.txt line 106"},
        {lineAt106("100 878\n100 5"),
         "Channel 100 given twice in spectrum file: spectra/Demo_0_X_0_Y_RBS.txt line 107, first given on line 106"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ScratchFolder scratch;
        const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y"});
        c.edit(scratch.path() / "spectra" / "Demo_0_X_0_Y_RBS.txt");
        const ProgramRun run = runExample(project);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(run.printed("Demo_0_X_0_Y          Error")) << run.output;
        EXPECT_TRUE(run.printed(c.error)) << run.output;
        EXPECT_FALSE(run.printed("Finished")) << run.output;
    }
}

// A region of interest past the channels a spectrum measured, as the
// settings dialog gives a new method (250 to 2200) and as a file cut short
// meets it, is scored on the channels measured. The run says so once per
// method and measured length, naming a file: the cut file stands out.
TEST(DorvaneExample, ARegionOfInterestPastTheMeasuredChannelsIsScoredAndToldOncePerLength) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y",
                                                        "Demo_500_X_500_Y"});
    replaceLine(project, "ROIs = [[20, 380, 1.0]]", "ROIs = [[250, 2200, 1.0]]");
    const fs::path cut = scratch.path() / "spectra" / "Demo_500_X_0_Y_RBS.txt";
    const std::string content = readFile(cut);
    writeFile(cut, content.substr(0, content.find("\n300 ") + 1));

    const ProgramRun run = runExample(project);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("\n4 sample(s) fitted in ")) << run.output;
    const auto count = [&run](const std::string& part) {
        std::size_t found = 0;
        for (auto at = run.output.find(part); at != std::string::npos; at = run.output.find(part, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("[IBAChi2::setSample] ROI 250 to 2200 of method RBS extends past the measured channels (0 to "
                    "399) of spectrum file: spectra/Demo_"),
              1u)
        << run.output;
    EXPECT_EQ(count("[IBAChi2::setSample] ROI 250 to 2200 of method RBS extends past the measured channels (0 to "
                    "299) of spectrum file: spectra/Demo_500_X_0_Y_RBS.txt; its channels 250 to 299 are scored, here "
                    "and in every spectrum of method RBS with 300 channels.\n"),
              1u)
        << run.output;
    EXPECT_EQ(count("extends past the measured channels"), 2u) << run.output;
}

// The dummy simulator's spectra hardly depend on the layers, so the layer
// values it fits are noise: the program says so beneath them. A project of
// the "SIMNRA" simulator fits results and gets no such note.
TEST(DorvaneExample, ValuesFittedWithTheDummySimulatorAreSaidToBeNoResults) {
    const std::string note =
        "\nNote: Methods NRA, RBS simulate with the \"Dummy\" simulator, whose spectra are noise around a curve that "
        "the layers hardly change: the fit does not determine the layer values above, which differ from run to run. "
        "They show that the program runs, not what a sample holds;";
    {
        ScratchFolder scratch;
        const ProgramRun run = runExample(shortDemo(scratch.path(), {"Demo_0_X_0_Y"}));
        EXPECT_EQ(run.status, 0) << run.output;
        const std::size_t values = run.output.find("\n    Thickness_1 ");
        const std::size_t said = run.output.find(note);
        ASSERT_NE(values, std::string::npos) << run.output;
        ASSERT_NE(said, std::string::npos) << run.output;
        EXPECT_LT(values, said) << run.output;
        EXPECT_LT(said, run.output.find("\n1 sample(s) fitted in ")) << run.output;
    }
    ScratchFolder scratch;
    const fs::path folder =
        dorvane::testing::copyBundledExample(dorvane::testing::kSimnraMapExample, scratch.path() / "simnra");
    keepSamples(folder / "simnra_map.toml", {"Map_0_X_0_Y"});
    const ProgramRun run = runExample(folder / "simnra_map.toml");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("\n1 sample(s) fitted in ")) << run.output;
    EXPECT_FALSE(run.printed("Note:")) << run.output;
}

// A beam spread of a "SIMNRA" method that may reach past what the engine
// simulates at the beam energy is refused by name before any fit, in any
// project the program is given.
TEST(DorvaneExample, ABeamSpreadPastWhatTheEngineSimulatesIsAFinding) {
    ScratchFolder scratch;
    const fs::path folder =
        dorvane::testing::copyBundledExample(dorvane::testing::kSimnraMapExample, scratch.path() / "simnra");
    replaceLine(folder / "simnra_map.toml", "    [\"RBS135_beamSpread\"",
                "    [\"RBS135_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"],");
    expectFindingsAndExitOne(runExample(folder / "simnra_map.toml"),
                             "[Error] Analysis.Parameters: Method RBS135: the beam spread RBS135_beamSpread may "
                             "reach 700 keV (its upper bound), wider than the \"SIMNRA\" simulator simulates at the "
                             "beam energy RBS135_beamEnergy may take, 2000 keV (its value): at most 588.75 keV there.");
}

// A section of its own after the data of each spectrum ("[Calibration]"
// and its numbers) is another part of the file, no line that cuts the data:
// the point is fitted.
TEST(DorvaneExample, ASectionAfterTheDataLeavesThePointToFit) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y"});
    for (const char* method : {"RBS", "NRA"}) {
        const fs::path file = scratch.path() / "spectra" / (std::string("Demo_0_X_0_Y_") + method + ".txt");
        writeFile(file, readFile(file) + "[Calibration]\n12.3 1.95\n");
    }
    const ProgramRun run = runExample(project);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\nDemo_0_X_0_Y +Finished "))) << run.output;
}

namespace {

// The user's own copy of the demo's definition, found before the one the
// program ships, with its separator written as `separator`.
fs::path demoDefinitionWithSeparator(const fs::path& scratch, const fs::path& project, const std::string& separator) {
    const fs::path formats = scratch / "user" / "Dorvane" / "formats";
    fs::create_directories(formats);
    const fs::path definition = formats / "demo-two-column.toml";
    writeFile(definition, readFile(project.parent_path() / "parsers" / "demo-two-column.toml"));
    replaceLine(definition, "separator", "separator = \"" + separator + "\"");
    return definition;
}

}  // namespace

// A parser definition value that its key does not take is refused before
// any fit, naming the definition file, the key and the values it takes: read
// as white space, a separator that names nothing known would fail every
// point far from its cause.
TEST(DorvaneExample, AParserDefinitionValueOutsideItsSetIsAFinding) {
    for (const char* separator : {"csv", "|"}) {
        SCOPED_TRACE(separator);
        ScratchFolder scratch;
        const fs::path project = shortDemo(scratch.path() / "project", {"Demo_0_X_0_Y"});
        const fs::path definition = demoDefinitionWithSeparator(scratch.path(), project, separator);
        const dorvane::testing::ScopedEnvironment appData("APPDATA", (scratch.path() / "user").string());
        expectFindingsAndExitOne(runExample(project),
                                 "[Error] RBS.File_type: Parser definition " + definition.string() +
                                     ": data.separator is \"" + separator +
                                     "\"; it takes \"whitespace\", \"space\", \"spaces\" or spaces (white space), "
                                     "\"tab\" or a tab, \"comma\" or \",\", \"semicolon\" or \";\".");
    }
}

// A separator that names white space, in a word or written as spaces, is
// white space: the demo fits with it as with "whitespace".
TEST(DorvaneExample, AParserDefinitionSeparatorThatNamesWhiteSpaceIsWhiteSpace) {
    for (const char* separator : {"space", "Spaces", " "}) {
        SCOPED_TRACE(separator);
        ScratchFolder scratch;
        const fs::path project = shortDemo(scratch.path() / "project", {"Demo_0_X_0_Y"});
        demoDefinitionWithSeparator(scratch.path(), project, separator);
        const dorvane::testing::ScopedEnvironment appData("APPDATA", (scratch.path() / "user").string());
        const ProgramRun run = runExample(project);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.printed("\n1 sample(s) fitted in ")) << run.output;
    }
}

// A layer thickness the fit could take below 0 is refused by name before any fit.
TEST(DorvaneExample, ANegativeLayerThicknessIsAFinding) {
    ScratchFolder scratch;
    const ProgramRun run = runExample(demoWith(scratch.path(), "    [\"Thickness_1\"",
                                               "    [\"Thickness_1\", -100.0, -1000.0, -10.0, \"FREE\"],"));
    expectFindingsAndExitOne(run, "[Error] Analysis.Parameters: Parameter Thickness_1 is a layer thickness: its value "
                                  "and bounds must not be negative.");
}

// A layer thickness is held to what the fit may reach, and to nothing more:
// a fixed thickness whose lower bound lies below 0 is fitted (a fixed value
// never reaches its bounds); an infinite one, given or reached through a
// link's ratio, is refused by name before any fit (it simulated alike for
// every candidate, and every point was reported Finished at its start).
TEST(DorvaneExample, ALayerThicknessIsHeldToWhatTheFitMayReach) {
    const std::string tio2 = "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],";
    const struct {
        const char* line;  // the start of the line replaced
        std::string replacement;
        std::string finding;  // empty when the project is fitted
    } cases[] = {
        {"    [\"Thickness_2\"", "    [\"Thickness_2\", 5000.0, -1.0, 10000.0, \"FIXED\"],", ""},
        {"    [\"Thickness_2\"", "    [\"Thickness_2\", inf, 500.0, inf, \"FIXED\"],",
         "[Error] Analysis.Parameters: Parameter Thickness_2 is a layer thickness: its value must be a finite number."},
        {"    [\"TiO2\"", tio2 + "\n    [\"Substrate\", [\"Thickness_2\"], [inf], 5000.0, \"FIXED\", 500.0, 10000.0],",
         "[Error] Analysis.Parameter_constraints: Constraint Substrate: the layer thickness Thickness_2 (the link's "
         "value times its ratio) must be finite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        ScratchFolder scratch;
        const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y"});
        replaceLine(project, c.line, c.replacement);
        const ProgramRun run = runExample(project);
        if (!c.finding.empty()) {
            expectFindingsAndExitOne(run, c.finding);
            continue;
        }
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\nDemo_0_X_0_Y +Finished "))) << run.output;
    }
}

// Links that hold links are refused by the links' names before any fit, a
// cycle named as one.
TEST(DorvaneExample, LinksHoldingEachOtherAreAFinding) {
    ScratchFolder scratch;
    const ProgramRun run = runExample(demoWith(
        scratch.path(), "    [\"TiO2\"",
        "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],\n"
        "    [\"A\", [\"B\"], [1.0], 0.5, \"FIXED\", 0.0, 1.0],\n    [\"B\", [\"A\"], [1.0], 0.5, \"FIXED\", 0.0, 1.0],"));
    expectFindingsAndExitOne(run, "[Error] Analysis.Parameter_constraints: Constraint A: 'B' is a link, not a "
                                  "parameter; a link holds parameters only, and A to B to A is a cycle.");
    EXPECT_TRUE(run.printed("[Error] Analysis.Parameter_constraints: Constraint B: 'A' is a link, not a parameter; a "
                            "link holds parameters only, and B to A to B is a cycle."))
        << run.output;
}

// Bounds of -1e308 and 1e308 say "unbounded" as infinite bounds do, and are
// fitted as those are: the parameter moves from its start value (it stayed
// at 1e11 in every point, which was reported Finished).
TEST(DorvaneExample, BoundsOfTheLargestNumbersAreFittedAsInfiniteOnes) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y"});
    replaceLine(project, "    [\"RBS_particlesSr\"", "    [\"RBS_particlesSr\", 1.0e11, -1e308, 1e308, \"FREE\"],");
    const ProgramRun run = runExample(project);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex("\nDemo_0_X_0_Y +Finished "))) << run.output;
    EXPECT_TRUE(run.printed("\n    RBS_particlesSr ")) << run.output;
    EXPECT_FALSE(std::regex_search(run.standardOutput, std::regex("\n    RBS_particlesSr +1e\\+11\n"))) << run.output;
}

// Settings under which no point could be fitted, each point failing only
// after its whole budget, are refused by name before any fit: regions of
// interest that score nothing, weights that leave nothing to minimise, layer
// species the element tables do not hold, a layer without species, a
// pipeline that scores nothing, a setting the optimiser refuses, a link
// whose ratio makes a concentration negative. A method of weight 0 beside a
// weighted one, or a region of weight 0 beside a weighted one, is sound.
TEST(DorvaneExample, SettingsNoPointCouldBeFittedUnderAreFindings) {
    const std::string roisOfNoScore =
        "[Error] RBS.ROIs: No region of interest can be scored: at least one needs a weight above 0 and a channel to "
        "cover (low from 0 up, high at least one channel above it).";
    const struct {
        const char* title;
        std::vector<std::pair<std::string, std::string>> lines;  // line start, replacement
        std::string finding;                                    // empty: the project is sound
    } cases[] = {
        {"no regions", {{"ROIs = [[20, 380, 1.0]]", "ROIs = []"}}, roisOfNoScore},
        {"a region of weight 0", {{"ROIs = [[20, 380, 1.0]]", "ROIs = [[20, 380, 0.0]]"}}, roisOfNoScore},
        {"a region without channels", {{"ROIs = [[20, 380, 1.0]]", "ROIs = [[20, 20.5, 1.0]]"}}, roisOfNoScore},
        {"a region below channel 0 beside a good one",
         {{"ROIs = [[20, 380, 1.0]]", "ROIs = [[-10, 100, 1.0], [100, 380, 1.0]]"}},
         "[Error] RBS.ROIs: ROI 1 must not start below channel 0."},
        {"every method of weight 0",
         {{"Chi2Weight = 1.0", "Chi2Weight = 0"}, {"Chi2Weight = 0.5", "Chi2Weight = 0.0"}},
         "[Error] IBA.Chi2Weight: Every measurement method has Chi2Weight 0, so the fit has nothing to minimise; give "
         "at least one method a weight above 0."},
        {"an unknown element", {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,Xq:0.6\", \"Si:1\"]"}},
         "[Error] Layers.ElementsPerLayer: Layer 1: unknown element symbol 'Xq'."},
        {"an isotope without a mass", {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"Si-99:1\"]"}},
         "[Error] Layers.ElementsPerLayer: Layer 2: the element tables hold no mass for the isotope 'Si-99'."},
        {"an isotope without a mass before a film of its element",
         {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6,C-60:0.1\", \"Si:1\"]"}},
         "[Error] Layers.ElementsPerLayer: Layer 1: the element tables hold no mass for the isotope 'C-60'."},
        {"a count after a symbol whose isotope the tables do not hold",
         {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6,C60:0.1\", \"Si:0.9,Ag100:0.1\"]"},
          {"    [\"Cons_1_Ti\"", "    [\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FIXED\"],\n    [\"Cons_1_C60\", 0.1, 0.0, 1.0, "
                              "\"FIXED\"],\n    [\"Cons_2_Ag100\", 0.1, 0.0, 1.0, \"FIXED\"],"}},
         ""},
        {"a number after H that reads as a count and as a mass number",
         {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O2:0.5,N2:0.1,H2:0.1\", \"Si:1\"]"}},
         "[Error] Layers.ElementsPerLayer: Layer 1: 'H2' may mean hydrogen or deuterium: write H for hydrogen, or D, "
         "2H or H-2 for deuterium."},
        {"mass numbers after the symbols",
         {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6,C13:0.05,Li6:0.05\", \"Si:1\"]"},
          {"    [\"Cons_1_Ti\"", "    [\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FIXED\"],\n    [\"Cons_1_C13\", 0.05, 0.0, 1.0, "
                              "\"FIXED\"],\n    [\"Cons_1_Li6\", 0.05, 0.0, 1.0, \"FIXED\"],"}},
         ""},
        {"a count below the atomic number",
         {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6,N2:0.1\", \"Si:1\"]"},
          {"    [\"Cons_1_Ti\"", "    [\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FIXED\"],\n    [\"Cons_1_N2\", 0.1, 0.0, 1.0, "
                              "\"FIXED\"],"}},
         ""},
        {"a layer without species", {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \" \"]"}},
         "[Error] Layers.ElementsPerLayer: Entry 2, \" \", cannot be used: Layer 2 has no species; a layer's entry is a "
         "species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1. Layer 2 takes the default, "
         "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"."},
        {"an unknown bound strategy", {{"population_size = 20", "population_size = 20\nbound_strategy = \"clamp\""}},
         "[Error] Optimizer.Methods.ARRDE: unknown bound_strategy 'clamp'; use one of reflect-random, random, "
         "periodic, clip, reflect, none."},
        {"a link whose ratio makes a concentration negative",
         {{"    [\"TiO2\"", "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, -2.0], 0.3, \"FREE\", 0.1, 0.45],"}},
         "[Error] Analysis.Parameter_constraints: Constraint TiO2: the concentration Cons_1_O (the link's value "
         "times its ratio) must not be negative."},
        {"a pipeline of no evaluations", {{"MaxEvals", "MaxEvals = [0, 0]"}},
         "[Error] Fit.MaxEvals: Every stage of the pipeline may score 0 candidates; give at least one stage a "
         "MaxEvals above 0."},
        {"one method of weight 0", {{"Chi2Weight = 0.5", "Chi2Weight = 0.0"}}, ""},
        {"one region of weight 0", {{"ROIs = [[50, 300, 1.0], [300, 390, 0.5]]", "ROIs = [[50, 300, 1.0], [300, 390, 0]]"}},
         ""},
        {"one stage of no evaluations", {{"MaxEvals", "MaxEvals = [0, 200]"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder scratch;
        // The sound projects stop once checked: they have nothing to fit.
        const fs::path project = demoWith(scratch.path(), "Sample_list", "Sample_list = []");
        for (const auto& [line, replacement] : c.lines) replaceLine(project, line, replacement);
        const ProgramRun run = runExample(project);
        if (c.finding.empty()) {
            expectFindingsAndExitOne(run, "Nothing to fit: Analysis.Sample_list is missing or empty.");
            EXPECT_FALSE(run.printed("[Error]")) << run.output;
        } else {
            expectFindingsAndExitOne(run, c.finding);
        }
    }
}

// A layer formula whose count no number holds, as large or as small as a
// double cannot be, is a finding by its layer and entry before any fit; the
// program does not stop on it without a word.
TEST(DorvaneExample, ALayerCountNoNumberHoldsIsAFindingBeforeAnyFit) {
    const std::string nines(400, '9');
    const std::string tiny = "0." + std::string(330, '0') + "1";
    const struct {
        std::string layers;
        std::string finding;
    } cases[] = {
        {"ElementsPerLayer = [\"Ti:0.3,O" + nines + ":0.6\", \"Si:1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 1: 'O" + nines + "' has the count " + nines +
             ", which is too large to be read as a number."},
        {"ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"SiO" + tiny + ":1\"]",
         "[Error] Layers.ElementsPerLayer: Layer 2: 'SiO" + tiny + "' has the count " + tiny +
             ", which is too small to be read as a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers.substr(0, 40));
        ScratchFolder scratch;
        const ProgramRun run = runExample(demoWith(scratch.path(), "ElementsPerLayer", c.layers));
        expectFindingsAndExitOne(run, c.finding);
    }
}

// An entry of a list that the project file gives wrong costs only that
// entry: the other layers keep their compositions, the other stages their
// limits, and the program lists them with the finding that names the entry.
TEST(DorvaneExample, AnEntryItCannotReadCostsOnlyItself) {
    const struct {
        const char* line;
        std::string replacement;
        std::string listed;
        std::string finding;
    } cases[] = {
        {"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"GaN\"]",
         "\nLayers: 2\n  1: Ti:0.3,O:0.6, 1000 x 1e15 at/cm2, profile Constant\n"
         "  2: Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2, 5000 x 1e15 at/cm2, profile Constant\n",
         "[Error] Layers.ElementsPerLayer: Entry 2, \"GaN\", cannot be used: Layer 2: 'GaN' has no amount; a layer's "
         "entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1. Layer 2 takes the default, "
         "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"."},
        {"MaxEvals", "MaxEvals = [-1, 200]", "\nFit pipeline: ARRDE (4000 evaluations) L-BFGS-B (200 evaluations)\n",
         "[Error] Fit.MaxEvals: Entry 1, -1, cannot be used: List element out of range. Stage 1 takes the default, "
         "4000."},
        {"Pipeline", "Pipeline = [\"ARRDE\", \"LBFGSB\"]", "\nFit pipeline: ARRDE (600 evaluations)\n",
         "[Error] Fit.Pipeline: Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its MaxEvals, 200, is "
         "left out with it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        ScratchFolder scratch;
        const ProgramRun run = runExample(demoWith(scratch.path(), c.line, c.replacement));
        expectFindingsAndExitOne(run, c.finding);
        EXPECT_TRUE(run.printed(c.listed)) << run.output;
        EXPECT_FALSE(run.printed("must have the same length")) << run.output;
    }
}

// A warning stops no fit, and is printed once: a sample count the list
// does not have is said, and the samples are fitted.
TEST(DorvaneExample, AWarningIsSaidOnceAndStopsNothing) {
    ScratchFolder scratch;
    const fs::path project = shortDemo(scratch.path(), {"Demo_0_X_0_Y", "Demo_500_X_0_Y"});
    replaceLine(project, "Number_of_samples", "Number_of_samples = 5");
    const ProgramRun run = runExample(project);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("2 sample(s) fitted in ")) << run.output;
    const std::string warning = "[Warning] Analysis.Sample_list: Sample_list size does not match Number_of_samples.";
    std::size_t said = 0;
    for (std::size_t at = run.output.find(warning); at != std::string::npos; at = run.output.find(warning, at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << run.output;
}

// A project that names no optimiser is fitted with the solver's own choice,
// and the program says which. (The sample list is empty so that the program
// stops once it has said what it would run.)
TEST(DorvaneExample, AnEmptyPipelineIsPrintedAsWhatRuns) {
    ScratchFolder scratch;
    const fs::path project = demoWith(scratch.path(), "Pipeline", "Pipeline = []");
    replaceLine(project, "MaxEvals", "MaxEvals = []");
    replaceLine(project, "Sample_list", "Sample_list = []");
    const ProgramRun run = runExample(project);
    expectFindingsAndExitOne(run, "Nothing to fit");
    EXPECT_TRUE(run.printed("\nFit pipeline: ARRDE (10000 evaluations, the default for an empty pipeline)\n"))
        << run.output;
}
