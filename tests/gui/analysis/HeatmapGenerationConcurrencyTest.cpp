/*
 * Checks the heat map's redraw generations: each advance makes the checks of older generations
 * report stale, a check can still be called after its counter is gone, and a heat map computation
 * given a stale check stops without a result. The last test runs one computation on a thread of
 * its own, and two promises fix the order: the task polls once, the test advances, and only then
 * does the task go on.
 */
#include "gui/analysis/HeatmapGeneration.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>
#include <vector>

#include "gui/analysis/HeatMapComputation.h"

using namespace dorvane;

TEST(HeatmapGeneration, ANewerRedrawMakesOlderChecksStale) {
    HeatmapGeneration generations;
    const int first = generations.advance();
    const auto firstCheck = generations.staleCheck(first);
    EXPECT_FALSE(firstCheck());
    EXPECT_TRUE(generations.isCurrent(first));
    const int second = generations.advance();
    EXPECT_NE(first, second);
    // The check taken before the second advance still sees it, so the check reads the counter's
    // current state rather than a copy.
    EXPECT_TRUE(firstCheck());
    EXPECT_FALSE(generations.isCurrent(first));
    EXPECT_FALSE(generations.staleCheck(second)());
}

TEST(HeatmapGeneration, ChecksOutliveTheirCounter) {
    CancellationCheck check;
    {
        HeatmapGeneration generations;
        check = generations.staleCheck(generations.advance());
    }
    // Once its counter is destroyed, the check still runs and reports not stale.
    EXPECT_FALSE(check());
}

TEST(HeatmapGeneration, RunningTaskEndsEarlyWhenANewerRedrawStarts) {
    HeatmapGeneration generations;
    HeatMapSpec spec;
    spec.mode = HeatInterpolation::DelaunayLinear;
    spec.gridSize = 128;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uniform(0.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        spec.x.push_back(uniform(rng));
        spec.y.push_back(uniform(rng));
        spec.z.push_back(uniform(rng));
    }
    spec.xmin = 0;
    spec.xmax = 10;
    spec.ymin = 0;
    spec.ymax = 10;

    // The task reports its first poll and then waits until the GUI side has
    // started a newer redraw; every later poll sees the stale generation.
    std::promise<void> taskPolled;
    std::promise<void> newerRedrawStarted;
    auto redrawStarted = newerRedrawStarted.get_future().share();
    const int generation = generations.advance();
    const auto stale = generations.staleCheck(generation);
    int polls = 0;
    // The first poll blocks the task until the newer redraw has started, so the second poll is
    // sure to see a stale generation. polls is changed only on the task thread and read here after
    // join.
    auto check = [&] {
        if (++polls == 1) {
            taskPolled.set_value();
            redrawStarted.wait();
        }
        return stale();
    };
    HeatMapData result;
    std::thread task([&] { result = computeHeatMap(spec, check); });

    taskPolled.get_future().wait();
    generations.advance();  // returns at once: nothing waits for the task
    newerRedrawStarted.set_value();
    task.join();

    EXPECT_FALSE(result.ok);
    // Two polls: the first saw the current generation, and the second saw the newer one, after
    // which the computation returned without polling again.
    EXPECT_EQ(polls, 2) << "the triangulation went on after the generation changed";
    EXPECT_FALSE(generations.isCurrent(generation));
}
