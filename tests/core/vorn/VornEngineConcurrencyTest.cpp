#include "core/vorn/VornEngine.h"

#include <gtest/gtest.h>

#include <chrono>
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

// A stop from another thread ends a running batch promptly: running cases
// return what they have, cases not started stay empty.
TEST(VornEngineConcurrency, StopReachesARunningBatch) {
    VornEngine engine;
    ASSERT_FALSE(engine.config.simulation.set({{"BatchNthreads", std::int64_t{2}}}, true).hasErrors());
    const std::vector<RuntimeCase> cases(400, siliconCase());
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&engine] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        engine.requestStop();
    });
    const auto spectra = engine.simulateBatch(cases);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    stopper.join();
    ASSERT_EQ(spectra.size(), cases.size());
    std::size_t empty = 0;
    for (const auto& spectrum : spectra) empty += spectrum.empty() ? 1 : 0;
    EXPECT_GT(empty, 0u);
    EXPECT_LT(std::chrono::duration<double>(elapsed).count(), 10.0);
}

}  // namespace
}  // namespace vorn
