// Throughput of a whole map fit, measured in one run: a synthetic 16 x 16 map
// of a gold-silver film on thick silicon, measured by two RBS detectors, made
// by the engine at run time with Poisson noise, fitted with the pipeline
// ARRDE 600 + L-BFGS-B 200 (film thickness and both compositions free), first
// by one solver on a part of the map, then by one solver per core on all of it.
// Prints points per minute, the CPU use of the process (and what it would be
// on an idle machine), the parallel efficiency and the time a 256 x 256 map
// (65,536 points) would take.
#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/SimnraSimulator.h"
#include "core/SimulatorEvalCounter.h"
#include "core/species/SpeciesRegistry.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace dorvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGridSize = 16;
constexpr long long kSiliconThickness = 1000000;  // 1e15 atoms/cm2, written as a whole number
constexpr double kRealTime = 600.0;
constexpr double kLiveTime = 580.0;

struct Point {
    std::string name;
    double thickness = 0.0;
    double gold = 0.0;  // atomic fraction; silver makes up the rest
};

// About 200e15 atoms/cm2 of Au0.6Ag0.4, with gradients in thickness and
// composition across the map.
std::vector<Point> mapPoints() {
    std::vector<Point> points;
    for (int iy = 0; iy < kGridSize; ++iy) {
        for (int ix = 0; ix < kGridSize; ++ix) {
            points.push_back({"Map_" + std::to_string(ix * 100) + "_X_" + std::to_string(iy * 100) + "_Y",
                              170.0 + 4.0 * ix, 0.52 + 0.01 * iy});
        }
    }
    return points;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string reference(const char* name, double theta, double beta) {
    std::ostringstream text;
    text << "name = \"" << name << "\"\n[setup]\nbeam_species = \"He4\"\nbeam_energy_keV = 2000\ntheta_deg = " << theta
         << "\nalpha_deg = 0\nbeta_deg = " << beta
         << "\ncalib_offset_keV = 30\ncalib_linear_keV_per_ch = 4\nparticles_sr = 2e10\ndetector_fwhm_keV = 20\n"
            "[detector]\nchannels = 512\n[target]\nthickness = [200, 1000000]\n"
            "elements = [[\"Au\", \"Ag\"], [\"Si\"]]\nconcentrations = [[0.6, 0.4], [1]]\n";
    return text.str();
}

LayerParameters layerOf(const std::vector<std::pair<std::string, double>>& elements, double thickness) {
    LayerParameters layer;
    layer.thickness = thickness;
    for (const auto& [element, concentration] : elements) {
        layer.elements.push_back({element, concentration, SpeciesRegistry::instance().resolveIsotopes(element)});
    }
    return layer;
}

struct Method {
    const char* name;
    double theta;
    double beta;
    unsigned seed;
};
constexpr Method kMethods[] = {{"RBS165", 165.0, 15.0, 20261214u}, {"RBS135", 135.0, 45.0, 20261215u}};

// The project in a fresh temporary folder: references, spectrum format
// (found through APPDATA), the measured spectra and the project file.
struct MapProject {
    MapProject() : points(mapPoints()) {
        root = fs::temp_directory_path() / ("dorvane-map-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        write(root / "appdata" / "Dorvane" / "formats" / "bench.toml",
              "id = \"bench-two-column\"\n[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\n"
              "start_value = \"channel counts\"\n[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
              "unit = \"s\"\n[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\nunit = \"s\"\n");
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
        for (const Method& method : kMethods) {
            write(root / (std::string(method.name) + ".toml"), reference(method.name, method.theta, method.beta));
            writeSpectra(method);
        }
        writeProject();
    }
    ~MapProject() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void writeSpectra(const Method& method) const {
        SimnraSimulator simulator(std::max(1u, std::thread::hardware_concurrency()), true, 0);
        simulator.load((root / (std::string(method.name) + ".toml")).string());
        SetupParameters setup = simulator.getSetupParameters();
        setup.realTime = kRealTime;
        setup.liveTime = kLiveTime;
        SimulationBatch batch;
        for (const Point& p : points) {
            batch.push_back({setup,
                             {layerOf({{"Au", p.gold}, {"Ag", 1.0 - p.gold}}, p.thickness),
                              layerOf({{"Si", 1.0}}, static_cast<double>(kSiliconThickness))}});
        }
        const SimulatedSpectra spectra = simulator.simulateBatch(batch, false, false);
        std::mt19937_64 random(method.seed);
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::ostringstream text;
            text << "Real time: " << kRealTime << " s\nLive time: " << kLiveTime << " s\nChannel Counts\n";
            for (std::size_t c = 0; c < spectra[i].size(); ++c) {
                std::poisson_distribution<long long> counts(std::max(spectra[i][c], 0.0) + 1e-12);
                text << c << " " << counts(random) << "\n";
            }
            write(root / "spectra" / (points[i].name + "_" + method.name + ".txt"), text.str());
        }
    }

    void writeProject() const {
        std::ostringstream text;
        text << "[Config.Layers]\nNumberOfLayers = 2\nThicknessPerLayer = [200, " << kSiliconThickness
             << "]\nElementsPerLayer = [\"Au:0.6,Ag:0.4\", \"Si:1\"]\nN_sublayers = [1, 1]\n"
                "Parameterization = [\"Constant\", \"Constant\"]\nParameterization_Degree = [0, 0]\n"
                "Discretization_scaling = [\"Linear\", \"Linear\"]\nUseLayerRoughness = [false, false]\n"
                "UseLayerPorosity = [false, false]\n"
                "[Config.Fit]\nPipeline = [\"ARRDE\", \"L-BFGS-B\"]\nMaxEvals = [600, 200]\nVerbose = false\n"
                "Nparallels = 1\nNthreads = 1\nInitialValues = \"Current Config\"\n";
        for (const Method& method : kMethods) {
            text << "[Config.IBA.Methods." << method.name << "]\nFile_Suffix = \"" << method.name
                 << ".txt\"\nFile_type = \"bench-two-column\"\nSimulator = \"SIMNRA\"\nReference_file = \""
                 << (root / (std::string(method.name) + ".toml")).string()
                 << "\"\nROIs = [[100, 500, 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n";
        }
        text << "[Config.Analysis]\nSpectrum_dir = \"" << (root / "spectra").string() << "\"\nResult_dir = \""
             << (root / "results").string() << "\"\nExport_dorv = false\nExport_xlsx = false\n"
             << "Export_states = false\nExport_log = false\nParameters = [\n";
        for (const Method& method : kMethods) {
            const std::string m = method.name;
            text << "  [\"" << m << "_particlesSr\", 2.0e10, 1.0e10, 4.0e10, \"FIXED\"],\n"
                 << "  [\"" << m << "_calibrationOffset\", 30.0, 0.0, 60.0, \"FIXED\"],\n"
                 << "  [\"" << m << "_calibrationLinear\", 4.0, 3.5, 4.5, \"FIXED\"],\n"
                 << "  [\"" << m << "_fwhm\", 20.0, 10.0, 40.0, \"FIXED\"],\n";
        }
        text << "  [\"Thickness_1\", 200.0, 50.0, 400.0, \"FREE\"],\n"
                "  [\"Cons_1_Au\", 0.6, 0.1, 1.0, \"FREE\"],\n"
                "  [\"Cons_1_Ag\", 0.4, 0.1, 1.0, \"FREE\"],\n"
                "  [\"Thickness_2\", "
             << kSiliconThickness << ", 1000.0, 2000000.0, \"FIXED\"],\n]\n";
        write(root / "map.toml", text.str());
    }

    fs::path root;
    std::vector<Point> points;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// CPU time and run-queue wait of all threads of the process, from the
// kernel's per-thread scheduler statistics, sampled every tenth of a second
// (the solvers' threads live through the whole run). CPU time plus the time spent runnable but
// waiting for a core is what the process would have used on an idle machine:
// the rest of the wall time its threads were blocked, idle by design.
class SchedulerSampler {
public:
    // Threads that run already count from here on.
    SchedulerSampler() : m_last(sampled()), m_sampler([this] { sampleUntilStopped(); }) {}
    ~SchedulerSampler() { stop(); }

    // Seconds of CPU time and of run-queue wait summed over the threads.
    std::pair<double, double> stop() {
        if (m_sampler.joinable()) {
            m_stop.store(true);
            m_sampler.join();
            sample();
        }
        return {m_cpuNs * 1e-9, m_waitNs * 1e-9};
    }

private:
    void sampleUntilStopped() {
        m_self = static_cast<long>(::gettid());
        while (!m_stop.load()) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    using Times = std::map<std::string, std::pair<double, double>>;  // thread id: CPU and wait, ns

    Times sampled() const {
        Times times;
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
            const std::string name = task.path().filename().string();
            if (name == std::to_string(m_self)) continue;
            std::ifstream in(task.path() / "schedstat");
            double cpu = 0.0, wait = 0.0;
            if (in >> cpu >> wait) times[name] = {cpu, wait};
        }
        return times;
    }
    void sample() {
        for (const auto& [name, now] : sampled()) {
            auto& [lastCpu, lastWait] = m_last[name];
            m_cpuNs += std::max(now.first - lastCpu, 0.0);
            m_waitNs += std::max(now.second - lastWait, 0.0);
            lastCpu = now.first;
            lastWait = now.second;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long> m_self{0};
    Times m_last;
    double m_cpuNs = 0.0;
    double m_waitNs = 0.0;
    std::thread m_sampler;  // last: starts after the members it uses
};

// Voluntary context switches of all threads of the process, ended ones included.
long voluntaryContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

struct MapRun {
    double pointsPerMinute = 0.0;
    double cpuPercent = 0.0;          // process CPU time over wall time
    double runnablePercent = 0.0;     // CPU time and run-queue wait over wall time
    double cpuSecondsPerPoint = 0.0;  // independent of other load on the machine
    double waitsPerPoint = 0.0;       // times a thread blocked (voluntary context switches)
    double evaluationsPerPoint = 0.0;  // spectra of both detectors count once
    double medianThicknessError = 0.0;
    double medianGoldError = 0.0;
};

// Fits the first `count` points with `parallels` solvers.
MapRun fitMap(const MapProject& project, std::size_t count, std::size_t parallels) {
    InputConfig config;
    std::streambuf* saved = std::cout.rdbuf(nullptr);  // the loader reports what it read
    const ValidationReport report = config.loadConfig((project.root / "map.toml").string());
    std::cout.rdbuf(saved);
    for (const Diagnostic& d : report.diagnostics) {
        std::printf("map project: %s.%s: %s\n", d.section.c_str(), d.key.c_str(), d.message.c_str());
    }
    if (report.hasErrors()) std::exit(1);
    config.fit.set({{"Nparallels", static_cast<std::int64_t>(parallels)}}, true);
    std::vector<std::string> samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back(project.points[i].name);

    BatchIBASolver solver(config, nullptr);
    resetSimulatorEvalCounter();
    // Threads of earlier runs have ended; the main thread waits for the
    // solvers, so whatever it does shows up in the sums as it should.
    SchedulerSampler scheduler;
    const long waitsStart = voluntaryContextSwitches();
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    const auto [sampledCpu, sampledWait] = scheduler.stop();
    MapRun run;
    run.pointsPerMinute = static_cast<double>(count) * 60.0 / wall;
    run.cpuPercent = 100.0 * cpu / wall;
    run.runnablePercent = 100.0 * (sampledCpu + sampledWait) / wall;
    run.cpuSecondsPerPoint = cpu / static_cast<double>(count);
    run.waitsPerPoint = static_cast<double>(voluntaryContextSwitches() - waitsStart) / static_cast<double>(count);
    run.evaluationsPerPoint =
        static_cast<double>(getSimulatorEvalCount()) / static_cast<double>(count) / std::size(kMethods);
    // The free values in the order of the parameter list: thickness, Au, Ag.
    std::vector<double> thicknessErrors, goldErrors;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::vector<double>& x = results[i].xbest;
        if (x.size() != 3) continue;
        thicknessErrors.push_back(std::fabs(x[0] / project.points[i].thickness - 1.0));
        goldErrors.push_back(std::fabs(x[1] / (x[1] + x[2]) - project.points[i].gold));
    }
    const auto median = [](std::vector<double> values) {
        if (values.empty()) return std::nan("");
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    run.medianThicknessError = median(thicknessErrors);
    run.medianGoldError = median(goldErrors);
    return run;
}

void print(const char* label, std::size_t count, const MapRun& run) {
    std::printf("  %-12s %6zu %10.1f %7.0f %% %9.0f %% %9.3f %8.0f %8.0f      %.4f      %.4f\n", label, count,
                run.pointsPerMinute, run.cpuPercent, run.runnablePercent, run.cpuSecondsPerPoint,
                run.evaluationsPerPoint, run.waitsPerPoint, run.medianThicknessError, run.medianGoldError);
}

}  // namespace

int main() {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Map fit: 16 x 16 points of 200e15 at/cm2 Au0.6Ag0.4 on Si, RBS at 165 and 135 degrees\n");
    std::printf("(4 keV channels, 20 keV detector), ARRDE 600 + L-BFGS-B 200, thickness and Au, Ag free\n");
    const auto madeStart = Clock::now();
    const MapProject project;
    std::printf("  spectra of the map made in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - madeStart).count());
    std::printf("  %-12s %6s %10s %9s %11s %9s %8s %8s  %10s  %10s\n", "", "points", "points/min", "CPU use",
                "runnable", "CPU s/pt", "evals/pt", "waits/pt", "thick. err", "Au err");
    const std::size_t serialPoints = 2 * kGridSize;
    const MapRun one = fitMap(project, serialPoints, 1);
    print("1 solver", serialPoints, one);
    const MapRun all = fitMap(project, project.points.size(), cores);
    const std::string label = std::to_string(cores) + " solvers";
    print(label.c_str(), project.points.size(), all);
    std::printf("  parallel efficiency %.2f on %zu cores (points per minute over %zu times one solver's;\n",
                all.pointsPerMinute / (one.pointsPerMinute * static_cast<double>(cores)), cores, cores);
    std::printf("  meaningful only on otherwise idle cores; CPU use near %zu00 %% means every worker is busy)\n",
                cores);
    std::printf("  waits: the times a thread blocked (voluntary context switches), mostly the hand-over of\n");
    std::printf("  every batch of spectra to a simulator's worker thread and back\n");
    std::printf("  runnable: CPU use plus the time threads waited for a core, what an idle machine would\n");
    std::printf("  give; below %zu00 %% on all cores the workers themselves were blocked part of the time\n", cores);
    std::printf("  65,536 points (256 x 256) would take %.2f h on %zu cores, %.1f h on one, at the measured\n",
                65536.0 / all.pointsPerMinute / 60.0, cores, 65536.0 / one.pointsPerMinute / 60.0);
    std::printf("  rates; %.2f h on %zu cores kept busy (CPU time per point of the run on all cores)\n",
                65536.0 * all.cpuSecondsPerPoint / static_cast<double>(cores) / 3600.0, cores);
    std::printf("  (errors: medians of |fitted/true thickness - 1| and |fitted - true Au fraction|)\n");
    return 0;
}
