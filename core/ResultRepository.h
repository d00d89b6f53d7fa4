#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/LayerParameters.h"
#include "core/ResultEntry.h"

namespace dorvane {

class InputConfig;
class LayerModel;

// The latest fit result of every sample point, with sample positions, the
// samples' layer stacks and the per-quantity maps that the views draw.
//
// One thread writes (the desktop program's GUI thread); solver threads read
// through snapshot(), which never waits for a writer once it is current: a
// snapshot is an immutable map of shared entry pointers, rebuilt lazily after
// writes. A stored entry is replaced rather than changed; only its position
// is written in place, which solver threads do not read. So a snapshot may be
// held and read for as long as needed.
class ResultRepository {
public:
    using EntryMap = std::unordered_map<std::string, std::shared_ptr<ResultEntry>>;
    using Snapshot = std::shared_ptr<const EntryMap>;

    // One value per indexed sample; slot i belongs to the sample with index i.
    // An unfilled slot holds x = y = 0, value NaN and an empty sample name.
    struct PlotData {
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> values;
        std::vector<std::string> samples;
    };

    // A sample's layer stack rebuilt from its parameters, with memos of the
    // values computed from it; replaced whole, so memos never outlive it.
    struct LayerCache {
        std::vector<LayerParameters> layers;
        double totalDepth = 0.0;
        std::unordered_map<std::string, std::unordered_map<double, double>> depthValues;
        std::unordered_map<std::string, double> integratedValues;
    };

    struct PlotCache {
        std::vector<double> x;
        std::vector<double> y;
        std::vector<double> values;
        std::vector<std::string> samples;
    };

    // Reads only the sample list of config to size its position arrays; keeps
    // no pointer to it. config may be null.
    explicit ResultRepository(const InputConfig* config);

    ResultRepository(const ResultRepository&) = delete;
    ResultRepository& operator=(const ResultRepository&) = delete;

    // Stores a copy of entry with the next sequence number.
    void addOrUpdate(const std::string& sample, const ResultEntry& entry);
    std::optional<std::shared_ptr<ResultEntry>> get(const std::string& sample) const;
    Snapshot snapshot() const;
    void remove(const std::string& sample);
    void clear();
    void setPosition(const std::string& sample, double x, double y);
    std::optional<std::pair<double, double>> getPosition(const std::string& sample) const;
    std::optional<double> chi2ForSample(const std::string& sample) const;
    std::optional<double> chi2ForMethod(const std::string& method, const std::string& sample) const;

    // Rebuilds the sample's layer stack with model from baseParameters
    // overridden by parameters. The model keeps these values afterwards.
    // Returns false when anything failed.
    bool updateLayerCache(const std::string& sample, const std::unordered_map<std::string, double>& parameters,
                          LayerModel& model, const std::unordered_map<std::string, double>& baseParameters);
    PlotData get2DPlotData(const std::string& quantity, double depth) const;
    PlotData getIntegratedPlotData(const std::string& quantity) const;
    double getMaxDepth() const;
    double getMedianDepth() const;

private:
    void ensureSampleIndexLocked(const std::string& sample, const ResultEntry& entry, std::size_t& index) const;
    void resizeCachesForSampleLocked(std::size_t index) const;
    double valueForSampleLocked(const std::string& quantity, const std::string& sample, const ResultEntry& entry,
                                double depth) const;
    void updatePlotCachesForSample(const std::string& sample, std::size_t index, const ResultEntry& entry,
                                   const LayerCache& cache) const;
    void ensurePlotCacheCapacity(PlotCache& cache, std::size_t n) const;
    void fillPlotSlotLocked(PlotCache& cache, std::size_t index, const std::string& quantity,
                            const std::string& sample, const ResultEntry& entry, double depth) const;
    void insertDepthLocked(const std::string& sample, double depth);
    void eraseDepthLocked(const std::string& sample);
    void updateDepthStatsLocked();

    mutable std::mutex mutex;
    EntryMap entries;
    // Only touched through the atomic shared-pointer operations; never null.
    mutable Snapshot currentSnapshot;
    mutable std::atomic<bool> snapshotStale{false};
    mutable std::unordered_map<std::string, LayerCache> layerCaches;
    mutable std::unordered_map<std::string, std::unordered_map<double, PlotCache>> plotCaches;
    mutable std::unordered_map<std::string, std::uint64_t> sampleIndex;
    mutable std::vector<double> xs;
    mutable std::vector<double> ys;
    std::atomic<std::uint64_t> sequenceCounter{0};
    std::vector<double> sortedDepths;
    std::map<std::string, double> depthBySample;
    double medianDepth = 0.0;
    double maxDepth = 0.0;
};

}  // namespace dorvane
