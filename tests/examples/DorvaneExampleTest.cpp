// The batch program on the demo project with one setting changed: a project
// it cannot work with ends in findings and exit status 1, never in an abort.
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using dorvane::testing::ScratchFolder;

namespace {

const fs::path kDemoFolder = fs::path(DORVANE_SOURCE_DIR) / "examples" / "demo";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo project copied into `folder`, with the line that starts with
// `line` replaced by `replacement`.
fs::path demoWith(const fs::path& folder, const std::string& line, const std::string& replacement) {
    fs::copy(kDemoFolder / "dummy_reference.txt", folder / "dummy_reference.txt");
    fs::copy(kDemoFolder / "spectra", folder / "spectra");
    std::istringstream original(readFile(kDemoFolder / "demo.toml"));
    std::ofstream project(folder / "demo.toml");
    bool replaced = false;
    for (std::string text; std::getline(original, text);) {
        if (!replaced && text.rfind(line, 0) == 0) {
            text = replacement;
            replaced = true;
        }
        project << text << "\n";
    }
    EXPECT_TRUE(replaced) << line;
    return folder / "demo.toml";
}

struct ProgramRun {
    bool exited = false;
    int status = -1;  // the exit status, or the signal that ended the program
    std::string output;  // standard output and error
};

ProgramRun runExample(const fs::path& project) {
    const fs::path output = project.parent_path() / "output.txt";
    const std::string command = quoted(DORVANE_EXAMPLE_PROGRAM) + " " + quoted(project.string()) + " >" +
                                quoted(output.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exited = status != -1 && WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    run.output = readFile(output);
    return run;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void expectFindingsAndExitOne(const ProgramRun& run, const std::string& finding) {
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(contains(run.output, "terminate called")) << run.output;
    EXPECT_TRUE(contains(run.output, finding)) << run.output;
    // Found before any fit starts.
    EXPECT_FALSE(contains(run.output, "Fitting ")) << run.output;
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
        EXPECT_TRUE(contains(run.output, "cannot be examined: File name too long")) << run.output;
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

TEST(DorvaneExample, APopulationThatCannotBeHeldIsAFinding) {
    ScratchFolder scratch;
    const ProgramRun run = runExample(demoWith(scratch.path(), "population_size", "population_size = 100000000"));
    expectFindingsAndExitOne(run, "[Error] Optimizer.ARRDE: Methods.ARRDE.population_size: 100000000 is above "
                                  "100000, the largest population a fit holds in memory.");
}
