// The result store under a desktop program's load, measured in one run:
// 65,536 sample points with three-layer stacks, a depth slider swept over
// 2,000 positions (and again at a resolution of 100 steps), results arriving
// while the maps are read. Prints the process memory and the times of a map
// on a cache hit and miss and of one result update.
// Goals: memory bounded by the cache limit, a cache hit under 1 ms, an update
// under 0.1 ms.
#include "config/LayerModelConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace dorvane;
using Clock = std::chrono::steady_clock;

namespace {

// 65,536 samples form a 256 by 256 grid: sampleName and setPosition split the index by 256.
constexpr std::size_t kSamples = 65536;
constexpr int kSliderPositions = 2000;

// Resident memory of the process in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median = 0.0;
    double worst = 0.0;
};

// Takes its own copy to sort; for even counts the median is the upper middle value, and the vector
// must not be empty.
Spread spreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

class ThreeLayers : public LayerModelConfig {
public:
    // Three constant layers of 100, 300 and 600, the middle one a mixture of O and Si.
    ThreeLayers() {
        values["NumberOfLayers"] = std::int64_t{3};
        values["ThicknessPerLayer"] = std::vector<std::int64_t>{100, 300, 600};
        values["ElementsPerLayer"] = std::vector<std::string>{"Au:1", "O:0.6,Si:0.4", "Si:1"};
        values["Parameterization"] = std::vector<std::string>(3, "Constant");
        values["Parameterization_Degree"] = std::vector<std::int64_t>(3, 0);
        values["N_sublayers"] = std::vector<std::int64_t>(3, 1);
        values["Discretization_scaling"] = std::vector<std::string>(3, "Linear");
        values["UseLayerRoughness"] = std::vector<bool>(3, false);
        values["UseLayerPorosity"] = std::vector<bool>(3, false);
    }
};

// The RBS part of the breakdown is half of chi2, and Thickness_1 runs 50 to 149 with i % 100.
ResultEntry resultOf(std::size_t i, double chi2) {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.chi2 = chi2;
    entry.breakdown["RBS"] = chi2 / 2.0;
    entry.parameters["Thickness_1"] = 50.0 + static_cast<double>(i % 100);
    return entry;
}

// sampleName(300) gives "P1_44", the row and column used by setPosition.
std::string sampleName(std::size_t i) { return "P" + std::to_string(i / 256) + "_" + std::to_string(i % 256); }

// One sweep of the slider over [0, maxDepth]: the mean and worst time of a map.
Spread sweep(const ResultRepository& store, const char* quantity, double maxDepth) {
    std::vector<double> times;
    times.reserve(kSliderPositions);
    for (int position = 0; position < kSliderPositions; ++position) {
        // Depths run from 0 up to and including maxDepth: position 1999 gives maxDepth exactly.
        const double depth = maxDepth * position / (kSliderPositions - 1);
        const auto start = Clock::now();
        const auto plot = store.get2DPlotData(quantity, depth);
        times.push_back(millisecondsSince(start));
        if (plot.values.size() != kSamples) std::printf("  wrong map size %zu\n", plot.values.size());
    }
    return spreadOf(times);
}

}  // namespace

int main() {
    // Line buffering makes each result line appear as soon as it is printed, even when stdout is a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("result store bench: %zu samples, slider of %d positions\n", kSamples, kSliderPositions);
    std::printf("memory at start: %.1f MiB\n", residentMiB());

    ResultRepository store(nullptr);
    const ThreeLayers layers;
    LayerModel model(layers);
    // Copy of the model's own parameters, passed with every updateLayerCache as the values not
    // given by a sample.
    const auto defaults = model.parameters;
    auto start = Clock::now();
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::string sample = sampleName(i);
        store.addOrUpdate(sample, resultOf(i, 1.0 + static_cast<double>(i % 977)));
        store.setPosition(sample, static_cast<double>(i % 256), static_cast<double>(i / 256));
        // Each sample gets its result, its grid position and its layer stack, in this order,
        // before any map is read.
        store.updateLayerCache(sample, {{"Thickness_1", 50.0 + static_cast<double>(i % 100)}}, model, defaults);
    }
    std::printf("filled in %.0f ms; memory %.1f MiB; maximum depth %.0f\n", millisecondsSince(start), residentMiB(),
                store.getMaxDepth());
    const double maxDepth = store.getMaxDepth();

    std::printf("\ncache limit %.0f MiB (default)\n",
                static_cast<double>(ResultRepository::kDefaultPlotCacheBytes) / (1 << 20));
    for (const char* quantity : {"Si"}) {
        // Two sweeps of the same depths, so the second shows what the cache kept from the first.
        for (int round = 1; round <= 2; ++round) {
            const Spread spread = sweep(store, quantity, maxDepth);
            std::printf("sweep %d of %s: median %.3f ms, worst %.3f ms per map; %zu maps cached, %.1f MiB; "
                        "memory %.1f MiB\n",
                        round, quantity, spread.median, spread.worst, store.plotCacheCount(),
                        static_cast<double>(store.plotCacheBytes()) / (1 << 20), residentMiB());
        }
    }

    // Repeats the sweep with a depth resolution of a hundredth of the maximum depth.
    store.setDepthResolution(maxDepth / 100.0);
    for (int round = 1; round <= 2; ++round) {
        const Spread spread = sweep(store, "Si", maxDepth);
        std::printf("resolution %.1f, sweep %d of Si: median %.3f ms, worst %.3f ms per map; %zu maps cached\n",
                    maxDepth / 100.0, round, spread.median, spread.worst, store.plotCacheCount());
    }

    std::vector<double> hits;
    // 200 maps at one depth: all but the first read what the first left in the cache.
    for (int i = 0; i < 200; ++i) {
        start = Clock::now();
        store.get2DPlotData("Si", maxDepth / 2.0);
        hits.push_back(millisecondsSince(start));
    }
    const Spread hit = spreadOf(hits);
    std::printf("\nmap on a cache hit: median %.3f ms, worst %.3f ms\n", hit.median, hit.worst);

    // Results arrive while a view reads its map after every 100 of them.
    std::vector<double> updates;
    std::vector<double> reads;
    for (std::size_t i = 0; i < 20000; ++i) {
        // 7919 is odd, so multiplying by it modulo 65,536 never repeats within 65,536 steps: the
        // 20,000 updates touch distinct samples.
        const std::size_t index = (i * 7919) % kSamples;
        const ResultEntry entry = resultOf(index, 0.5 + static_cast<double>(i % 13));
        start = Clock::now();
        store.addOrUpdate(sampleName(index), entry);
        updates.push_back(millisecondsSince(start));
        // After every 100th update the Chi2 map at depth 0 is read, 200 reads in all.
        if (i % 100 == 99) {
            start = Clock::now();
            store.get2DPlotData("Chi2", 0.0);
            reads.push_back(millisecondsSince(start));
        }
    }
    const Spread update = spreadOf(updates);
    const Spread read = spreadOf(reads);
    std::printf("result update while reading: median %.4f ms, worst %.3f ms; map after 100 updates: median %.3f ms\n",
                update.median, update.worst, read.median);

    std::vector<double> rebuilds;
    for (std::size_t i = 0; i < 2000; ++i) {
        // 104729 is odd as well, so the 2,000 layer stack updates also fall on distinct samples.
        const std::size_t index = (i * 104729) % kSamples;
        start = Clock::now();
        store.updateLayerCache(sampleName(index), {{"Thickness_1", 60.0}}, model, defaults);
        rebuilds.push_back(millisecondsSince(start));
    }
    std::printf("layer stack update: median %.4f ms\n", spreadOf(rebuilds).median);

    // 16 << 20 bytes is 16 MiB; the resolution goes back to 0 before a last sweep shows what the
    // smaller limit keeps.
    store.setPlotCacheLimit(std::size_t{16} << 20);
    store.setDepthResolution(0.0);
    sweep(store, "Si", maxDepth);
    std::printf("\ncache limit 16 MiB: %zu maps cached, %.1f MiB; memory %.1f MiB\n", store.plotCacheCount(),
                static_cast<double>(store.plotCacheBytes()) / (1 << 20), residentMiB());
    return 0;
}
