#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/DummySimulator.h"
#include "core/Logger.h"
#include "core/SimulatorEvalCounter.h"
#include "core/SpeciesRegistry.h"

using namespace dorvane;

// Many solver threads resolve species (known and unknown names, the latter
// growing the shared isotope map) and count simulations at the same time.
TEST(CoreConcurrency, SpeciesResolutionAndEvaluationCounterFromManyThreads) {
    constexpr int threadCount = 8;
    constexpr int rounds = 200;
    resetSimulatorEvalCounter();
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &wrongResults] {
            const auto& registry = SpeciesRegistry::instance();
            for (int i = 0; i < rounds; ++i) {
                if (registry.resolveIsotopes("Si").size() != 5) ++wrongResults;
                if (registry.resolveIsotopes("c13").at(0).isotope != "C-13") ++wrongResults;
                // Shared unknown names race on the same insertion; private ones grow the map.
                const std::string shared = "Qx" + std::to_string(i % 10);
                const std::string own = "Zq" + std::to_string(t) + "x" + std::to_string(i);
                if (registry.resolveIsotopes(shared).at(0).isotope != "Qx-" + std::to_string(i % 10)) {
                    ++wrongResults;
                }
                if (registry.resolveIsotopes(own).at(0).mass != 0.0) ++wrongResults;
                incrementSimulatorEvalCounter(1);
                incrementSimulatorEvalCounter(2);
                Logger::log("thread " + std::to_string(t));
            }
            DummySimulator simulator;
            simulator.simulateBatch({{SetupParameters{}, {}}}, true, false);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(getSimulatorEvalCount(), static_cast<uint64_t>(threadCount * (rounds * 3 + 1)));
    EXPECT_EQ(Logger::entries().size(), static_cast<std::size_t>(threadCount * rounds));
    Logger::clear();
}
