#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/ResultRepository.h"
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExampleCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dorvane::testing {
namespace {

std::map<std::string, double> trueGoldThickness(const std::filesystem::path& example) {
    std::map<std::string, double> truth;
    std::ifstream in(example / "truth.csv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        truth[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return truth;
}

// The example map end to end: SIMNRA methods over the engine, spectra read
// through the example's format, the project's pipeline on the batch solver.
// The gold thickness is the only free parameter.
TEST(SimnraExampleFitTest, FittedGoldThicknessIsWithinTwoPercentOfTheTruth) {
    // The project's relative paths (spectra, references, format folder) are
    // meant from its folder, a copy of what the example ships.
    const BundledExampleCopy example(kSimnraMapExample);
    ScopedCurrentFolder inExample(example.path());
    InputConfig config;
    const ValidationReport loaded = config.loadConfig("simnra_map.toml");
    ASSERT_FALSE(loaded.hasErrors());
    const std::vector<std::string> samples = {"Map_0_X_0_Y", "Map_3000_X_1000_Y", "Map_5000_X_5000_Y"};
    ASSERT_FALSE(config.analysis.set({{"Sample_list", samples}, {"Number_of_samples", std::int64_t{3}}}, true)
                     .hasErrors());
    ASSERT_FALSE(config.fit.set({{"Nparallels", std::int64_t{3}}, {"Nthreads", std::int64_t{1}}}, true).hasErrors());

    ResultRepository repository(&config);
    BatchIBASolver solver(config, &repository);
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);

    const std::map<std::string, double> truth = trueGoldThickness(example.path());
    ASSERT_EQ(results.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        ASSERT_EQ(results[i].xbest.size(), 1u);  // Thickness_1
        const double expected = truth.at(samples[i]);
        EXPECT_NEAR(results[i].xbest[0], expected, 0.02 * expected);
    }
}

}  // namespace
}  // namespace dorvane::testing
