#pragma once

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

    static std::vector<float> toSpectrum32(const std::vector<double>& spectrum);

protected:
    ElementalSpectra elementalSpectra;
    ElementalSpectra32 elementalSpectra32;
};

}  // namespace dorvane
