#include "core/VORNSimulator.h"

#include "core/SimulatorEvalCounter.h"
#include "core/vorn/Config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace dorvane {
namespace {

// A stop from another thread reaches the engine's running batch; the cases it
// never started come back empty and are not counted as simulated.
TEST(VORNSimulatorConcurrency, StopFromAnotherThreadEndsTheBatch) {
    std::random_device seed;
    const auto folder = std::filesystem::temp_directory_path() / ("dorvane-vornsim-stop-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "vorn.toml").string();
    vorn::Config config;
    config.setup.set({{"BeamEnergyKeV", 2000.0}, {"CalibrationLinear", 1.0}, {"DetectorFwhmKeV", 2.0}}, true);
    ASSERT_TRUE(config.saveToFile(path));

    VORNSimulator simulator(2);
    simulator.load(path);
    LayerElement silicon;
    silicon.name = "Si";
    silicon.concentration = 1.0;
    LayerParameters layer;
    layer.thickness = 1e6;
    layer.elements = {silicon};
    SetupParameters setup;
    setup.calibrationLinear = 1.0;
    setup.fwhm = 2.0;
    setup.beamEnergy = 2000.0;
    const SimulationBatch batch(300, {setup, {layer}});

    resetSimulatorEvalCounter();
    std::thread stopper([&simulator] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        simulator.requestStop();
    });
    const auto spectra = simulator.simulateBatch(batch, false, false);
    stopper.join();
    ASSERT_EQ(spectra.size(), batch.size());
    std::uint64_t simulated = 0;
    for (const auto& spectrum : spectra) simulated += spectrum.empty() ? 0 : 1;
    EXPECT_LT(simulated, batch.size());
    EXPECT_EQ(getSimulatorEvalCount(), simulated);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvane
