#include "core/SimnraSimulator.h"

#include "core/SimulatorError.h"
#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"
#include "tests/config/HangWatchdog.h"
#include "tests/core/SimnraSimulatorTestAccess.h"
#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <system_error>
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
// A thread that cannot be started ends the construction with an error, and
// the threads started before it end too: none is left to wait on.
TEST(SimnraSimulatorTest, ThreadThatCannotStartEndsTheConstructionAndTheStartedThreads) {
    constexpr std::size_t startable = 3;
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> running{0};
    const auto startThread = [&](std::function<void()> body) {
        if (started.load() == startable) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        ++started;
        ++running;
        return std::thread([&running, body = std::move(body)] {
            body();
            --running;
        });
    };
    std::string message;
    const bool ended = endsWithin(kHangBound, "", [&] {
        try {
            SimnraSimulatorTestAccess::construct(300, startThread);
        } catch (const SimulatorError& error) {
            message = error.what();
        }
    });
    ASSERT_TRUE(ended) << "the construction waited for its own threads";
    EXPECT_THAT(message, ::testing::HasSubstr("SIMNRA: could not start simulator thread 4 of 300: "));
    EXPECT_EQ(started.load(), startable);
    EXPECT_EQ(running.load(), 0u);
}

}  // namespace dorvane::testing
