// Writes the measured spectra of the SIMNRA example map: 6 x 6 points of gold
// on silicon with a gold thickness gradient, measured by two RBS detectors.
// Each spectrum is simulated with the SIMNRA simulator from the method's
// reference file and given Poisson noise from a fixed seed, so every run
// writes the same files. Also writes truth.csv with the gold thickness of
// every point.
//
// Usage: simnra_make_spectra <examples/simnra folder>

#include "core/SimnraSimulator.h"
#include "core/species/SpeciesRegistry.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// 6 x 6 gives 36 points; sampleName turns grid index 2 into 2000, so ix 2, iy 5 is
// Map_2000_X_5000_Y.
constexpr int gridSize = 6;
constexpr double pointSpacingUm = 1000.0;
constexpr double siliconThickness = 5000.0;
constexpr double realTime = 600.0;
constexpr double liveTime = 580.0;

// Thickness runs from 100 at (0,0) to 100 + 150 + 75 = 325 at (5,5); ix 2, iy 1 gives 175.
double goldThickness(int ix, int iy) { return 100.0 + 30.0 * ix + 15.0 * iy; }

std::string sampleName(int ix, int iy) {
    return "Map_" + std::to_string(static_cast<int>(ix * pointSpacingUm)) + "_X_" +
           std::to_string(static_cast<int>(iy * pointSpacingUm)) + "_Y";
}

// A layer of one element at fraction 1.0, with its isotopes as the species registry resolves them.
dorvane::LayerParameters layerOf(const std::string& element, double thickness) {
    dorvane::LayerParameters layer;
    layer.thickness = thickness;
    layer.elements.push_back({element, 1.0, dorvane::SpeciesRegistry::instance().resolveIsotopes(element)});
    return layer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: simnra_make_spectra <examples/simnra folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder / "spectra", error);
    if (error) {
        std::cerr << "cannot create " << (folder / "spectra").string() << ": " << error.message() << "\n";
        return 1;
    }
    // Each detector has its own fixed seed, so reruns repeat the noise while the two detectors'
    // noise differs.
    const struct {
        const char* method;
        const char* reference;
        unsigned seed;
    } methods[] = {{"RBS165", "rbs_165.toml", 20261214u}, {"RBS135", "rbs_135.toml", 20261215u}};

    for (const auto& method : methods) {
        // Each method loads its own reference file into a new simulator; std::max keeps one thread
        // when hardware_concurrency reports 0.
        dorvane::SimnraSimulator simulator(std::max(1u, std::thread::hardware_concurrency()), true, 0);
        simulator.load((folder / method.reference).string());
        // Only the times are changed; all other setup comes from the reference file.
        dorvane::SetupParameters setup = simulator.getSetupParameters();
        setup.realTime = realTime;
        setup.liveTime = liveTime;
        dorvane::SimulationBatch batch;
        // The batch is filled row by row in iy; the index iy * gridSize + ix read back below
        // depends on this order, so ix 3, iy 2 is spectrum 15.
        for (int iy = 0; iy < gridSize; ++iy) {
            for (int ix = 0; ix < gridSize; ++ix) {
                batch.push_back({setup, {layerOf("Au", goldThickness(ix, iy)), layerOf("Si", siliconThickness)}});
            }
        }
        const dorvane::SimulatedSpectra spectra = simulator.simulateBatch(batch, false, false);
        // The engine is seeded again for each method, and draws follow a fixed point and channel
        // order, so every run writes the same counts.
        std::mt19937_64 random(method.seed);
        for (int iy = 0; iy < gridSize; ++iy) {
            for (int ix = 0; ix < gridSize; ++ix) {
                const std::vector<double>& expected = spectra[static_cast<std::size_t>(iy * gridSize + ix)];
                // An empty spectrum or a NaN first channel counts as failure; files already
                // written stay in place and truth.csv is not written.
                if (expected.empty() || std::isnan(expected[0])) {
                    std::cerr << "simulation failed for " << sampleName(ix, iy) << "\n";
                    return 1;
                }
                std::ofstream out(folder / "spectra" / (sampleName(ix, iy) + "_" + method.method + ".txt"));
                out << "# Dorvane SIMNRA example spectrum\n# Sample: " << sampleName(ix, iy)
                    << "  Method: " << method.method << "\nReal time: " << realTime << " s\nLive time: " << liveTime
                    << " s\nChannel Counts\n";
                for (std::size_t c = 0; c < expected.size(); ++c) {
                    // std::poisson_distribution needs a mean above zero, so negative expectations
                    // are clamped to 0 and 1e-12 is added; such channels almost always draw 0.
                    std::poisson_distribution<long long> counts(std::max(expected[c], 0.0) + 1e-12);
                    out << c << " " << counts(random) << "\n";
                }
            }
        }
    }

    // This is reached only when every simulation succeeded; the header line comes first, then one
    // sample,thickness line per point in the same grid order.
    std::ofstream truth(folder / "truth.csv");
    truth << "sample,gold_thickness_1e15_at_per_cm2\n";
    for (int iy = 0; iy < gridSize; ++iy) {
        for (int ix = 0; ix < gridSize; ++ix) truth << sampleName(ix, iy) << "," << goldThickness(ix, iy) << "\n";
    }
    return 0;
}
