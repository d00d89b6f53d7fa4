// Simulated spectra per second of the SIMNRA simulator on the example map
// (6 x 6 points of gold on silicon, one RBS detector at 165 degrees), with
// one worker and with one worker per core, measured in this run. The ratio
// shows how the worker pool scales; the per-case cost is the engine's.
#include "core/SimnraSimulator.h"
#include "core/species/SpeciesRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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
    return 0;
}
