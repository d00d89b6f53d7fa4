#include "core/vorn/VornEngine.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorn {
namespace {

RuntimeCase siliconCase() {
    RuntimeCase c;
    c.beamEnergy = 2000.0;
    c.calibrationLinear = 1.0;
    RuntimeLayer silicon;
    silicon.thickness = 1e6;
    silicon.isotopes.push_back({"Si", 1.0});
    silicon.isotopes.push_back({"O", 2.0});
    c.layers = {silicon};
    return c;
}

// Workers share the configuration, the calculator and the tables; each case
// writes only its own entry.
TEST(VornEngineConcurrency, WorkersShareTheEngine) {
    VornEngine engine;
    ASSERT_FALSE(engine.config.simulation.set({{"BatchNthreads", std::int64_t{4}}}, true).hasErrors());
    const std::vector<RuntimeCase> cases(8, siliconCase());
    const auto spectra = engine.simulateBatch(cases);
    ASSERT_EQ(spectra.size(), 8u);
    for (const auto& spectrum : spectra) EXPECT_EQ(spectrum, spectra[0]);
}

// A stop sent from another thread before the parallel batch starts reaches
// every worker: no case is started, however the threads are scheduled.
TEST(VornEngineConcurrency, StopSentBeforeAParallelBatchSkipsEveryCase) {
    VornEngine engine;
    ASSERT_FALSE(engine.config.simulation.set({{"BatchNthreads", std::int64_t{2}}}, true).hasErrors());
    const std::vector<RuntimeCase> cases(400, siliconCase());
    std::thread stopper([&engine] { engine.requestStop(); });
    stopper.join();
    const auto spectra = engine.simulateBatch(cases);
    ASSERT_EQ(spectra.size(), cases.size());
    for (const auto& spectrum : spectra) EXPECT_TRUE(spectrum.empty());
}

}  // namespace
}  // namespace vorn
