#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/SimulationBatch.h"

namespace dorvane {

// The interface every spectrum simulator implements. One thread drives a
// simulator at a time; only requestStop may come from another thread.
class SimulatorBase {
public:
    virtual ~SimulatorBase() = default;

    virtual void load(const std::string& path) = 0;
    virtual void setRealTime(double seconds);
    virtual void setLiveTime(double seconds);
    // Writes the simulator's state file; false when nothing was written,
    // and saveFailure then says why.
    virtual bool save(const std::string& path);
    // A requested stop holds for every later batch until resetStop.
    virtual void requestStop();
    virtual void resetStop();
    // With elementalSpectra set, replaces the per-element maps by one entry per
    // item; elementalSpectra32 only counts together with elementalSpectra.
    virtual SimulatedSpectra simulateBatch(const SimulationBatch& batch, bool elementalSpectra,
                                           bool elementalSpectra32) = 0;
    virtual const ElementalSpectra& getElementalSpectra() const;
    virtual const ElementalSpectra32& getElementalSpectra32() const;
    virtual void getInfo(std::ostream& out) const;
    virtual SetupParameters getSetupParameters() const = 0;

    // simulateBatch in two steps, so that a caller driving several simulators
    // keeps all of them at work at once: submitBatch starts the batch,
    // collectBatch waits for it and returns what simulateBatch would have.
    // The batch must stay alive and unchanged until collectBatch returns, and
    // a submitBatch that returns is followed by exactly one collectBatch
    // before any other call (requestStop excepted). collectBatch without a
    // batch submitted returns nothing. The base simulates the whole batch in
    // collectBatch, on the thread that calls it, as simulateBatch would.
    virtual void submitBatch(const SimulationBatch& batch, bool elementalSpectra, bool elementalSpectra32);
    virtual SimulatedSpectra collectBatch();
    // Why the last save wrote nothing, as a phrase that follows the method's
    // name ("the Dummy simulator writes no state files"). The base writes none.
    virtual std::string saveFailure() const;
    // Why item `index` of the batch collected last came back without counts
    // (NaN-filled), as a phrase; empty when it has them or the simulator does
    // not say.
    virtual std::string itemFailure(std::size_t index) const;

    static std::vector<float> toSpectrum32(const std::vector<double>& spectrum);

protected:
    ElementalSpectra elementalSpectra;
    ElementalSpectra32 elementalSpectra32;

private:
    const SimulationBatch* submittedBatch = nullptr;
    bool submittedElementalSpectra = false;
    bool submittedElementalSpectra32 = false;
};

}  // namespace dorvane
