#include "platform/simnra/SIMNRA.h"

#include "tests/platform/simnra/SimnraTestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace dorvane::testing {
namespace {

// Instances on different threads share nothing: each calculates the same
// spectrum as an instance alone, while the others change their own setup.
TEST(SimnraInterfaceConcurrencyTest, InstancesOnThreadsAreIndependent) {
    const std::wstring reference = widePath(simnraDataFile("AuOnSi.toml"));
    SIMNRA alone(true, 0);
    ASSERT_TRUE(alone.open(reference.c_str(), -1));
    ASSERT_TRUE(alone.calculateSpectrum());
    const std::vector<double> expected = alone.getSpectrum(2);

    constexpr int threadCount = 4;
    std::vector<std::vector<double>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            SIMNRA instance(true, 0);
            if (!instance.open(reference.c_str(), -1)) return;
            for (int round = 0; round < 3; ++round) {
                instance.setBeamEnergy(round == 1 ? 1500.0 + t : 2000.0);
                if (!instance.calculateSpectrum()) return;
            }
            results[t] = instance.getSpectrum(2);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

// Two rough targets calculated at once, as two methods' workers do, share
// no state either: the thickness steps of each layer's roughness are worked
// out on each thread alone (the log-gamma of their shape writes no global
// sign), and each spectrum is the one an instance alone calculates.
TEST(SimnraInterfaceConcurrencyTest, RoughTargetsCalculatedAtOnceShareNothing) {
    const std::wstring reference = widePath(simnraDataFile("AuOnSi.toml"));
    const auto rough = [&reference](SIMNRA& instance, double roughness) {
        return instance.open(reference.c_str(), -1) && instance.setHasLayerRoughness(1, true) &&
               instance.setLayerRoughness(1, roughness);
    };
    constexpr int threadCount = 2;
    std::vector<std::vector<double>> expected(threadCount);
    for (int t = 0; t < threadCount; ++t) {
        SIMNRA alone(true, 0);
        ASSERT_TRUE(rough(alone, 60.0 + 40.0 * t));
        ASSERT_TRUE(alone.calculateSpectrum());
        expected[t] = alone.getSpectrum(2);
    }

    std::vector<std::vector<double>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            SIMNRA instance(true, 0);
            if (!rough(instance, 60.0 + 40.0 * t)) return;
            for (int round = 0; round < 3; ++round) {
                if (!instance.calculateSpectrum()) return;
            }
            results[t] = instance.getSpectrum(2);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(results[t], expected[t]);
}

// A stop asked from another thread fails the calculation as stopped, with no
// spectrum of it, and every later one until it is reset; a rough target's
// thickness cases are many calculations, which the stop ends too.
TEST(SimnraInterfaceConcurrencyTest, AStopFromAnotherThreadFailsCalculationsUntilReset) {
    const std::wstring reference = widePath(simnraDataFile("AuOnSi.toml"));
    SIMNRA alone(true, 0);
    ASSERT_TRUE(alone.open(reference.c_str(), -1));
    ASSERT_TRUE(alone.setHasLayerRoughness(1, true));
    ASSERT_TRUE(alone.setLayerRoughness(1, 100.0));
    ASSERT_TRUE(alone.calculateSpectrum());
    const std::vector<double> expected = alone.getSpectrum(2);

    SIMNRA instance(true, 0);
    ASSERT_TRUE(instance.open(reference.c_str(), -1));
    ASSERT_TRUE(instance.setHasLayerRoughness(1, true));
    ASSERT_TRUE(instance.setLayerRoughness(1, 100.0));
    std::thread stopper([&instance] { instance.requestStop(); });
    stopper.join();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(instance.calculateSpectrum());
        EXPECT_EQ(instance.getLastMessage(), L"calculateSpectrum: stopped");
        EXPECT_TRUE(instance.getSpectrum(2).empty());
    }
    instance.resetStop();
    ASSERT_TRUE(instance.calculateSpectrum());
    EXPECT_EQ(instance.getSpectrum(2), expected);
}

}  // namespace
}  // namespace dorvane::testing
