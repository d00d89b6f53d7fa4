/*
 * Checks that a stop requested on another thread before a batch holds for that whole batch, with
 * every case returned empty and none counted. After resetStop a smaller batch runs in full. The
 * engine reads its setup from a TOML file in a temporary folder, so the save must come before
 * load.
 */
#include "core/VORNSimulator.h"

#include "core/SimulatorEvalCounter.h"
#include "core/vorn/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace dorvane {
namespace {

// A stop from another thread, sent before the batch, is kept: the cases never
// started come back empty and are not counted; after a reset all run.
TEST(VORNSimulatorConcurrency, StopFromAnotherThreadIsKeptUntilReset) {
    std::random_device seed;
    // A random suffix keeps separate runs from sharing one folder.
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
    // 300 copies of one silicon case.
    const SimulationBatch batch(300, {setup, {layer}});

    resetSimulatorEvalCounter();
    std::thread stopper([&simulator] { simulator.requestStop(); });
    // Joining before simulateBatch makes sure the stop is already set when the batch begins.
    stopper.join();
    const auto spectra = simulator.simulateBatch(batch, false, false);
    ASSERT_EQ(spectra.size(), batch.size());
    for (const auto& spectrum : spectra) EXPECT_TRUE(spectrum.empty());
    EXPECT_EQ(getSimulatorEvalCount(), 0u);

    simulator.resetStop();
    const SimulationBatch few(3, batch.front());
    for (const auto& spectrum : simulator.simulateBatch(few, false, false)) EXPECT_GT(spectrum.size(), 1u);
    // The counter was not reset after the stopped batch, so 3 means that batch added nothing.
    EXPECT_EQ(getSimulatorEvalCount(), 3u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvane
