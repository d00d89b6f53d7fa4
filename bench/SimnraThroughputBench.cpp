// Simulated spectra per second of the SIMNRA simulator on the example map
// (6 x 6 points of gold on silicon, one RBS detector at 165 degrees), with
// one worker and with one worker per core, measured in this run. The ratio
// shows how the worker pool scales; the per-case cost is the engine's.
// Then the cost of the path from a fit to the engine: 100 one-case engine
// batches against one batch of 100 with a 2,000-point cross-section file
// (the file is parsed once per process, so the two come close).
#include "core/SimnraSimulator.h"
#include "core/species/SpeciesRegistry.h"
#include "core/vorn/VornEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

dorvane::LayerParameters layerOf(const std::string& element, double thickness) {
    dorvane::LayerParameters layer;
    layer.thickness = thickness;
    layer.elements.push_back({element, 1.0, dorvane::SpeciesRegistry::instance().resolveIsotopes(element)});
    return layer;
}

double spectraPerSecond(std::size_t workers, const std::string& reference, const dorvane::SimulationBatch& batch,
                        int rounds) {
    dorvane::SimnraSimulator simulator(workers, true, 0);
    simulator.load(reference);
    simulator.simulateBatch(batch, true, true);  // instances and structures are built once, outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) simulator.simulateBatch(batch, true, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(batch.size()) * rounds / seconds;
}

double engineMs(const vorn::VornEngine& engine, const vorn::RuntimeCase& runtimeCase, std::size_t batches,
                std::size_t casesPerBatch) {
    const std::vector<vorn::RuntimeCase> batch(casesPerBatch, runtimeCase);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t b = 0; b < batches; ++b) engine.simulateBatch(batch);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void oneCaseBatches() {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("simnra_throughput_cross_section_" + std::to_string(::getpid()) +
                                                   ".r33"))
            .string();
    {
        std::ofstream out(file);
        out << "Zeds: 2, 6\nMasses: 4.0026, 12\nUnits: rr\nData:\n";
        for (int i = 0; i < 2000; ++i) out << 100.0 + i << " 0 " << 1.0 + 1e-5 * i << " 0\n";
        out << "EndData\n";
    }
    vorn::VornEngine engine;
    engine.config.setup.set({{"BeamSpecies", std::string("He-4")}, {"BeamEnergyKeV", 2000.0},
                             {"CalibrationLinear", 4.0}, {"DetectorFwhmKeV", 20.0}},
                            true);
    engine.config.detector.set({{"Channels", std::int64_t{512}}}, true);
    engine.config.calculation.set({{"CrossSectionDataFile", file}}, true);
    engine.config.simulation.set({{"BatchParallel", false}}, true);
    vorn::RuntimeCase runtimeCase;
    vorn::RuntimeLayer carbon;
    carbon.thickness = 2000.0;
    carbon.isotopes.push_back({"C-12", 1.0});
    runtimeCase.layers.push_back(carbon);
    engineMs(engine, runtimeCase, 1, 1);  // warm the caches
    const double single = engineMs(engine, runtimeCase, 100, 1);
    const double together = engineMs(engine, runtimeCase, 1, 100);
    std::filesystem::remove(file);
    std::printf("Engine, carbon with a 2,000-point cross-section file, one thread\n");
    std::printf("  100 one-case batches: %8.1f ms; one batch of 100: %8.1f ms (ratio %.2f)\n", single, together,
                single / together);
}

}  // namespace

int main() {
    const std::string reference = std::string(DORVANE_SOURCE_DIR) + "/examples/simnra/rbs_165.toml";
    dorvane::SimnraSimulator setupReader(1, true, 0);
    setupReader.load(reference);
    const dorvane::SetupParameters setup = setupReader.getSetupParameters();
    dorvane::SimulationBatch batch;
    for (int iy = 0; iy < 6; ++iy) {
        for (int ix = 0; ix < 6; ++ix) {
            batch.push_back({setup, {layerOf("Au", 100.0 + 30.0 * ix + 15.0 * iy), layerOf("Si", 5000.0)}});
        }
    }
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const double one = spectraPerSecond(1, reference, batch, 3);
    const double all = spectraPerSecond(cores, reference, batch, 3);
    std::printf("SIMNRA simulator, 36-point gold-on-silicon map, 512 channels, with per-element spectra\n");
    std::printf("  1 worker:   %8.1f spectra/s\n", one);
    std::printf("  %zu workers: %8.1f spectra/s (x%.2f)\n", cores, all, all / one);
    oneCaseBatches();
    return 0;
}
