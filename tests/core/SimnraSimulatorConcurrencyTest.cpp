#include "core/SimnraSimulator.h"

#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"
#include "tests/core/SimnraSimulatorTestAccess.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace dorvane::testing {
namespace {

SimulationBatchItem goldOnSilicon(double goldThickness) {
    SetupParameters setup;
    setup.particlesSr = 1e10;
    setup.calibrationOffset = 30.0;
    setup.calibrationLinear = 4.0;
    setup.fwhm = 20.0;
    setup.beamEnergy = 2000.0;
    const auto& registry = SpeciesRegistry::instance();
    LayerParameters gold{goldThickness, 0, 0, 0, {LayerElement{"Au", 1.0, registry.resolveIsotopes("Au")}}};
    LayerParameters silicon{5000.0, 0, 0, 0, {LayerElement{"Si", 1.0, registry.resolveIsotopes("Si")}}};
    return {setup, {gold, silicon}};
}

// A stop from another thread (worker 1's, once worker 0 has calculated four
// items): items already calculated keep their spectra, items no task took
// stay empty, an item caught in the middle is NaN; the stop holds until it is
// reset, then the next batch runs normally.
TEST(SimnraSimulatorConcurrencyTest, StopFromAnotherThreadEndsTheBatchEarly) {
    SimnraSimulator simulator(2, true, 0);
    simulator.load(simnraDataFile("AuOnSi.toml"));
    SimulationBatch batch;
    for (int i = 0; i < 400; ++i) batch.push_back(goldOnSilicon(50.0 + i));

    const std::uint64_t countBefore = getSimulatorEvalCount();
    SimnraSimulatorTestAccess::occupyWorkerUntil(simulator, 1, [&] {
        if (getSimulatorEvalCount() < countBefore + 4) return false;
        simulator.requestStop();
        return true;
    });
    const SimulatedSpectra stopped = simulator.simulateBatch(batch, true, true);

    ASSERT_EQ(stopped.size(), batch.size());
    std::size_t done = 0, skipped = 0;
    for (const auto& spectrum : stopped) {
        if (spectrum.empty()) {
            ++skipped;
        } else if (std::isfinite(spectrum[0])) {
            ++done;
            EXPECT_EQ(spectrum.size(), 512u);
        }
    }
    // The fourth item is counted before its element spectra are read, so the
    // stop may catch it in the middle.
    EXPECT_GE(done, 3u);
    EXPECT_GT(skipped, 0u);

    // The stop holds until it is reset.
    for (const auto& spectrum : simulator.simulateBatch({batch[0], batch[1]}, false, false)) {
        EXPECT_TRUE(spectrum.empty());
    }
    simulator.resetStop();
    const SimulatedSpectra again = simulator.simulateBatch({batch[0], batch[1], batch[2]}, false, false);
    for (std::size_t i = 0; i < again.size(); ++i) {
        ASSERT_EQ(again[i].size(), 512u);
        if (!stopped[i].empty() && std::isfinite(stopped[i][0])) {
            EXPECT_EQ(again[i], stopped[i]);
        }
    }
}

// Simulators on different threads (one per solver worker) do not disturb
// each other, and a simulator is destroyed cleanly with work done.
TEST(SimnraSimulatorConcurrencyTest, SimulatorsOnSeveralThreadsAgree) {
    const SimulationBatch batch = {goldOnSilicon(80), goldOnSilicon(160), goldOnSilicon(240)};
    SimnraSimulator single(1, true, 0);
    single.load(simnraDataFile("AuOnSi.toml"));
    const SimulatedSpectra expected = single.simulateBatch(batch, true, true);

    std::vector<SimulatedSpectra> results(3);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            SimnraSimulator simulator(3, true, static_cast<int>(t) - 1);
            simulator.load(simnraDataFile("AuOnSi.toml"));
            simulator.getSetupParameters();
            results[t] = simulator.simulateBatch(batch, true, true);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace dorvane::testing
