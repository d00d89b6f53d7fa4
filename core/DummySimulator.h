#pragma once

#include "core/SimulatorBase.h"

#include <atomic>
#include <functional>

namespace dorvane {

// Produces noisy synthetic spectra without any outside program: for tests,
// demonstrations and reading default setup values.
class DummySimulator : public SimulatorBase {
public:
    static constexpr std::size_t channelCount = 4000;

    void load(const std::string& path) override;
    void setRealTime(double seconds) override;
    void setLiveTime(double seconds) override;
    // Its batches take no time to stop; a stop is kept for the batch-start
    // hook, which may hold a batch until one comes, as a long simulation
    // that polls its stop would end early.
    void requestStop() override;
    void resetStop() override;
    SimulatedSpectra simulateBatch(const SimulationBatch& batch, bool elementalSpectra,
                                   bool elementalSpectra32) override;
    void getInfo(std::ostream& out) const override;
    SetupParameters getSetupParameters() const override;
    // It keeps no state to write: save always fails, and this says so.
    std::string saveFailure() const override;

    // Called on the calling thread before every batch of every Dummy
    // simulator, while set, with that simulator's stop (requestStop may set
    // it meanwhile): tests hold a fit in mid-run with it (a call that blocks
    // until the test lets go). An empty function removes it.
    using BatchStartHook = std::function<void(const std::atomic<bool>& stopRequested)>;
    static void setBatchStartHook(BatchStartHook hook);

private:
    std::atomic<bool> stopRequested{false};
};

}  // namespace dorvane
