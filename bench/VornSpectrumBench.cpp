// Time per simulated spectrum of the Vorn engine, measured in this run:
// single-threaded for three targets and a high-resolution detector, each with
// the per-slab deposition beside the source grid and the largest difference
// per channel between the two; then batch throughput on all cores, and the
// growth of the cost with the number of slabs (a substrate twice as thick
// under the same film: twice the slabs; linear cost means about twice the time).
// 2 MeV 4He, 165 degrees, 1 keV per channel, 15 keV detector resolution,
// straggling and the accurate line shapes on (the engine's defaults); and a
// gold-silver film as a map fit meets it on both of its detectors.
#include "core/vorn/SpectrumSynthesis.h"
#include "core/vorn/VornEngine.h"
#include "core/vorn/kernel/StoppingTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vorn::RuntimeCase;
using vorn::RuntimeLayer;

RuntimeLayer layer(double thickness, std::vector<std::pair<std::string, double>> constituents) {
    RuntimeLayer result;
    result.thickness = thickness;
    for (auto& [name, amount] : constituents) result.isotopes.push_back({name, amount});
    return result;
}

RuntimeCase caseOf(std::vector<RuntimeLayer> layers) {
    RuntimeCase result;
    result.layers = std::move(layers);
    return result;
}

void configure(vorn::VornEngine& engine, std::int64_t threads, bool parallel) {
    engine.config.setup.set({{"BeamSpecies", std::string("He-4")},
                             {"BeamEnergyKeV", 2000.0},
                             {"ThetaDeg", 165.0},
                             {"BetaDeg", 15.0},
                             {"CalibrationLinear", 1.0},
                             {"DetectorFwhmKeV", 15.0}},
                            true);
    engine.config.detector.set({{"Channels", std::int64_t{2048}}}, true);
    engine.config.simulation.set({{"BatchNthreads", threads}, {"BatchParallel", parallel}}, true);
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Timing {
    double wallMs = 0.0;        // per spectrum
    double cpuMs = 0.0;         // per spectrum, CPU time of the calling thread (serial runs)
    double processCpuMs = 0.0;  // per spectrum, CPU time of all threads of the process
};

// Time per spectrum of a batch of `count` copies of one case, the best of
// five batches. On a machine shared with other work the wall time includes
// waiting for a core; the calling thread's CPU time of a serial run does not,
// and the best of several batches leaves out most interference.
Timing timePerSpectrum(const vorn::VornEngine& engine, const RuntimeCase& runtimeCase, std::size_t count) {
    const std::vector<RuntimeCase> cases(count, runtimeCase);
    engine.simulateBatch({runtimeCase});  // warm the caches
    Timing best{1e300, 1e300, 1e300};
    for (int round = 0; round < 5; ++round) {
        const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = Clock::now();
        const auto spectra = engine.simulateBatch(cases);
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
        const double n = static_cast<double>(spectra.size());
        best.wallMs = std::min(best.wallMs, elapsed.count() / n);
        best.cpuMs = std::min(best.cpuMs, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart) * 1e3 / n);
        best.processCpuMs = std::min(best.processCpuMs, (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) * 1e3 / n);
    }
    return best;
}

// One case synthesised on both deposition paths on the calling thread (the
// total only, as a batch without partial spectra makes it): the
// CPU time per spectrum of each (best of five rounds) and the largest
// difference per channel over the spectrum's maximum.
struct PathComparison {
    double perSlabMs = 0.0;
    double gridMs = 0.0;
    double largestDifference = 0.0;
};

PathComparison comparePaths(const vorn::Config& config, const RuntimeCase& runtimeCase, int repeats) {
    static const vorn::kernel::StoppingTable table;
    const vorn::kernel::StoppingCalculator calculator(table, nullptr);
    const auto time = [&](vorn::DepositionPath path, std::vector<double>& spectrum) {
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int r = 0; r < repeats; ++r) {
                spectrum = vorn::synthesizeCase(config, runtimeCase, calculator, nullptr, nullptr, path, false).total;
            }
            best = std::min(best, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e3 / repeats);
        }
        return best;
    };
    PathComparison result;
    std::vector<double> perSlab, grid;
    result.perSlabMs = time(vorn::DepositionPath::PerSlab, perSlab);
    result.gridMs = time(vorn::DepositionPath::SourceGrid, grid);
    double largest = 0.0, difference = 0.0;
    for (std::size_t c = 0; c < perSlab.size(); ++c) {
        largest = std::max(largest, perSlab[c]);
        difference = std::max(difference, std::fabs(perSlab[c] - grid[c]));
    }
    result.largestDifference = largest > 0.0 ? difference / largest : 0.0;
    return result;
}

// The largest difference per channel (over the maximum) of both deposition
// paths at 1 keV per channel against a converged spectrum: the per-slab
// deposition with slabs of a tenth of a keV on channels of an eighth, every
// eight channels added.
struct ConvergedDifference {
    double perSlab = 0.0;
    double grid = 0.0;
};

ConvergedDifference convergedDifference(const vorn::Config& config, const RuntimeCase& runtimeCase) {
    static const vorn::kernel::StoppingTable table;
    const vorn::kernel::StoppingCalculator calculator(table, nullptr);
    constexpr int kParts = 8;
    vorn::Config fine = config;
    fine.setup.set({{"CalibrationLinear", 1.0 / kParts}, {"CalibrationOffset", -0.5 + 0.5 / kParts}}, true);
    fine.detector.set({{"Channels", std::int64_t{kParts * 2048}}}, true);
    fine.calculation.set({{"IncidentStepMode", std::string("Fixed")},
                          {"IncidentStepKeV", 0.1},
                          {"OutgoingStepMode", std::string("Fixed")},
                          {"OutgoingStepKeV", 0.1}},
                         true);
    const std::vector<double> parts =
        vorn::synthesizeCase(fine, runtimeCase, calculator, nullptr, nullptr, vorn::DepositionPath::PerSlab, false)
            .total;
    std::vector<double> converged(parts.size() / kParts, 0.0);
    for (std::size_t c = 0; c < parts.size(); ++c) converged[c / kParts] += parts[c];
    const double largest = *std::max_element(converged.begin(), converged.end());
    const auto difference = [&](vorn::DepositionPath path) {
        const std::vector<double> spectrum =
            vorn::synthesizeCase(config, runtimeCase, calculator, nullptr, nullptr, path, false).total;
        double worst = 0.0;
        for (std::size_t c = 0; c < converged.size(); ++c) {
            worst = std::max(worst, std::fabs(spectrum[c] - converged[c]));
        }
        return largest > 0.0 ? worst / largest : 0.0;
    };
    return {difference(vorn::DepositionPath::PerSlab), difference(vorn::DepositionPath::SourceGrid)};
}

// The source grid's CPU time per spectrum when every spectrum needs stopping
// tables of its own, as layers of a composition not met before (a fit of
// concentrations) do: a stopping correction that differs in the ninth digit
// (and acts on nothing, compound corrections being off) makes every table new.
double freshCompositionMs(const vorn::Config& config, const RuntimeCase& runtimeCase, int repeats) {
    static const vorn::kernel::StoppingTable table;
    const vorn::kernel::StoppingCalculator calculator(table, nullptr);
    static int made = 0;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        std::vector<RuntimeCase> cases(repeats, runtimeCase);
        for (RuntimeCase& fresh : cases) {
            ++made;
            for (RuntimeLayer& layer : fresh.layers) layer.stoppingCorrection = 1.0 + 1e-9 * made;
        }
        const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (const RuntimeCase& fresh : cases) {
            vorn::synthesizeCase(config, fresh, calculator, nullptr, nullptr, vorn::DepositionPath::SourceGrid,
                                 false);
        }
        best = std::min(best, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e3 / repeats);
    }
    return best;
}

void printComparison(const char* label, const PathComparison& p, double goalMs) {
    std::printf("  %-38s %8.3f  %8.3f  (goal %.0f ms)  x%.1f  %.1e\n", label, p.perSlabMs, p.gridMs, goalMs,
                p.perSlabMs / p.gridMs, p.largestDifference);
}

// (d) A gold-silver film on thick silicon as a map fit meets it: 4 keV
// channels, a 20 keV detector and two detectors, at 165 and 135 degrees.
// The CPU time per spectrum with the stopping tables reused (a change of
// thickness) and with the film's tables built afresh (a change of its
// composition, as every spectrum of a fit of concentrations brings).
void filmOnSilicon(int repeats) {
    const RuntimeCase film = caseOf({layer(200.0, {{"Au", 0.6}, {"Ag", 0.4}}), layer(1e6, {{"Si", 1.0}})});
    std::printf("(d) 200e15 at/cm2 Au0.6Ag0.4 on Si, 4 keV channels, 20 keV detector: CPU ms per spectrum\n");
    std::printf("  %-24s %10s %10s\n", "", "reused", "new film");
    double reusedSum = 0.0, freshSum = 0.0;
    for (const auto& [label, theta, beta] : {std::tuple{"detector at 165 degrees", 165.0, 15.0},
                                            std::tuple{"detector at 135 degrees", 135.0, 45.0}}) {
        vorn::VornEngine engine;
        configure(engine, 1, false);
        engine.config.setup.set({{"ThetaDeg", theta},
                                 {"BetaDeg", beta},
                                 {"CalibrationOffset", 30.0},
                                 {"CalibrationLinear", 4.0},
                                 {"DetectorFwhmKeV", 20.0}},
                                true);
        engine.config.detector.set({{"Channels", std::int64_t{512}}}, true);
        const Timing reused = timePerSpectrum(engine, film, static_cast<std::size_t>(repeats));
        // A new gold share in every spectrum: the film's tables are new, the substrate's are reused.
        static int made = 0;
        std::vector<RuntimeCase> fits(static_cast<std::size_t>(repeats), film);
        for (RuntimeCase& fit : fits) fit.layers[0].isotopes[0].amount += 1e-9 * ++made;
        double fresh = 1e300;
        for (int round = 0; round < 5; ++round) {
            const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            engine.simulateBatch(fits);
            fresh = std::min(fresh, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e3 / repeats);
            for (RuntimeCase& fit : fits) fit.layers[0].isotopes[0].amount += 1e-9 * ++made;
        }
        std::printf("  %-24s %10.3f %10.3f\n", label, reused.cpuMs, fresh);
        reusedSum += reused.cpuMs;
        freshSum += fresh;
    }
    std::printf("  %-24s %10.3f %10.3f\n", "both detectors", reusedSum, freshSum);
}

}  // namespace

int main(int argc, char** argv) {
    // "film" measures the film case alone (for a profiler).
    if (argc > 1 && std::string(argv[1]) == "film") {
        filmOnSilicon(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20);
        return 0;
    }
    const RuntimeCase thickSilicon = caseOf({layer(1e6, {{"Si", 1.0}})});
    const RuntimeCase goldOnSilicon = caseOf({layer(200.0, {{"Au", 1.0}}), layer(1e6, {{"Si", 1.0}})});
    const RuntimeCase threeLayers =
        caseOf({layer(300.0, {{"Ti", 1.0}, {"O", 2.0}, {"N", 0.5}, {"C", 0.3}, {"Ta", 0.1}}),
                layer(800.0, {{"Si", 1.0}, {"O", 1.5}, {"Al", 0.4}, {"Fe", 0.1}, {"Hf", 0.05}}),
                layer(1e6, {{"Si", 1.0}, {"Ge", 0.2}, {"C", 0.1}, {"B", 0.01}, {"As", 0.01}})});

    vorn::VornEngine serial;
    configure(serial, 1, false);
    std::printf("Vorn spectrum synthesis, one thread: CPU ms per spectrum, per-slab deposition (the earlier\n");
    std::printf("design) and source grid (now used), speed-up, largest difference per channel / spectrum maximum\n");
    std::printf("  %-38s %8s  %8s\n", "", "per-slab", "grid");
    printComparison("(a) thick Si", comparePaths(serial.configuration(), thickSilicon, 10), 1.0);
    printComparison("(b) 200e15 at/cm2 Au on Si", comparePaths(serial.configuration(), goldOnSilicon, 10), 1.0);
    printComparison("(c) three layers, five elements each", comparePaths(serial.configuration(), threeLayers, 4),
                    5.0);
    vorn::Config highResolution = serial.configuration();
    highResolution.setup.set({{"DetectorFwhmKeV", 2.0}}, true);
    printComparison("(b) with a 2 keV detector", comparePaths(highResolution, goldOnSilicon, 4), 3.0);
    const ConvergedDifference converged = convergedDifference(highResolution, goldOnSilicon);
    std::printf("  (b) with a 2 keV detector against slabs of 0.1 keV on channels of 1/8 keV (converged):\n");
    std::printf("  per-slab %.1e, grid %.1e of the maximum\n", converged.perSlab, converged.grid);
    std::printf("  The thread reuses the stopping tables of layers it met lately (thickness changes); with\n");
    std::printf("  tables built for every spectrum the grid takes (b) %.3f ms, (c) %.3f ms, 2 keV %.3f ms\n",
                freshCompositionMs(serial.configuration(), goldOnSilicon, 10),
                freshCompositionMs(serial.configuration(), threeLayers, 4),
                freshCompositionMs(highResolution, goldOnSilicon, 4));
    const Timing b = timePerSpectrum(serial, goldOnSilicon, 10);
    std::printf("  (b) through the engine's batch: %.3f ms wall, %.3f ms CPU per spectrum\n", b.wallMs, b.cpuMs);
    filmOnSilicon(20);

    // Slabs one channel wide (a 2 keV detector) and a line shape of the same
    // width in every slab (no straggling), so that the work per slab is the
    // same in both substrates and the slab walk, not the per-case set-up,
    // decides the time.
    vorn::VornEngine fine;
    configure(fine, 1, false);
    fine.config.setup.set({{"DetectorFwhmKeV", 2.0}}, true);
    fine.config.calculation.set({{"Straggling", false}}, true);
    const RuntimeCase thin = caseOf({layer(200.0, {{"Au", 1.0}}), layer(2500.0, {{"Si", 1.0}})});
    const RuntimeCase twice = caseOf({layer(200.0, {{"Au", 1.0}}), layer(5000.0, {{"Si", 1.0}})});
    const Timing tThin = timePerSpectrum(fine, thin, 20);
    const Timing tTwice = timePerSpectrum(fine, twice, 20);
    std::printf("Linearity: Si substrate of 2500 and 5000e15 at/cm2 under the Au film (twice the slabs)\n");
    std::printf("  CPU %8.3f ms -> %8.3f ms: ratio %.2f (linear: about 2, limit 2.2)\n", tThin.cpuMs, tTwice.cpuMs,
                tTwice.cpuMs / tThin.cpuMs);

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    vorn::VornEngine parallel;
    configure(parallel, cores, true);
    const std::size_t batch = 32 * cores;
    const Timing single = timePerSpectrum(serial, goldOnSilicon, batch);
    const Timing all = timePerSpectrum(parallel, goldOnSilicon, batch);
    std::printf("Batch of %zu spectra (b) on %u threads, best of five batches\n", batch, cores);
    std::printf("  %.1f spectra/s on one thread, %.1f spectra/s on %u: parallel efficiency %.2f (wall time;\n",
                1000.0 / single.wallMs, 1000.0 / all.wallMs, cores, single.wallMs / (all.wallMs * cores));
    std::printf("  meaningful only on otherwise idle cores)\n");
    std::printf("  CPU per spectrum %.3f ms on one thread, %.3f ms summed over %u threads: %.2f (below 1: the\n",
                single.processCpuMs, all.processCpuMs, cores, single.processCpuMs / all.processCpuMs);
    std::printf("  threads' own overhead and contention; independent of other load on the machine)\n");
    return 0;
}
