// The batch program fits a map whose every spectrum is unreadable on several
// workers at once: each worker's report of a failed point reaches the
// terminal as one whole line, the reason under its own point's name.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using dorvane::testing::ProgramRun;
using dorvane::testing::readFile;
using dorvane::testing::ScratchFolder;

namespace {

// 64 points on 8 parallel solvers, so several failures can be reported at the same time.
constexpr int kPoints = 64;

std::string pointName(int point) {
    // Point 3 is named Pt_30_X_0_Y; that name prefixes both of its spectrum files.
    return "Pt_" + std::to_string(point * 10) + "_X_0_Y";
}

// The demo project on a line of kPoints points fitted by 8 solvers at once,
// every spectrum of which holds no counts.
fs::path unreadableMap(const fs::path& folder) {
    const fs::path demo = fs::path(DORVANE_SOURCE_DIR) / "examples" / "demo";
    fs::copy(demo / "dummy_reference.txt", folder / "dummy_reference.txt");
    fs::create_directories(folder / "spectra");
    std::string list;
    for (int point = 0; point < kPoints; ++point) {
        for (const char* method : {"RBS", "NRA"}) {
            // The RBS and NRA spectra of every point hold only a line with no counts, so every
            // point fails.
            std::ofstream(folder / "spectra" / (pointName(point) + "_" + method + ".txt")) << "no counts here\n";
        }
        // Builds the quoted, comma-separated names, such as "Pt_0_X_0_Y", "Pt_10_X_0_Y".
        list += (point > 0 ? ", \"" : "\"") + pointName(point) + "\"";
    }
    const struct {
        const char* start;
        std::string replacement;
    } changes[] = {
        {"Nparallels", "Nparallels = 8"},
        {"Nthreads", "Nthreads = 1"},
        {"Number_of_samples", "Number_of_samples = " + std::to_string(kPoints)},
        {"Sample_list", "Sample_list = [" + list + "]"},
    };
    std::istringstream original(readFile(demo / "demo.toml"));
    std::ofstream project(folder / "demo.toml");
    for (std::string text; std::getline(original, text);) {
        for (const auto& change : changes) {
            // Any line that starts with a key is replaced whole; the other lines of demo.toml are
            // copied as they are.
            if (text.rfind(change.start, 0) == 0) text = change.replacement;
        }
        project << text << "\n";
    }
    return folder / "demo.toml";
}

}  // namespace

TEST(BatchOutputLines, ReportsOfWorkersFailingAtOnceStayWholeLines) {
    ScratchFolder scratch;
    const fs::path project = unreadableMap(scratch.path());
    const ProgramRun run = ProgramRun::of(DORVANE_EXAMPLE_PROGRAM, project.string(), scratch.path() / "output.txt");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;

    const std::string report = "[BatchIBASolver] solver error for sample ";
    std::set<std::string> reported;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        for (const char* tag : {"[BatchIBASolver]", "[IBASolver]"}) {
            const std::size_t first = line.find(tag);
            if (first == std::string::npos) continue;
            EXPECT_EQ(first, 0u) << line;
            // A tag anywhere but at column 0, or twice on one line, means two workers' output ran
            // together.
            EXPECT_EQ(line.find(tag, first + 1), std::string::npos) << line;
        }
        if (line.rfind(report, 0) != 0) continue;
        // The point's name ends at the first ": " after the prefix.
        const std::size_t nameEnd = line.find(": ", report.size());
        ASSERT_NE(nameEnd, std::string::npos) << line;
        const std::string point = line.substr(report.size(), nameEnd - report.size());
        // The reason must name this point's own spectrum, so one worker's reason never appears
        // under another point's name.
        EXPECT_NE(line.find("spectra/" + point + "_"), std::string::npos) << line;
        reported.insert(point);
    }
    // The set collapses repeats, so this asks that each of the 64 points is reported at least
    // once.
    EXPECT_EQ(reported.size(), static_cast<std::size_t>(kPoints)) << run.output;
}
