// Each batch program on its bundled example as shipped, in a scratch copy.
// These runs take the solver's parallel workers and the simulators' threads
// from start to end, so the sanitizer builds run them as well.
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExample.h"
#include "tests/examples/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dorvane::testing::copyBundledExample;
using dorvane::testing::kDemoExample;
using dorvane::testing::keepSamples;
using dorvane::testing::kSimnraMapExample;
using dorvane::testing::ProgramRun;
using dorvane::testing::ScratchFolder;

// Every sample of the demo project fitted, exit 0.
TEST(DorvaneExample, TheShippedDemoFits) {
    ScratchFolder scratch;
    copyBundledExample(kDemoExample, scratch.path() / "demo");
    const fs::path project = scratch.path() / "demo" / "demo.toml";
    const ProgramRun run = ProgramRun::of(DORVANE_EXAMPLE_PROGRAM, project.string(), scratch.path() / "output.txt");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* sample : {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y", "Demo_500_X_500_Y"}) {
        EXPECT_TRUE(std::regex_search(run.standardOutput, std::regex(std::string("\n") + sample + " +Finished ")))
            << sample << "\n" << run.output;
    }
    EXPECT_TRUE(run.printed("\n4 sample(s) fitted in ")) << run.output;
}

// The map's diagonal, six points from the thinnest gold to the thickest:
// more points than solver workers, each within 2 % of its truth, exit 0.
// Under ThreadSanitizer the whole map takes well over a minute of processor
// time; six of its points take a sixth of that and run every part of the
// program.
TEST(SimnraFitMap, TheShippedMapsDiagonalFitsItsTruth) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "simnra";
    copyBundledExample(kSimnraMapExample, folder);
    keepSamples(folder / "simnra_map.toml", {"Map_0_X_0_Y", "Map_1000_X_1000_Y", "Map_2000_X_2000_Y",
                                             "Map_3000_X_3000_Y", "Map_4000_X_4000_Y", "Map_5000_X_5000_Y"});
    const ProgramRun run = ProgramRun::of(DORVANE_FIT_MAP_PROGRAM, folder.string(), scratch.path() / "output.txt");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.printed("Gold thickness (Thickness_1) in 1e15 at/cm2; 6 points fitted in ")) << run.output;
}
