/*
 * Runs one writer thread against four reader threads on two result stores at once. In the first
 * test the writer stores, fills, removes and re-adds entries in a ResultRepository and asks it for
 * map data. Meanwhile readers walk snapshots and count any finished entry whose Thickness_1
 * differs from its chi2, or any snapshot much older than one already seen. In the second test the
 * writer replaces results in a FitResultManager while readers check that each list has unique
 * samples, keeps chi2 equal to evalCount and never shrinks. The atomic flag writing ends the
 * readers' loops, and every shared counter is atomic because all readers add to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "config/LayerModelConfig.h"
#include "core/FitResultManager.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"

using namespace dorvane;

namespace {

constexpr int readerCount = 4;
constexpr int sampleCount = 20;
// 1500 rounds over 20 samples store each sample 75 times.
constexpr int writeRounds = 1500;

// For example, i = 3 gives "x_3_um_y_0_um"; i runs from 0 to 19, so there are 20 distinct keys.
std::string sampleName(int i) { return "x_" + std::to_string(i) + "_um_y_0_um"; }

}  // namespace

// The desktop program's thread stores progress, positions and layer stacks
// and draws maps, while solver threads pick start points from snapshots.
// Every entry a reader reaches must be complete and must never change under it.
TEST(ResultStoreConcurrency, SolverThreadsReadSnapshotsWhileTheGuiThreadWrites) {
    LayerModelConfig layers;  // the default one-layer model
    LayerModel model(layers);
    const std::unordered_map<std::string, double> defaults = model.parameters;
    // Built with a null argument; the test uses only the store's entries, snapshots and map
    // queries.
    ResultRepository store(nullptr);
    std::atomic<bool> writing{true};
    std::atomic<int> inconsistencies{0};
    std::atomic<long> entriesRead{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < readerCount; ++r) {
        readers.emplace_back([&] {
            // The highest sequence any earlier snapshot of this reader showed.
            std::uint64_t newestSeen = 0;
            // A do-while makes each reader take at least one snapshot even if the writer is
            // already done, so entriesRead can count the 20 final entries.
            do {
                const ResultRepository::Snapshot snapshot = store.snapshot();
                std::uint64_t newest = 0;
                for (const auto& [sample, entry] : *snapshot) {
                    // The writer keeps Thickness_1 equal to chi2 in every result it stores or fills.
                    const double chi2 = entry->chi2;
                    const auto thickness = entry->parameters.find("Thickness_1");
                    // Running entries (rounds where round % 3 == 0) are skipped, so only finished
                    // results must carry a matching Thickness_1.
                    if (entry->status == FitStatus::Finished && thickness != entry->parameters.end() &&
                        thickness->second != chi2) {
                        ++inconsistencies;
                    }
                    newest = std::max(newest, entry->sequence);
                    ++entriesRead;
                }
                // A later snapshot never goes back in time (removals aside, which
                // this writer does only to samples it stores again right away).
                if (newest + sampleCount < newestSeen) ++inconsistencies;
                newestSeen = std::max(newestSeen, newest);
            } while (writing.load());
        });
    }

    for (int round = 0; round < writeRounds; ++round) {
        const int i = round % sampleCount;
        const std::string sample = sampleName(i);
        // Each round gets its own value, so a reader that saw fields from two rounds would find
        // chi2 and Thickness_1 apart.
        const double value = 100.0 + round;
        ResultEntry entry;
        entry.status = round % 3 == 0 ? FitStatus::Running : FitStatus::Finished;
        entry.chi2 = value;
        entry.breakdown["RBS"] = value;
        // Even rounds store Thickness_1 directly; odd rounds leave it to updateLayerCache below.
        if (round % 2 == 0) entry.parameters["Thickness_1"] = value;
        store.setPosition(sample, i * 1e-6, 0.0);
        store.addOrUpdate(sample, entry);
        // Fills the parameters of results stored without them.
        ASSERT_TRUE(store.updateLayerCache(sample, {{"Thickness_1", value}}, model, defaults));
        // Map queries run on the writer thread between writes, as the desktop program's thread
        // draws maps while solvers read.
        store.get2DPlotData("Chi2", 0.0);
        store.get2DPlotData("Li", 100.0);
        // Rounds 49, 99, … remove the sample and re-add it at once, so the store ends with all 20
        // samples.
        if (round % 50 == 49) {
            store.remove(sample);
            store.addOrUpdate(sample, entry);
        }
    }
    // Readers finish their current pass and then leave their loop.
    writing.store(false);
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(inconsistencies.load(), 0);
    EXPECT_GT(entriesRead.load(), 0);
    // After 1500 rounds every one of the 20 samples is present, both in the snapshot and in the
    // Chi2 map.
    EXPECT_EQ(store.snapshot()->size(), static_cast<std::size_t>(sampleCount));
    EXPECT_EQ(store.get2DPlotData("Chi2", 0.0).samples.size(), static_cast<std::size_t>(sampleCount));
}

TEST(ResultStoreConcurrency, ResultsFileListIsReadWhileResultsArrive) {
    FitResultManager manager;
    std::atomic<bool> writing{true};
    std::atomic<int> inconsistencies{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < readerCount; ++r) {
        readers.emplace_back([&] {
            std::size_t previousSize = 0;
            do {
                // The list is held for the whole pass; the writer's replacements must not show up
                // in it.
                const FitResultManager::Snapshot list = manager.snapshot();
                std::unordered_set<std::string> names;
                for (const FitResult& result : *list) {
                    // insert reports false for a name already seen, so a list that holds one
                    // sample twice is counted.
                    if (!names.insert(result.sample).second) ++inconsistencies;
                    // The writer sets chi2 and evalCount from the same round, so a half-replaced
                    // result would show them apart.
                    if (result.chi2 != static_cast<double>(result.evalCount)) ++inconsistencies;
                }
                // addOrReplace only adds or replaces, so a later list must never be shorter than
                // an earlier one.
                if (list->size() < previousSize) ++inconsistencies;
                previousSize = list->size();
                if (const auto found = manager.find(sampleName(0))) {
                    if (found->chi2 != static_cast<double>(found->evalCount)) ++inconsistencies;
                }
            } while (writing.load());
        });
    }
    // 6000 replacements, 300 for each of the 20 samples.
    for (int round = 0; round < writeRounds * 4; ++round) {
        FitResult result;
        result.sample = sampleName(round % sampleCount);
        result.chi2 = round;
        result.evalCount = static_cast<std::uint64_t>(round);
        manager.addOrReplace(result);
    }
    writing.store(false);
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(inconsistencies.load(), 0);
    EXPECT_EQ(manager.snapshot()->size(), static_cast<std::size_t>(sampleCount));
}
