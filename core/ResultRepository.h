#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/LayerParameters.h"
#include "core/MedianTracker.h"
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
//
// The maps of get2DPlotData are cached per quantity and depth (quantised to
// the view's resolution), least recently used first out once their memory
// exceeds a limit. A write only notes which sample changed; a cached map
// catches up with the samples changed since it was last read, so writes cost
// the same however many maps are cached.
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
        std::unordered_map<std::string, double> integratedValues;
    };

    static constexpr std::size_t kDefaultPlotCacheBytes = std::size_t{128} << 20;

    // Reads only the sample list of config to size its position arrays; keeps
    // no pointer to it. config may be null.
    explicit ResultRepository(const InputConfig* config);

    ResultRepository(const ResultRepository&) = delete;
    ResultRepository& operator=(const ResultRepository&) = delete;

    // Stores entry with the next sequence number.
    void addOrUpdate(const std::string& sample, ResultEntry entry);
    std::optional<std::shared_ptr<ResultEntry>> get(const std::string& sample) const;
    Snapshot snapshot() const;
    void remove(const std::string& sample);
    void clear();
    void setPosition(const std::string& sample, double x, double y);
    std::optional<std::pair<double, double>> getPosition(const std::string& sample) const;
    std::optional<double> chi2ForSample(const std::string& sample) const;
    std::optional<double> chi2ForMethod(const std::string& method, const std::string& sample) const;

    // Rebuilds the sample's layer stack with model from baseParameters
    // overridden by parameters. The model keeps these values afterwards; the
    // sample's stored entry keeps the parameters it was stored with.
    // Returns false when anything failed.
    bool updateLayerCache(const std::string& sample, const std::unordered_map<std::string, double>& parameters,
                          LayerModel& model, const std::unordered_map<std::string, double>& baseParameters);
    // Values of a quantity per sample at a depth; a depth is first rounded to
    // the nearest multiple of the depth resolution (when one is set). A
    // sample whose fit did not finish has none (NaN), whatever its entry holds.
    PlotData get2DPlotData(const std::string& quantity, double depth) const;
    PlotData getIntegratedPlotData(const std::string& quantity) const;
    // Over the layer stacks of the samples whose fit finished; 0 without any.
    double getMaxDepth() const;
    double getMedianDepth() const;

    // The depth step the views can show (for example the slider's step);
    // 0 or anything not finite and positive keeps depths as given.
    void setDepthResolution(double step);
    // The memory the cached maps may take; older maps leave first.
    void setPlotCacheLimit(std::size_t bytes);
    std::size_t plotCacheBytes() const;
    std::size_t plotCacheCount() const;

private:
    struct PlotKey {
        std::string quantity;
        double depth = 0.0;
        bool operator==(const PlotKey& other) const { return quantity == other.quantity && depth == other.depth; }
    };
    struct PlotKeyHash {
        std::size_t operator()(const PlotKey& key) const;
    };
    struct PlotCache {
        std::vector<double> values;  // by sample index
        std::uint64_t generation = 0;  // the changes noted before this one are in values
        std::list<PlotKey>::iterator recent;
        std::size_t bytes = 0;
    };

    std::size_t indexSampleLocked(const std::string& sample, const ResultEntry& entry);
    void noteChangeLocked(std::size_t index);
    void dropPlotCachesLocked() const;
    void refreshPlotLocked(PlotCache& plot, const std::string& quantity, double depth) const;
    void evictPlotCachesLocked() const;
    // The depth statistics count the stack of a sample whose fit finished,
    // and no other: a fit that did not finish leaves the start values' stack.
    void countDepthLocked(const std::string& sample, const ResultEntry& entry);
    void insertDepthLocked(const std::string& sample, double depth);
    void eraseDepthLocked(const std::string& sample);
    void updateDepthStatsLocked();

    mutable std::mutex mutex;
    EntryMap entries;
    // Only touched through the atomic shared-pointer operations; never null.
    mutable Snapshot currentSnapshot;
    mutable std::atomic<bool> snapshotStale{false};
    mutable std::unordered_map<std::string, LayerCache> layerCaches;
    std::unordered_map<std::string, std::uint64_t> sampleIndex;
    std::vector<std::string> sampleNames;  // by index
    // Each sample's entry and stack by index, so that a map of many samples
    // looks none of them up by name.
    std::vector<const ResultEntry*> entryAt;
    std::vector<LayerCache*> stackAt;
    std::vector<double> xs;
    std::vector<double> ys;
    // Indices of the samples changed since the generation changeLogBase; a
    // map whose generation lies before it is filled afresh.
    std::vector<std::size_t> changeLog;
    std::uint64_t changeLogBase = 0;
    mutable std::unordered_map<PlotKey, PlotCache, PlotKeyHash> plotCaches;
    mutable std::list<PlotKey> recentPlots;  // most recently read first
    mutable std::size_t plotBytes = 0;
    std::size_t plotLimit = kDefaultPlotCacheBytes;
    double depthResolution = 0.0;
    std::atomic<std::uint64_t> sequenceCounter{0};
    MedianTracker depths;
    std::unordered_map<std::string, double> depthBySample;
    double medianDepth = 0.0;
    double maxDepth = 0.0;
};

}  // namespace dorvane
