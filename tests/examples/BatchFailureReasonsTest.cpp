// Each batch program on a copy of its bundled example that asks for no
// verbose output (the map as shipped, the demo with Verbose set to false),
// one of its two points with a spectrum line it cannot read: the program
// still says why that point failed, under the point's name, with the file.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExample.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dorvane::testing::BundledExample;
using dorvane::testing::copyBundledExample;
using dorvane::testing::kDemoExample;
using dorvane::testing::keepSamples;
using dorvane::testing::kSimnraMapExample;
using dorvane::testing::ProgramRun;
using dorvane::testing::readFile;
using dorvane::testing::replaceInFile;
using dorvane::testing::ScratchFolder;
using dorvane::testing::writeFile;

namespace {

const std::string kReason = "[BatchIBASolver] solver error for sample ";

// The count of channel 300 replaced by a word.
void spoilChannel300(const fs::path& spectrum) {
    std::string text = readFile(spectrum);
    const std::size_t line = text.find("\n300 ");
    ASSERT_NE(line, std::string::npos) << spectrum;
    const std::size_t end = text.find('\n', line + 1);
    writeFile(spectrum, text.replace(line + 1, end - line - 1, "300 abc"));
}

// The lines of the output that give a reason for `sample`.
std::vector<std::string> reasonsFor(const ProgramRun& run, const std::string& sample) {
    std::vector<std::string> reasons;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kReason + sample + ": ", 0) == 0) reasons.push_back(line);
    }
    return reasons;
}

}  // namespace

TEST(BatchFailureReasons, APointThatFailsIsToldWithItsReasonWithoutVerboseOutput) {
    const struct {
        const char* program;
        const BundledExample& example;
        const char* project;
        std::vector<std::string> samples;
        const char* spectrumSuffix;  // of the second point's spoiled spectrum
        bool takesFolder;            // the program's argument: the example's folder, or its project
    } cases[] = {
        {DORVANE_EXAMPLE_PROGRAM, kDemoExample, "demo.toml", {"Demo_0_X_0_Y", "Demo_500_X_500_Y"}, "_RBS.txt", false},
        {DORVANE_FIT_MAP_PROGRAM, kSimnraMapExample, "simnra_map.toml", {"Map_0_X_0_Y", "Map_5000_X_5000_Y"},
         "_RBS135.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example.name);
        ScratchFolder scratch;
        const fs::path folder = copyBundledExample(c.example, scratch.path() / c.example.name);
        const fs::path project = folder / c.project;
        keepSamples(project, c.samples);
        if (readFile(project).find("Verbose = true") != std::string::npos) {
            replaceInFile(project, "Verbose = true", "Verbose = false");
        }
        ASSERT_NE(readFile(project).find("Verbose = false"), std::string::npos);
        const std::string spoiled = c.samples[1] + c.spectrumSuffix;
        spoilChannel300(folder / "spectra" / spoiled);
        const ProgramRun run =
            ProgramRun::of(c.program, (c.takesFolder ? folder : project).string(), scratch.path() / "output.txt");
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        const std::vector<std::string> reasons = reasonsFor(run, c.samples[1]);
        EXPECT_EQ(reasons.size(), 1u) << run.output;
        for (const std::string& reason : reasons) {
            EXPECT_NE(reason.find("spectra/" + spoiled), std::string::npos) << reason;
        }
        EXPECT_TRUE(reasonsFor(run, c.samples[0]).empty()) << run.output;
    }
}
