#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config/LayerModelConfig.h"
#include "core/DummySimulator.h"
#include "core/LayerModel.h"
#include "core/Logger.h"
#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"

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

// The desktop program reads the log while solver threads write it; every
// copy it reads is a consistent prefix of the messages.
TEST(CoreConcurrency, LogReadWhileSolversWrite) {
    Logger::clear();
    constexpr int rounds = 2000;
    std::thread writer([] {
        for (int i = 0; i < rounds; ++i) Logger::log("line " + std::to_string(i));
    });
    std::size_t seen = 0;
    bool consistent = true;
    while (seen < static_cast<std::size_t>(rounds)) {
        const std::vector<std::string> copy = Logger::entries();
        if (copy.size() < seen) consistent = false;
        if (!copy.empty() && copy.back() != "line " + std::to_string(copy.size() - 1)) consistent = false;
        seen = copy.size();
    }
    writer.join();
    EXPECT_TRUE(consistent);
    Logger::clear();
}

// Solver workers each own a layer model; building stacks only shares the
// species registry, including names it has never seen.
TEST(CoreConcurrency, LayerStacksFromOwnModelsOnManyThreads) {
    constexpr int threadCount = 6;
    std::atomic<int> wrongStacks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &wrongStacks] {
            LayerModelConfig config;
            const std::string unknown = "Wq" + std::to_string(t);
            config.set({{"ElementsPerLayer", SettingValue{std::vector<std::string>{"SiO2:0.5,D:0.2," + unknown + ":0.3"}}},
                        {"N_sublayers", SettingValue{std::vector<int64_t>{8}}}},
                       false);
            LayerModel model(config);
            for (int round = 0; round < 20; ++round) {
                model.setParameters({{"Thickness_1", 1000.0 + round}});
                const auto stack = model.buildLayerStack(model.sublayerCounts);
                if (stack.size() != 8 || stack[0].elements.size() != 4) ++wrongStacks;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongStacks.load(), 0);
}
