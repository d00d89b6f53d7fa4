/*
 * Pins down DummySimulator's spectra of 4000 non-negative channels near 1000 and its per-thread
 * random engine. That engine starts the same sequence on every fresh thread, so only a new
 * thread's first draw is reproducible. firstSpectrumOnFreshThread supplies that reference spectrum
 * for the other tests. The tests also cover the process-wide evaluation counter, the
 * elemental-spectra list kept between batches, fixed setup values, a save that always fails, a
 * submit that defers its work to collect, and a static batch-start hook seen by every instance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <sstream>
#include <thread>
#include <vector>

#include "core/DummySimulator.h"
#include "core/SimulatorEvalCounter.h"

using namespace dorvane;

namespace {

// A default setup with no layers.
SimulationBatchItem defaultItem() { return {SetupParameters{}, {}}; }

// First batch of a fresh thread, so the thread's engine starts from its seed.
std::vector<double> firstSpectrumOnFreshThread(const SimulationBatchItem& item) {
    std::vector<double> spectrum;
    // A new thread on each call, so the engine it draws from has not been used yet.
    std::thread worker([&] {
        DummySimulator simulator;
        spectrum = simulator.simulateBatch({item}, false, false).at(0);
    });
    worker.join();
    return spectrum;
}

}  // namespace

TEST(DummySimulator, SpectraHave4000NonNegativeChannelsNearTheBaseLevel) {
    DummySimulator simulator;
    LayerParameters layer;
    layer.thickness = 1000.0;
    layer.elements.push_back(LayerElement{"Si", 1.0, {}});
    // The second item adds a silicon layer; both spectra must still sit near the base level.
    const SimulatedSpectra spectra =
        simulator.simulateBatch({defaultItem(), {SetupParameters{}, {layer}}}, false, false);
    ASSERT_EQ(spectra.size(), 2u);
    for (const auto& spectrum : spectra) {
        ASSERT_EQ(spectrum.size(), 4000u);
        for (double value : spectrum) EXPECT_GE(value, 0.0);
        // particlesSr dominates: about 1000 with a 1 % spread.
        EXPECT_NEAR(spectrum[0], 1000.0, 60.0);
        EXPECT_NEAR(spectrum[3999], 1000.0, 60.0);
    }
}

TEST(DummySimulator, EachFreshThreadStartsTheSameSequence) {
    const auto first = firstSpectrumOnFreshThread(defaultItem());
    const auto second = firstSpectrumOnFreshThread(defaultItem());
    ASSERT_EQ(first.size(), 4000u);
    EXPECT_EQ(first, second);

    // On one thread the engine carries on: the first call repeats the fresh-thread spectrum and
    // the second one draws new numbers.
    std::vector<double> callOne, callTwo;
    std::thread worker([&] {
        DummySimulator simulator;
        callOne = simulator.simulateBatch({defaultItem()}, false, false).at(0);
        callTwo = simulator.simulateBatch({defaultItem()}, false, false).at(0);
    });
    worker.join();
    EXPECT_EQ(callOne, first);
    EXPECT_NE(callOne, callTwo);
}

TEST(DummySimulator, CountsEverySpectrumAndFillsNullElementalMaps) {
    DummySimulator simulator;
    // The counter is shared by the whole process, so it is reset before counting.
    resetSimulatorEvalCounter();
    // An empty batch returns no spectra, counts nothing and leaves no elemental entries, even
    // though they were asked for.
    EXPECT_TRUE(simulator.simulateBatch({}, true, true).empty());
    EXPECT_EQ(getSimulatorEvalCount(), 0u);
    EXPECT_TRUE(simulator.getElementalSpectra().empty());

    // With the first flag set, each spectrum gets an elemental entry, which this simulator leaves
    // null, while the 32-bit list stays empty.
    simulator.simulateBatch({defaultItem(), defaultItem(), defaultItem()}, true, true);
    EXPECT_EQ(getSimulatorEvalCount(), 3u);
    ASSERT_EQ(simulator.getElementalSpectra().size(), 3u);
    for (const auto& map : simulator.getElementalSpectra()) EXPECT_EQ(map, nullptr);
    EXPECT_TRUE(simulator.getElementalSpectra32().empty());

    // Without the flag the maps of the previous batch stay.
    simulator.simulateBatch({defaultItem()}, false, false);
    EXPECT_EQ(simulator.getElementalSpectra().size(), 3u);
    EXPECT_EQ(getSimulatorEvalCount(), 4u);
}

TEST(DummySimulator, InfoSetupAndSave) {
    DummySimulator simulator;
    std::ostringstream info;
    simulator.getInfo(info);
    EXPECT_EQ(info.str(), "[DummySimulator] No state available.\n");
    const SetupParameters setup = simulator.getSetupParameters();
    EXPECT_EQ(setup.particlesSr, 1e11);
    EXPECT_EQ(setup.calibrationLinear, 2.6);
    EXPECT_EQ(setup.fwhm, 25.0);
    EXPECT_EQ(setup.beamEnergy, 2950.0);
    EXPECT_EQ(setup.realTime, 0.0);
    // save fails for any path, and saveFailure gives the reason.
    EXPECT_FALSE(simulator.save("/nonexistent/dummy.xnra"));
    EXPECT_EQ(simulator.saveFailure(), "the Dummy simulator writes no state files");
}

// A simulator without threads of its own runs a submitted batch when it is
// collected, on the collecting thread, with the flags it was submitted with;
// so a thread that drives several of them draws from its engine in the order
// it collects, as it would simulating one batch after the other.
TEST(DummySimulator, SubmittedBatchRunsWhenCollected) {
    const auto first = firstSpectrumOnFreshThread(defaultItem());
    std::uint64_t countedAtSubmit = 0, countedAtCollect = 0;
    std::vector<double> collected;
    std::size_t elementalEntries = 0;
    bool secondCollectEmpty = false;
    std::thread worker([&] {
        DummySimulator simulator;
        const SimulationBatch batch{defaultItem()};
        const std::uint64_t before = getSimulatorEvalCount();
        // Submitting counts nothing. The work and the count both happen in collectBatch on this
        // thread, so the collected spectrum equals a fresh thread's first draw.
        simulator.submitBatch(batch, true, false);
        countedAtSubmit = getSimulatorEvalCount() - before;
        collected = simulator.collectBatch().at(0);
        countedAtCollect = getSimulatorEvalCount() - before;
        elementalEntries = simulator.getElementalSpectra().size();
        secondCollectEmpty = simulator.collectBatch().empty();  // nothing submitted
    });
    worker.join();
    EXPECT_EQ(countedAtSubmit, 0u);
    EXPECT_EQ(countedAtCollect, 1u);
    EXPECT_EQ(collected, first);
    EXPECT_EQ(elementalEntries, 1u);
    EXPECT_TRUE(secondCollectEmpty);
}

TEST(SimulatorBase, ToSpectrum32) {
    // Each value is narrowed to float, and an empty spectrum gives an empty one.
    EXPECT_EQ(SimulatorBase::toSpectrum32({1.0, 0.1}), (std::vector<float>{1.0f, 0.1f}));
    EXPECT_TRUE(SimulatorBase::toSpectrum32({}).empty());
}

// The hook sees the simulator's stop, as a long simulation polls it: set by
// requestStop from another thread, until resetStop.
TEST(DummySimulator, BatchStartHookSeesTheSimulatorsStop) {
    std::vector<bool> seen;
    // The hook is static and shared by every DummySimulator, so the test removes it with an empty
    // function before it ends.
    DummySimulator::setBatchStartHook([&](const std::atomic<bool>& stop) { seen.push_back(stop.load()); });
    DummySimulator simulator;
    simulator.simulateBatch({defaultItem()}, false, false);
    // The stop is set on another thread and joined before the next batch, so the second batch's
    // hook must see true.
    std::thread stopper([&simulator] { simulator.requestStop(); });
    stopper.join();
    simulator.simulateBatch({defaultItem()}, false, false);
    // resetStop clears the flag, so the third batch sees false.
    simulator.resetStop();
    simulator.simulateBatch({defaultItem()}, false, false);
    DummySimulator::setBatchStartHook({});
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST(DummySimulator, BatchStartHookRunsBeforeEachBatchUntilRemoved) {
    int calls = 0;
    std::size_t countedWhenCalled = 0;
    DummySimulator::setBatchStartHook([&](const std::atomic<bool>&) {
        ++calls;
        countedWhenCalled = getSimulatorEvalCount();
    });
    // The counter is reset after the hook is installed. When the second batch starts, the counter
    // holds only the first batch's one spectrum.
    resetSimulatorEvalCounter();
    DummySimulator simulator;
    simulator.simulateBatch({defaultItem()}, false, false);
    simulator.simulateBatch({defaultItem(), defaultItem()}, false, false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(countedWhenCalled, 1u);  // the hook runs before its batch is simulated
    DummySimulator::setBatchStartHook({});
    // Once the hook is removed, batches run without calling it.
    simulator.simulateBatch({defaultItem()}, false, false);
    EXPECT_EQ(calls, 2);
}
