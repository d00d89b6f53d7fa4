// Throughput of the fitting chain with the dummy simulator, measured in one
// run:
// 1. objective evaluations per second of one worker (IBASolver's objective
//    over IBAChi2 and IBAMethod) against raw DummySimulator::simulateBatch on
//    batches of the same sizes; goal: the chain costs at most 15 % more;
// 2. samples per second of BatchIBASolver with 1, 2, 4 and all cores' worth
//    of parallel solvers; goal: parallel efficiency of at least 0.8 at the
//    core count;
// 3. the SIMNRA example map (36 points of gold on silicon, two methods whose
//    spectra the engine computes) fitted on all cores: samples per minute and
//    simulated spectra per second.
#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/DummySimulator.h"
#include "core/IBAChi2.h"
#include "core/IBASolver.h"
#include "config/LayerModelConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace dorvane;
using Clock = std::chrono::steady_clock;

namespace {

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A project with one dummy method and `samples` flat spectra, in a fresh
// temporary folder whose parser definition the lookup finds via APPDATA.
struct BenchProject {
    explicit BenchProject(std::size_t samples) {
        root = fs::temp_directory_path() / ("dorvane-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        write(root / "appdata" / "Dorvane" / "formats" / "bench.toml",
              "id = \"bench-two-column\"\n[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\n"
              "start_value = \"channel counts\"\n");
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
        write(root / "reference.txt", "dummy\n");
        for (std::size_t i = 0; i < samples; ++i) {
            const std::string name = "P" + std::to_string(i);
            std::ostringstream text;
            text << "Channel Counts\n";
            for (int c = 0; c < 1000; ++c) text << c << " " << 800 + 10 * static_cast<int>(i % 40) << "\n";
            write(root / "spectra" / (name + "_RBS.txt"), text.str());
            sampleNames.push_back(name);
        }
    }
    ~BenchProject() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void load(InputConfig& config, std::size_t parallels, std::int64_t maxEvals) const {
        const std::string text =
            "[Config.Layers]\nNumberOfLayers = 2\nThicknessPerLayer = [1000, 5000]\n"
            "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"Si:1\"]\nN_sublayers = [1, 1]\n"
            "Parameterization = [\"Constant\", \"Constant\"]\nParameterization_Degree = [0, 0]\n"
            "Discretization_scaling = [\"Linear\", \"Linear\"]\nUseLayerRoughness = [false, false]\n"
            "UseLayerPorosity = [false, false]\n"
            "[Config.Fit]\nPipeline = [\"CMAES\"]\nMaxEvals = [" + std::to_string(maxEvals) +
            "]\nVerbose = false\nNparallels = " + std::to_string(parallels) +
            "\nNthreads = 1\nInitialValues = \"Current Config\"\n"
            "[Config.IBA.Methods.RBS]\nFile_Suffix = \"RBS.txt\"\nFile_type = \"bench-two-column\"\n"
            "Simulator = \"Dummy\"\nReference_file = \"" + (root / "reference.txt").string() +
            "\"\nROIs = [[20, 980, 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n"
            "[Config.Analysis]\nSpectrum_dir = \"" + (root / "spectra").string() + "\"\nResult_dir = \"" +
            (root / "results").string() + "\"\nParameters = [\n"
            "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
            "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FREE\"],\n"
            "  [\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FREE\"],\n]\n";
        write(root / "bench.toml", text);
        std::streambuf* saved = std::cout.rdbuf(nullptr);  // the loader reports what it read
        const ValidationReport report = config.loadConfig((root / "bench.toml").string());
        std::cout.rdbuf(saved);
        for (const Diagnostic& d : report.diagnostics) {
            std::printf("bench project: %s.%s: %s\n", d.section.c_str(), d.key.c_str(), d.message.c_str());
        }
    }

    fs::path root;
    std::vector<std::string> sampleNames;
};

// The fastest of the rounds run within the budget: other processes on the
// machine can only make a round slower, never faster.
template <typename F>
double secondsPerRound(F&& round, double budgetSeconds) {
    round();  // warm-up: first-touch allocations, thread-local engines
    double fastest = std::numeric_limits<double>::infinity();
    const auto start = Clock::now();
    do {
        const auto before = Clock::now();
        round();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - before).count());
    } while (std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds);
    return fastest;
}

void chainAgainstRawSimulation(const BenchProject& project) {
    InputConfig config;
    project.load(config, 1, 1000);
    IBAChi2 chi2(config, 1, true);
    IBASolver solver(config, chi2, nullptr);
    chi2.setSample(project.sampleNames.front());

    LayerModel model(config.layers);
    DummySimulator raw;
    std::printf("One worker: objective evaluations per second, chain vs raw simulateBatch\n");
    std::printf("%10s %14s %14s %10s\n", "population", "chain [1/s]", "raw [1/s]", "overhead");
    for (std::size_t size : {1, 8, 32, 128}) {
        std::vector<std::vector<double>> population(size);
        for (std::size_t i = 0; i < size; ++i) {
            population[i] = {1.0e11 + 1.0e8 * static_cast<double>(i), 1000.0, 0.3};
        }
        SimulationBatch batch;
        for (std::size_t i = 0; i < size; ++i) {
            batch.emplace_back(SetupParameters{}, model.buildLayerStack(model.sublayerCounts));
        }
        // Alternate the two, so that a change of machine load hits both alike.
        double chainSeconds = std::numeric_limits<double>::infinity();
        double rawSeconds = std::numeric_limits<double>::infinity();
        SimulatedSpectra rawSpectra;
        for (int repeat = 0; repeat < 3; ++repeat) {
            chainSeconds = std::min(chainSeconds,
                                    secondsPerRound([&] { solver.evaluatePopulation(population, false); }, 0.3));
            // Like the evaluator, keep the spectra until the next batch starts,
            // so that both meet the memory allocator in the same pattern.
            rawSeconds = std::min(rawSeconds, secondsPerRound(
                                                  [&] {
                                                      rawSpectra.clear();
                                                      rawSpectra = raw.simulateBatch(batch, false, false);
                                                  },
                                                  0.3));
        }
        const double chainRate = static_cast<double>(size) / chainSeconds;
        const double rawRate = static_cast<double>(size) / rawSeconds;
        std::printf("%10zu %14.0f %14.0f %9.1f%%\n", size, chainRate, rawRate, 100.0 * (rawRate / chainRate - 1.0));
    }
    std::printf("goal: overhead at most 15%%\n\n");
}

void parallelSamples(const BenchProject& project) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::size_t> counts{1, 2, 4, cores};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());

    std::printf("Samples per second with Nparallels workers (CMAES, 300 evaluations per sample)\n");
    // Cores busy: process CPU time over wall time; below Nparallels when
    // other processes hold the machine's cores.
    std::printf("%10s %14s %12s %12s\n", "Nparallels", "samples [1/s]", "efficiency", "cores busy");
    double singleRate = 0.0;
    for (std::size_t parallels : counts) {
        InputConfig config;
        project.load(config, parallels, 300);
        BatchIBASolver solver(config, nullptr);
        const std::vector<std::string> warmUp(project.sampleNames.begin(),
                                              project.sampleNames.begin() + static_cast<long>(parallels));
        solver.batchSolve(warmUp, false);  // builds the workers
        const std::size_t samples = std::min(project.sampleNames.size(), 6 * parallels);
        const std::vector<std::string> batch(project.sampleNames.begin(),
                                             project.sampleNames.begin() + static_cast<long>(samples));
        // The faster of two runs: other processes can only slow a run down.
        double fastest = std::numeric_limits<double>::infinity();
        double busyCores = 0.0;
        for (int run = 0; run < 2; ++run) {
            const std::clock_t cpuStart = std::clock();
            const auto start = Clock::now();
            solver.batchSolve(batch, false);
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            if (wall < fastest) {
                fastest = wall;
                busyCores = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / wall;
            }
        }
        const double rate = static_cast<double>(samples) / fastest;
        if (parallels == 1) singleRate = rate;
        std::printf("%10zu %14.2f %12.2f %12.2f\n", parallels, rate, rate / (singleRate * static_cast<double>(parallels)),
                    busyCores);
    }
    std::printf("goal: efficiency at least 0.8 at %zu workers (the core count)\n\n", cores);

    // What the machine itself allows: the raw simulation alone on as many
    // threads. An efficiency far below 1 here means other processes hold
    // the cores, and the figures above cannot reach the goal either.
    std::printf("Reference: raw simulateBatch (populations of 8) on as many threads\n");
    std::printf("%10s %14s %12s %12s\n", "threads", "spectra [1/s]", "efficiency", "cores busy");
    LayerModelConfig layers;
    const LayerModel model(layers);
    SimulationBatch batch;
    for (int i = 0; i < 8; ++i) batch.emplace_back(SetupParameters{}, model.buildLayerStack(model.sublayerCounts));
    double singleSpectraRate = 0.0;
    for (std::size_t threads : counts) {
        const int rounds = 60;
        const std::clock_t cpuStart = std::clock();
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&batch] {
                DummySimulator simulator;
                SimulatedSpectra spectra;
                for (int round = 0; round < rounds; ++round) {
                    spectra.clear();
                    spectra = simulator.simulateBatch(batch, false, false);
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double rate = static_cast<double>(threads * rounds * batch.size()) / wall;
        if (threads == 1) singleSpectraRate = rate;
        std::printf("%10zu %14.0f %12.2f %12.2f\n", threads, rate,
                    rate / (singleSpectraRate * static_cast<double>(threads)),
                    static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / wall);
    }
}

}  // namespace

void simnraMap() {
    // The example's paths (spectra, references, spectrum format) are meant
    // from its folder.
    fs::current_path(fs::path(DORVANE_SOURCE_DIR) / "examples" / "simnra");
    InputConfig config;
    if (config.loadConfig("simnra_map.toml").hasErrors()) {
        std::printf("SIMNRA example map: the project does not load\n");
        return;
    }
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    config.fit.set({{"Nparallels", cores}, {"Nthreads", std::int64_t{1}}}, true);
    const auto samples = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
    ResultRepository repository(&config);
    BatchIBASolver solver(config, &repository);
    resetSimulatorEvalCounter();
    const auto start = Clock::now();
    solver.batchSolve(samples, false);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("\nSIMNRA example map, %zu samples on %lld parallel solvers:\n", samples.size(),
                static_cast<long long>(cores));
    std::printf("  %.1f samples per minute, %.0f simulated spectra per second\n", samples.size() * 60.0 / seconds,
                static_cast<double>(getSimulatorEvalCount()) / seconds);
}

int main() {
    // Freed spectra would otherwise be handed back to the system after every
    // batch and faulted in afresh by the next one, at a cost that depends on
    // where the allocator happens to place them, not on the code measured.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    const BenchProject project(6 * std::max(4u, std::thread::hardware_concurrency()));
    chainAgainstRawSimulation(project);
    parallelSamples(project);
    simnraMap();
    return 0;
}
