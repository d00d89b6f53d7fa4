/*
 * Checks MedianTracker, a multiset of doubles that reports its size, median and largest value,
 * against a plainly sorted vector. The helpers give the reference answers, 0 for an empty list in
 * both. The tests compare with exact equality, which holds because every value used is an integer
 * or a multiple of 2.5, whose sums and halves are exact in doubles.
 */
#include "core/MedianTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using dorvane::MedianTracker;

namespace {

double sortedMedian(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t count = values.size();
    // An odd count takes the middle element, an even one the mean of the two middles: {-3, 10, -1,
    // 0} sorts to -3, -1, 0, 10 and gives (-1 + 0) / 2 = -0.5.
    return count % 2 == 1 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2.0;
}

double sortedMax(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

TEST(MedianTrackerTest, SmallCasesAsASortedList) {
    struct Case {
        std::vector<double> values;
        double median;
        double max;
    };
    const std::vector<Case> cases{
        {{}, 0.0, 0.0},
        {{5.0}, 5.0, 5.0},
        {{3.0, 1.0}, 2.0, 3.0},
        {{4.0, 1.0, 9.0}, 4.0, 9.0},
        {{2.0, 2.0, 2.0, 7.0}, 2.0, 7.0},
        {{-3.0, 10.0, -1.0, 0.0}, -0.5, 10.0},
    };
    for (const Case& c : cases) {
        MedianTracker tracker;
        for (double value : c.values) tracker.insert(value);
        EXPECT_EQ(tracker.size(), c.values.size());
        EXPECT_EQ(tracker.median(), c.median);
        EXPECT_EQ(tracker.max(), c.max);
    }
}

// Inserts and erases in random order, with many repeated values, always agree
// with the median and the largest of a plainly sorted list.
TEST(MedianTrackerTest, AgreesWithASortedListUnderRandomChanges) {
    // A fixed seed makes every run replay the same 5,000 steps; values run from 0 to 100 in steps
    // of 2.5, only 41 distinct ones, so duplicates are frequent.
    std::mt19937 engine(12345);
    std::uniform_int_distribution<int> pick(0, 40);
    std::uniform_int_distribution<int> action(0, 2);
    MedianTracker tracker;
    std::vector<double> reference;
    for (int step = 0; step < 5000; ++step) {
        const double value = pick(engine) * 2.5;
        // About one step in three erases a value drawn from those present, so the erase always
        // finds it; std::find removes only one copy, and the size check then holds the tracker to
        // erasing a single duplicate too.
        if (action(engine) == 0 && !reference.empty()) {
            const double present = reference[static_cast<std::size_t>(pick(engine)) % reference.size()];
            tracker.erase(present);
            reference.erase(std::find(reference.begin(), reference.end(), present));
        } else {
            tracker.insert(value);
            reference.push_back(value);
        }
        ASSERT_EQ(tracker.size(), reference.size());
        ASSERT_EQ(tracker.median(), sortedMedian(reference)) << "step " << step;
        ASSERT_EQ(tracker.max(), sortedMax(reference)) << "step " << step;
    }
}

TEST(MedianTrackerTest, ErasingAnAbsentValueOrNaNChangesNothing) {
    MedianTracker tracker;
    for (double value : {1.0, 2.0, 3.0}) tracker.insert(value);
    // 2.5 lies between stored values without being one of them; inserting and then erasing NaN
    // leaves the count at three.
    tracker.erase(2.5);
    tracker.insert(std::numeric_limits<double>::quiet_NaN());
    tracker.erase(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tracker.size(), 3u);
    EXPECT_EQ(tracker.median(), 2.0);
    tracker.insert(std::numeric_limits<double>::infinity());
    EXPECT_EQ(tracker.max(), std::numeric_limits<double>::infinity());
    // With infinity added the sorted list is 1, 2, 3, inf, so the median is (2 + 3) / 2 = 2.5 and
    // stays finite.
    EXPECT_EQ(tracker.median(), 2.5);
    tracker.clear();
    EXPECT_TRUE(tracker.empty());
    // An empty tracker reports a median of 0, as sortedMedian does.
    EXPECT_EQ(tracker.median(), 0.0);
}
