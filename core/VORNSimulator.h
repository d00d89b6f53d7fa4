#pragma once

#include "core/SimulatorBase.h"
#include "core/vorn/RuntimeLayer.h"
#include "core/vorn/VornEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

// A spectrum simulator over the in-house Vorn engine: batch items become
// engine cases, the engine's configuration file is the reference.
class VORNSimulator : public SimulatorBase {
public:
    // threadRequest: worker threads for a batch when the configuration file
    // leaves the count to the program (0 there); 0 here leaves it to the engine.
    explicit VORNSimulator(std::uint64_t threadRequest = 1);

    // Loads an engine configuration file. On failure throws SimulatorError and
    // the simulator stays exactly as it was.
    void load(const std::string& path) override;
    void setRealTime(double seconds) override;
    void setLiveTime(double seconds) override;
    bool save(const std::string& path) override;
    std::string saveFailure() const override;
    void requestStop() override;
    void resetStop() override;
    SimulatedSpectra simulateBatch(const SimulationBatch& batch, bool elementalSpectra,
                                   bool elementalSpectra32) override;
    void getInfo(std::ostream& out) const override;
    // The setup of the loaded configuration (the engine's defaults before a load).
    SetupParameters getSetupParameters() const override;

private:
    static std::vector<vorn::RuntimeLayer> toRuntimeLayers(const std::vector<LayerParameters>& layers);
    void setMeasuringTime(const char* key, double seconds);

    vorn::VornEngine engine;
    std::string configPath;
    std::string lastSaveFailure;
    SetupParameters lastSetup;
    std::uint64_t threadRequest;
};

}  // namespace dorvane
