/*
 * Tests of ResultRepository with no layer stacks: per-sample entries, shared snapshots, sequence
 * numbers, positions, chi-square lookups, and the 2D and integrated plot maps with their cache.
 * Each test builds its own store, with a null configuration everywhere except the first test.
 * Tests change the store only through addOrUpdate, setPosition, remove and clear. They read it
 * back through get, snapshot, the chi-square lookups and the plot-data calls. Cached maps are read
 * before a write and again after it, so the tests check that the cache follows each change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config/InputConfig.h"
#include "core/ResultRepository.h"

using namespace dorvane;

namespace {

// Expected chi2 of an entry that setPosition created, as read through get or chi2ForSample.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Only a Finished entry gives plot values; position, parameters and breakdown stay at their
// defaults.
ResultEntry finishedEntry(double chi2) {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.chi2 = chi2;
    return entry;
}

// The slot of a sample in a plot, or -1 when it has none.
int slotOf(const ResultRepository::PlotData& plot, const std::string& sample) {
    // Returns the first match; -1 lets the caller ASSERT_GE before indexing the plot's vectors.
    for (std::size_t i = 0; i < plot.samples.size(); ++i) {
        if (plot.samples[i] == sample) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Three stores, built from a null configuration, from defaults, and from a configuration listing
// samples "a" and "b"; the listed samples create no entries. Repeated snapshot calls with no write
// in between return the same map.
TEST(ResultRepository, NewStoreHasOneEmptySnapshotWhateverItsConfiguration) {
    InputConfig defaults;
    InputConfig withSamples;
    withSamples.analysis.set({{"Sample_list", std::vector<std::string>{"a", "b"}}}, false);
    // Checks that the list was really set, so the empty store below proves something.
    ASSERT_EQ(std::get<std::vector<std::string>>(withSamples.analysis.get("Sample_list")).size(), 2u);
    ResultRepository withoutConfig(nullptr);
    ResultRepository fromDefaults(&defaults);
    ResultRepository fromSampleList(&withSamples);
    for (const ResultRepository* store : {&withoutConfig, &fromDefaults, &fromSampleList}) {
        const auto first = store->snapshot();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->empty());
        EXPECT_EQ(store->snapshot().get(), first.get());
        EXPECT_FALSE(store->get("a").has_value());
        EXPECT_TRUE(store->get2DPlotData("Chi2", 0.0).samples.empty());
    }
}

// A store-wide counter numbers the writes: A gets 1, B gets 2, A again gets 3. Remove and clear do
// not reset it, so C gets 4.
TEST(ResultRepository, SequenceNumbersGrowOverTheWholeLifeOfTheStore) {
    ResultRepository store(nullptr);
    ResultEntry entry = finishedEntry(1.0);
    // addOrUpdate replaces this value with its own counter.
    entry.sequence = 99;  // ignored
    store.addOrUpdate("A", entry);
    store.addOrUpdate("B", entry);
    store.addOrUpdate("A", entry);
    EXPECT_EQ((*store.get("A"))->sequence, 3u);
    EXPECT_EQ((*store.get("B"))->sequence, 2u);
    store.remove("A");
    store.clear();
    store.addOrUpdate("C", entry);
    EXPECT_EQ((*store.get("C"))->sequence, 4u);
    store.setPosition("D", 1.0, 2.0);
    // An entry created by setPosition has no fit write behind it, so its sequence stays 0.
    EXPECT_EQ((*store.get("D"))->sequence, 0u);
}

// addOrUpdate stores a copy, and a rewrite swaps the sample's pointer instead of changing the old
// entry. So a snapshot and the entries it holds keep their values after later writes, remove and
// clear.
TEST(ResultRepository, StoresCopiesAndSnapshotsKeepWhatWasCurrentWhenTaken) {
    ResultRepository store(nullptr);
    ResultEntry entry = finishedEntry(5.0);
    entry.parameters["Thickness_1"] = 100.0;
    entry.breakdown["RBS"] = 5.0;
    store.addOrUpdate("A", entry);
    entry.chi2 = 7.0;
    entry.parameters["Thickness_1"] = 200.0;
    EXPECT_EQ((*store.get("A"))->chi2, 5.0);
    EXPECT_EQ((*store.get("A"))->parameters.at("Thickness_1"), 100.0);

    const auto before = store.snapshot();
    const std::shared_ptr<ResultEntry> firstA = before->at("A");
    store.addOrUpdate("A", entry);
    store.addOrUpdate("B", entry);
    EXPECT_EQ(before->size(), 1u);
    EXPECT_EQ(before->at("A")->chi2, 5.0);
    EXPECT_EQ(firstA->parameters.at("Thickness_1"), 100.0);

    const auto after = store.snapshot();
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(after->size(), 2u);
    EXPECT_EQ(after->at("A")->chi2, 7.0);
    // A snapshot and get both hand out the same entry object, so reading either costs no copy.
    EXPECT_EQ(after->at("A").get(), store.get("A")->get());  // entries are shared, not copied
    EXPECT_EQ(store.snapshot().get(), after.get());

    store.remove("A");
    store.clear();
    EXPECT_EQ(after->size(), 2u);
    EXPECT_EQ(after->at("B")->chi2, 7.0);
    EXPECT_TRUE(store.snapshot()->empty());
}

// Each case runs on the state the previous one left. Even removing a sample that isn't there must
// give a new map, so readers can compare snapshot pointers to spot changes.
TEST(ResultRepository, EveryWriteMakesTheNextSnapshotANewMap) {
    ResultRepository store(nullptr);
    store.addOrUpdate("A", finishedEntry(1.0));
    struct Case {
        const char* write;
        std::function<void(ResultRepository&)> apply;
    };
    const std::vector<Case> writes = {
        {"addOrUpdate", [](ResultRepository& s) { s.addOrUpdate("A", finishedEntry(2.0)); }},
        {"setPosition", [](ResultRepository& s) { s.setPosition("A", 1.0, 1.0); }},
        {"remove of an unknown sample", [](ResultRepository& s) { s.remove("nobody"); }},
        {"clear", [](ResultRepository& s) { s.clear(); }},
    };
    for (const Case& write : writes) {
        const auto before = store.snapshot();
        write.apply(store);
        EXPECT_NE(store.snapshot().get(), before.get()) << write.write;
    }
}

// B comes after A, so it takes plot slot 1.
TEST(ResultRepository, SetPositionCreatesAnIndexedRunningEntry) {
    ResultRepository store(nullptr);
    store.addOrUpdate("A", finishedEntry(1.0));
    store.setPosition("B", 3e-6, 4e-6);
    const auto b = store.get("B");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ((*b)->status, FitStatus::Running);
    // Infinity marks "no fit yet" in the entry, while the plot below shows NaN for the same
    // sample.
    EXPECT_EQ((*b)->chi2, infinity);
    EXPECT_EQ((*b)->sequence, 0u);
    EXPECT_EQ(store.getPosition("B"), std::make_pair(3e-6, 4e-6));
    EXPECT_EQ(store.snapshot()->count("B"), 1u);

    const auto plot = store.get2DPlotData("Chi2", 0.0);
    ASSERT_EQ(plot.samples, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(plot.x[1], 3e-6);
    EXPECT_EQ(plot.y[1], 4e-6);
    EXPECT_TRUE(std::isnan(plot.values[1]));  // no fit: no value
}

// An entry's own x and y count only when its sample is first indexed. A sample with no position
// plots at (0, 0) but getPosition gives nothing.
TEST(ResultRepository, PositionsComeFromTheEntryOnlyWhenFirstIndexedAndFromSetPositionLater) {
    ResultRepository store(nullptr);
    ResultEntry unplaced = finishedEntry(1.0);
    ResultEntry placed = finishedEntry(2.0);
    placed.x = 10.0;
    placed.y = 20.0;
    store.addOrUpdate("unplaced", unplaced);
    store.addOrUpdate("placed", placed);
    EXPECT_FALSE(store.getPosition("unplaced").has_value());
    EXPECT_EQ(store.getPosition("placed"), std::make_pair(10.0, 20.0));
    EXPECT_FALSE(store.getPosition("unknown").has_value());

    auto plot = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(plot.x, (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(plot.y, (std::vector<double>{0.0, 20.0}));

    // A later result with another position does not move a known sample.
    placed.x = 11.0;
    store.addOrUpdate("placed", placed);
    plot = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(plot.x[1], 10.0);

    // setPosition is the one write that moves a sample already indexed.
    store.setPosition("unplaced", 5.0, 6.0);
    plot = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(plot.x[0], 5.0);
    EXPECT_EQ(plot.y[0], 6.0);
    EXPECT_EQ(store.getPosition("unplaced"), std::make_pair(5.0, 6.0));
}

// Maps for depths 0 and 5 are cached before the remove, so the test checks that cached maps close
// the gap too, not just fresh ones.
TEST(ResultRepository, RemoveClosesTheGapInIndicesPositionsAndPlotCaches) {
    ResultRepository store(nullptr);
    const std::vector<std::string> names = {"A", "B", "C"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        store.addOrUpdate(names[i], finishedEntry(10.0 * static_cast<double>(i + 1)));
        store.setPosition(names[i], static_cast<double>(i), -static_cast<double>(i));
    }
    const auto chi2Before = store.get2DPlotData("Chi2", 0.0);
    ASSERT_EQ(chi2Before.samples, names);
    store.get2DPlotData("Chi2", 5.0);

    store.remove("B");
    for (double depth : {0.0, 5.0}) {
        const auto plot = store.get2DPlotData("Chi2", depth);
        EXPECT_EQ(plot.samples, (std::vector<std::string>{"A", "C"})) << depth;
        EXPECT_EQ(plot.x, (std::vector<double>{0.0, 2.0}));
        EXPECT_EQ(plot.y, (std::vector<double>{0.0, -2.0}));
        EXPECT_EQ(plot.values, (std::vector<double>{10.0, 30.0}));
    }
    EXPECT_FALSE(store.get("B").has_value());
    EXPECT_EQ(store.snapshot()->count("B"), 0u);

    // The former index 2 is now 1: a new sample takes index 2, and C's slot
    // follows C's later writes.
    store.addOrUpdate("D", finishedEntry(40.0));
    store.setPosition("C", 7.0, 8.0);
    store.addOrUpdate("C", finishedEntry(35.0));
    const auto plot = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(plot.samples, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(plot.x, (std::vector<double>{0.0, 7.0, 0.0}));
    EXPECT_EQ(plot.values, (std::vector<double>{10.0, 35.0, 40.0}));

    const auto integrated = store.getIntegratedPlotData("Chi2");
    EXPECT_EQ(integrated.samples, (std::vector<std::string>{"A", "C", "D"}));
}

// The removal order mixes middle, end and front slots. After that, a new sample has to start again
// at slot 0 of the cached map.
TEST(ResultRepository, RemovingEverySampleOneByOneLeavesAnEmptyStore) {
    ResultRepository store(nullptr);
    for (const char* name : {"A", "B", "C", "D"}) store.addOrUpdate(name, finishedEntry(1.0));
    store.get2DPlotData("Chi2", 0.0);
    for (const char* name : {"B", "D", "A", "C"}) store.remove(name);
    EXPECT_TRUE(store.snapshot()->empty());
    EXPECT_TRUE(store.get2DPlotData("Chi2", 0.0).samples.empty());
    store.addOrUpdate("E", finishedEntry(2.0));
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).samples, std::vector<std::string>{"E"});
}

// chi2ForMethod takes the method first and then the sample. With the two swapped, or with a method
// the breakdown lacks, it returns no value instead of a number.
TEST(ResultRepository, ChiSquareLookupsTakeTheMethodFirst) {
    ResultRepository store(nullptr);
    ResultEntry entry = finishedEntry(3.0);
    entry.breakdown["RBS"] = 1.5;
    store.addOrUpdate("S1", entry);
    store.setPosition("S2", 0.0, 0.0);
    EXPECT_EQ(store.chi2ForSample("S1"), 3.0);
    // An unfitted entry reads as infinity here, where plots would show NaN.
    EXPECT_EQ(store.chi2ForSample("S2"), infinity);
    EXPECT_FALSE(store.chi2ForSample("S3").has_value());
    EXPECT_EQ(store.chi2ForMethod("RBS", "S1"), 1.5);
    EXPECT_FALSE(store.chi2ForMethod("S1", "RBS").has_value());
    EXPECT_FALSE(store.chi2ForMethod("ERDA", "S1").has_value());
}

// All four maps are cached before B is rewritten. Chi2, Chi2-RBS and RBS must take the new chi2
// and breakdown, and RBS_fwhm must take the new parameter.
TEST(ResultRepository, CachedMapsShowANewResultOfASampleWithoutLayerStack) {
    ResultRepository store(nullptr);
    ResultEntry entry = finishedEntry(4.0);
    entry.breakdown["RBS"] = 2.0;
    entry.parameters["RBS_fwhm"] = 15.0;
    store.addOrUpdate("A", entry);
    store.addOrUpdate("B", entry);
    const std::vector<std::string> quantities = {"Chi2", "Chi2-RBS", "RBS", "RBS_fwhm"};
    for (const std::string& quantity : quantities) store.get2DPlotData(quantity, 0.0);

    entry.chi2 = 1.0;
    entry.breakdown["RBS"] = 0.5;
    entry.parameters["RBS_fwhm"] = 12.0;
    store.addOrUpdate("B", entry);
    const std::vector<double> expected = {1.0, 0.5, 0.5, 12.0};
    for (std::size_t i = 0; i < quantities.size(); ++i) {
        const auto plot = store.get2DPlotData(quantities[i], 0.0);
        const int slot = slotOf(plot, "B");
        ASSERT_GE(slot, 0);
        EXPECT_EQ(plot.values[static_cast<std::size_t>(slot)], expected[i]) << quantities[i];
        // A keeps its old values: 15 for RBS_fwhm (index 3), 4 for Chi2 (index 0), and 2 for both
        // breakdown quantities.
        EXPECT_EQ(plot.values[static_cast<std::size_t>(slotOf(plot, "A"))], i == 3 ? 15.0 : (i == 0 ? 4.0 : 2.0));
    }
}

// The cache was built when A was the only sample, so B and C must be added to it as new slots.
TEST(ResultRepository, PlotDataFillsSamplesAddedAfterTheCacheWasMade) {
    ResultRepository store(nullptr);
    store.addOrUpdate("A", finishedEntry(1.0));
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).values, std::vector<double>{1.0});
    store.addOrUpdate("B", finishedEntry(2.0));
    store.setPosition("C", 1.0, 1.0);
    const auto plot = store.get2DPlotData("Chi2", 0.0);
    EXPECT_EQ(plot.samples, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(plot.values.size(), 3u);
    EXPECT_EQ(plot.values[0], 1.0);
    EXPECT_EQ(plot.values[1], 2.0);
    EXPECT_TRUE(std::isnan(plot.values[2]));  // no fit: no value
}

// A finished entry with no stack: its Depth is 0 although Thickness_1 is 300. Element names and
// unknown names give NaN.
TEST(ResultRepository, QuantitiesWithoutLayerStacksFollowTheirRules) {
    ResultRepository store(nullptr);
    ResultEntry entry = finishedEntry(2.0);
    entry.breakdown["RBS"] = 1.0;
    entry.parameters["Thickness_1"] = 300.0;
    // The breakdown has no ERDA, so 9.0 can come only from the parameters.
    entry.parameters["Chi2-ERDA"] = 9.0;  // found by the parameter lookup, prefix and all
    store.addOrUpdate("A", entry);
    struct Case {
        std::string quantity;
        double twoD;
        double integrated;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One rule serves both kinds of map: a quantity means the same value.
    const std::vector<Case> cases = {
        {"Chi2", 2.0, 2.0},          {"Chi2-RBS", 1.0, 1.0}, {"RBS", 1.0, 1.0},
        {"Thickness_1", 300.0, 300.0}, {"Chi2-ERDA", 9.0, 9.0}, {"Depth", 0.0, 0.0},
        {"Si", nan, nan},            {"Unknown", nan, nan},
    };
    for (const Case& c : cases) {
        const double twoD = store.get2DPlotData(c.quantity, 10.0).values.at(0);
        const double integrated = store.getIntegratedPlotData(c.quantity).values.at(0);
        if (std::isnan(c.twoD)) {
            EXPECT_TRUE(std::isnan(twoD)) << c.quantity;
        } else {
            EXPECT_EQ(twoD, c.twoD) << c.quantity;
        }
        if (std::isnan(c.integrated)) {
            EXPECT_TRUE(std::isnan(integrated)) << c.quantity;
        } else {
            EXPECT_EQ(integrated, c.integrated) << c.quantity;
        }
    }
}

// Cached maps stay within their memory limit, the least recently read
// leaving first, and a map that left is filled afresh when read again.
TEST(ResultRepository, CachedMapsStayWithinTheirMemoryLimit) {
    // Sample Si has chi2 i, so slot 7 holds 7. oneMap is the size of one cached map, and the limit
    // is three of them.
    ResultRepository store(nullptr);
    for (int i = 0; i < 100; ++i) store.addOrUpdate("S" + std::to_string(i), finishedEntry(i));
    store.get2DPlotData("Chi2", 0.0);
    const std::size_t oneMap = store.plotCacheBytes();
    // A map takes more than its 100 values, since it also holds names and positions.
    ASSERT_GT(oneMap, 100 * sizeof(double));
    store.setPlotCacheLimit(3 * oneMap);
    for (int depth = 0; depth < 50; ++depth) {
        // Depth 1 is read in every round, so it is never the least recently read, and each new
        // depth evicts the oldest other map.
        store.get2DPlotData("Chi2", 1.0);  // read often: stays
        const auto plot = store.get2DPlotData("Chi2", depth + 2.0);
        EXPECT_EQ(plot.values.at(7), 7.0);
        EXPECT_LE(store.plotCacheBytes(), 3 * oneMap);
    }
    EXPECT_EQ(store.plotCacheCount(), 3u);
    store.addOrUpdate("S7", finishedEntry(70.0));
    EXPECT_EQ(store.get2DPlotData("Chi2", 1.0).values.at(7), 70.0);
    // Depth 0 was evicted in the second round, so this read rebuilds it from the current entries.
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).values.at(7), 70.0);  // left long ago, filled afresh
}

// Depths are keyed at the view's resolution: nearby slider positions share
// one map.
TEST(ResultRepository, DepthsShareAMapAtTheViewsResolution) {
    // With resolution 10, depths 96.0, 100.0 and 104.9 share one map. So keys are not floor(depth
    // / 10), which would split 96 from 100. 105.1 starts a second map.
    ResultRepository store(nullptr);
    store.addOrUpdate("A", finishedEntry(1.0));
    store.setDepthResolution(10.0);
    for (double depth : {96.0, 100.0, 104.9}) store.get2DPlotData("Chi2", depth);
    EXPECT_EQ(store.plotCacheCount(), 1u);
    store.get2DPlotData("Chi2", 105.1);
    EXPECT_EQ(store.plotCacheCount(), 2u);
}

// A map read again after more changes than the store keeps notes of is
// filled afresh; one read in between catches up with the noted changes.
TEST(ResultRepository, CachedMapsCatchUpWithEveryChange) {
    // Round r writes chi2 r to sample S(r % 10). After 1000 rounds, S0's last write is round 1000
    // and Si's is 990 + i.
    ResultRepository store(nullptr);
    for (int i = 0; i < 10; ++i) store.addOrUpdate("S" + std::to_string(i), finishedEntry(0.0));
    store.get2DPlotData("Chi2", 0.0);
    for (int round = 1; round <= 1000; ++round) store.addOrUpdate("S" + std::to_string(round % 10), finishedEntry(round));
    std::vector<double> expected(10);
    for (int i = 0; i < 10; ++i) expected[static_cast<std::size_t>(i)] = 990.0 + (i == 0 ? 10.0 : i);
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).values, expected);
    // 5000 more writes, more changes than the store keeps notes of: S0 ends at 6000, Si at 5990 +
    // i.
    for (int round = 1001; round <= 6000; ++round) store.addOrUpdate("S" + std::to_string(round % 10), finishedEntry(round));
    for (int i = 0; i < 10; ++i) expected[static_cast<std::size_t>(i)] = 5990.0 + (i == 0 ? 10.0 : i);
    // The new sample is appended in slot 10 of the rebuilt map.
    store.addOrUpdate("new", finishedEntry(-1.0));
    expected.push_back(-1.0);
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).values, expected);
}
