#include "core/ResultRepository.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <variant>

#include "config/InputConfig.h"
#include "core/species/IsotopMass.h"
#include "core/LayerModel.h"
#include "core/species/SpeciesRegistry.h"

namespace dorvane {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
const std::string methodChi2Prefix = "Chi2-";

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char toLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char toUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The method name a quantity asks for: "Chi2-RBS" and "RBS" both mean RBS.
std::string methodOfQuantity(const std::string& quantity) {
    return startsWith(quantity, methodChi2Prefix) ? quantity.substr(methodChi2Prefix.size()) : quantity;
}

bool isIsotopeQuantity(const std::string& quantity) {
    if (quantity == "D" || quantity == "d" || quantity == "T" || quantity == "t") return true;
    if (quantity.empty()) return false;
    return isDigit(quantity.front()) || quantity.find('-') != std::string::npos;
}

// Mass-number-first spellings (12C, 56FE) become the key form C-12, Fe-56;
// D and T become the hydrogen isotopes. Anything else is returned unchanged.
std::string normalizeIsotopeQuantity(const std::string& quantity) {
    if (quantity == "D" || quantity == "d") return "H-2";
    if (quantity == "T" || quantity == "t") return "H-3";
    if (quantity.empty() || !isDigit(quantity.front())) return quantity;
    std::size_t position = 0;
    while (position < quantity.size() && isDigit(quantity[position])) ++position;
    const std::string massNumber = quantity.substr(0, position);
    const std::size_t symbolStart = position;
    while (position < quantity.size() && isLetter(quantity[position])) ++position;
    std::string symbol = quantity.substr(symbolStart, position - symbolStart);
    if (massNumber.empty() || symbol.empty()) return quantity;
    symbol.front() = toUpper(symbol.front());
    std::transform(symbol.begin() + 1, symbol.end(), symbol.begin() + 1, toLower);
    return symbol + "-" + massNumber;
}

// One spelling per isotope name, so that c-12 and C-12 compare equal.
std::string canonicalSpelling(const std::string& text) {
    std::string result;
    bool firstLetter = true;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (isLetter(c)) {
            result += firstLetter ? toUpper(c) : toLower(c);
            firstLetter = false;
        } else if (isDigit(c) || c == '-') {
            result += c;
        }
    }
    return result.empty() ? text : result;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i])) return false;
    }
    return true;
}

// A quantity whose values come from the samples' layer stacks.
bool isLayerQuantity(const std::string& quantity) {
    if (quantity == "Depth" || quantity == "Chi2" || startsWith(quantity, methodChi2Prefix)) return false;
    return isIsotopeQuantity(quantity) || IsotopMass::elementBySymbol(quantity) != nullptr;
}

// Which layer elements a quantity counts, worked out once per request.
// An element quantity counts element entries that carry the natural isotope
// mix (or any entry of a mono-isotopic element); an isotope quantity counts
// only entries that hold exactly that one isotope.
class SpeciesSelector {
public:
    explicit SpeciesSelector(const std::string& quantity) {
        if (!isIsotopeQuantity(quantity)) {
            elementName = quantity;
            const IsotopMass::ElementInfo* info = IsotopMass::elementBySymbol(quantity);
            monoIsotopic = info != nullptr && info->isotopeCount < 2;
            return;
        }
        isotopeQuantity = true;
        const std::string normalized = normalizeIsotopeQuantity(quantity);
        const std::vector<IsotopeFraction> shares = SpeciesRegistry::instance().resolveIsotopes(normalized);
        if (shares.empty() || shares.front().element.empty()) {
            matchesNothing = true;
            return;
        }
        elementName = shares.front().element;
        isotopeName = canonicalSpelling(normalized);
    }

    double shareIn(const LayerParameters& layer) const {
        if (matchesNothing) return 0.0;
        double sum = 0.0;
        for (const LayerElement& element : layer.elements) {
            if (!equalsIgnoreCase(element.name, elementName)) continue;
            if (isotopeQuantity) {
                if (element.isotopes.size() == 1 && canonicalSpelling(element.isotopes.front().isotope) == isotopeName) {
                    sum += element.concentration;
                }
            } else if (element.isotopes.size() > 1 || monoIsotopic) {
                sum += element.concentration;
            }
        }
        return sum;
    }

private:
    bool isotopeQuantity = false;
    bool matchesNothing = false;
    bool monoIsotopic = false;
    std::string elementName;
    std::string isotopeName;
};

// The share of a species in the layer that holds the depth; a depth on a
// boundary belongs to the upper layer, one below the stack to the last layer.
std::optional<double> layerValueAtDepth(const ResultRepository::LayerCache& cache, const std::string& quantity,
                                        double depth) {
    if (cache.layers.empty() || !std::isfinite(depth)) return std::nullopt;
    const double target = std::max(0.0, depth);
    const LayerParameters* holder = &cache.layers.back();
    double reached = 0.0;
    for (const LayerParameters& layer : cache.layers) {
        reached += layer.thickness;
        if (reached >= target) {
            holder = &layer;
            break;
        }
    }
    return SpeciesSelector(quantity).shareIn(*holder);
}

// The thickness-weighted mean share of a species over the whole stack.
std::optional<double> layerValueIntegrated(const ResultRepository::LayerCache& cache, const std::string& quantity) {
    if (cache.layers.empty()) return std::nullopt;
    const SpeciesSelector selector(quantity);
    double totalThickness = 0.0;
    double weightedSum = 0.0;
    for (const LayerParameters& layer : cache.layers) {
        const double thickness = layer.thickness;
        if (!std::isfinite(thickness) || thickness <= 0.0) continue;
        totalThickness += thickness;
        weightedSum += thickness * selector.shareIn(layer);
    }
    return totalThickness > 0.0 ? weightedSum / totalThickness : 0.0;
}

}  // namespace

ResultRepository::ResultRepository(const InputConfig* config) : currentSnapshot(std::make_shared<const EntryMap>()) {
    if (config == nullptr) return;
    try {
        const SettingValue& value = config->analysis.get("Sample_list");
        if (const auto* names = std::get_if<std::vector<std::string>>(&value); names != nullptr && !names->empty()) {
            xs.reserve(names->size());
            ys.reserve(names->size());
        }
    } catch (...) {
        // The list only sizes the position arrays; without it the store starts empty all the same.
    }
}

void ResultRepository::addOrUpdate(const std::string& sample, const ResultEntry& entry) {
    std::lock_guard<std::mutex> lock(mutex);
    auto stored = std::make_shared<ResultEntry>(entry);
    stored->sequence = sequenceCounter.fetch_add(1) + 1;
    entries[sample] = stored;
    std::size_t index = 0;
    ensureSampleIndexLocked(sample, *stored, index);
    resizeCachesForSampleLocked(index);
    const auto layerCache = layerCaches.find(sample);
    if (layerCache != layerCaches.end() && !layerCache->second.layers.empty()) {
        updatePlotCachesForSample(sample, index, *stored, layerCache->second);
    } else {
        // Without a layer stack there is no later layer-cache update that would
        // refresh this sample's slots, so a cached map would keep its old result.
        for (auto& [quantity, byDepth] : plotCaches) {
            for (auto& [depth, plot] : byDepth) {
                ensurePlotCacheCapacity(plot, index + 1);
                fillPlotSlotLocked(plot, index, quantity, sample, *stored, depth);
            }
        }
    }
    snapshotStale.store(true);
}

std::optional<std::shared_ptr<ResultEntry>> ResultRepository::get(const std::string& sample) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(sample);
    if (found == entries.end()) return std::nullopt;
    return found->second;
}

ResultRepository::Snapshot ResultRepository::snapshot() const {
    if (!snapshotStale.load()) return std::atomic_load(&currentSnapshot);
    std::lock_guard<std::mutex> lock(mutex);
    if (!snapshotStale.load()) return std::atomic_load(&currentSnapshot);
    // Only the pointers are copied: the entries are shared with the store,
    // which replaces them instead of changing them.
    auto rebuilt = std::make_shared<EntryMap>();
    rebuilt->max_load_factor(entries.max_load_factor());
    rebuilt->rehash(entries.bucket_count());
    rebuilt->insert(entries.begin(), entries.end());
    Snapshot published = std::move(rebuilt);
    std::atomic_store(&currentSnapshot, published);
    snapshotStale.store(false);
    return published;
}

void ResultRepository::remove(const std::string& sample) {
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<std::size_t> removedIndex;
    if (const auto found = sampleIndex.find(sample); found != sampleIndex.end()) {
        removedIndex = static_cast<std::size_t>(found->second);
        sampleIndex.erase(found);
    }
    entries.erase(sample);
    layerCaches.erase(sample);
    eraseDepthLocked(sample);
    updateDepthStatsLocked();
    if (removedIndex) {
        // Close the gap so that indices stay dense and slot i stays sample i's.
        const std::size_t index = *removedIndex;
        const auto eraseAt = [index](auto& values) {
            if (index < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
        };
        eraseAt(xs);
        eraseAt(ys);
        for (auto& [name, otherIndex] : sampleIndex) {
            if (otherIndex > index) --otherIndex;
        }
        for (auto& [quantity, byDepth] : plotCaches) {
            for (auto& [depth, plot] : byDepth) {
                eraseAt(plot.x);
                eraseAt(plot.y);
                eraseAt(plot.values);
                eraseAt(plot.samples);
            }
        }
    }
    snapshotStale.store(true);
}

void ResultRepository::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    plotCaches.clear();
    entries.clear();
    layerCaches.clear();
    sampleIndex.clear();
    xs.clear();
    ys.clear();
    sortedDepths.clear();
    depthBySample.clear();
    medianDepth = 0.0;
    maxDepth = 0.0;
    snapshotStale.store(true);
}

void ResultRepository::setPosition(const std::string& sample, double x, double y) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find(sample);
    if (found == entries.end() || !found->second) {
        found = entries.insert_or_assign(sample, std::make_shared<ResultEntry>()).first;
    }
    ResultEntry& stored = *found->second;
    // Written in place: solver threads that share this entry through a
    // snapshot never read the position.
    stored.x = x;
    stored.y = y;
    std::size_t index = 0;
    ensureSampleIndexLocked(sample, stored, index);
    resizeCachesForSampleLocked(index);
    xs[index] = x;
    ys[index] = y;
    for (auto& [quantity, byDepth] : plotCaches) {
        for (auto& [depth, plot] : byDepth) {
            if (index < plot.x.size()) plot.x[index] = x;
            if (index < plot.y.size()) plot.y[index] = y;
        }
    }
    snapshotStale.store(true);
}

std::optional<std::pair<double, double>> ResultRepository::getPosition(const std::string& sample) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(sample);
    if (found == entries.end() || !found->second) return std::nullopt;
    const ResultEntry& entry = *found->second;
    if (std::isnan(entry.x) || std::isnan(entry.y)) return std::nullopt;
    return std::make_pair(entry.x, entry.y);
}

std::optional<double> ResultRepository::chi2ForSample(const std::string& sample) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(sample);
    if (found == entries.end() || !found->second) return std::nullopt;
    return found->second->chi2;
}

std::optional<double> ResultRepository::chi2ForMethod(const std::string& method, const std::string& sample) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(sample);
    if (found == entries.end() || !found->second) return std::nullopt;
    const auto value = found->second->breakdown.find(method);
    if (value == found->second->breakdown.end()) return std::nullopt;
    return value->second;
}

void ResultRepository::ensureSampleIndexLocked(const std::string& sample, const ResultEntry& entry,
                                               std::size_t& index) const {
    if (const auto found = sampleIndex.find(sample); found != sampleIndex.end()) {
        index = static_cast<std::size_t>(found->second);
        if (index >= xs.size()) resizeCachesForSampleLocked(index);
        return;
    }
    index = sampleIndex.size();
    sampleIndex.emplace(sample, index);
    const bool positionKnown = !std::isnan(entry.x) && !std::isnan(entry.y);
    xs.push_back(positionKnown ? entry.x : 0.0);
    ys.push_back(positionKnown ? entry.y : 0.0);
}

void ResultRepository::resizeCachesForSampleLocked(std::size_t index) const {
    if (index >= xs.size()) xs.resize(index + 1, 0.0);
    if (index >= ys.size()) ys.resize(index + 1, 0.0);
    for (auto& [quantity, byDepth] : plotCaches) {
        for (auto& [depth, plot] : byDepth) ensurePlotCacheCapacity(plot, index + 1);
    }
}

double ResultRepository::valueForSampleLocked(const std::string& quantity, const std::string& sample,
                                              const ResultEntry& entry, double depth) const {
    if (quantity == "Chi2") return entry.chi2;
    const auto layerCache = layerCaches.find(sample);
    if (quantity == "Depth") return layerCache == layerCaches.end() ? 0.0 : layerCache->second.totalDepth;
    if (const auto method = entry.breakdown.find(methodOfQuantity(quantity)); method != entry.breakdown.end()) {
        return method->second;
    }
    if (const auto parameter = entry.parameters.find(quantity); parameter != entry.parameters.end()) {
        return parameter->second;
    }
    if (layerCache == layerCaches.end()) return notANumber;
    LayerCache& cache = layerCache->second;
    if (const auto memo = cache.depthValues.find(quantity); memo != cache.depthValues.end()) {
        if (const auto value = memo->second.find(depth); value != memo->second.end()) return value->second;
    }
    const std::optional<double> value = layerValueAtDepth(cache, quantity, depth);
    if (!value) return 0.0;
    cache.depthValues[quantity][depth] = *value;
    return *value;
}

void ResultRepository::updatePlotCachesForSample(const std::string& sample, std::size_t index,
                                                 const ResultEntry& entry, const LayerCache& cache) const {
    if (cache.layers.empty()) return;
    for (auto& [quantity, byDepth] : plotCaches) {
        for (auto& [depth, plot] : byDepth) {
            ensurePlotCacheCapacity(plot, index + 1);
            plot.samples[index] = sample;
            plot.x[index] = index < xs.size() ? xs[index] : 0.0;
            plot.y[index] = index < ys.size() ? ys[index] : 0.0;
            double& value = plot.values[index];
            if (quantity == "Depth") {
                value = cache.totalDepth;
            } else if (quantity == "Chi2") {
                value = entry.chi2;
            } else if (const auto memo = cache.depthValues.find(quantity); memo != cache.depthValues.end()) {
                if (const auto memoised = memo->second.find(depth); memoised != memo->second.end()) {
                    value = memoised->second;
                }
            } else if (const auto method = entry.breakdown.find(methodOfQuantity(quantity));
                       method != entry.breakdown.end()) {
                value = method->second;
            } else if (const auto parameter = entry.parameters.find(quantity); parameter != entry.parameters.end()) {
                value = parameter->second;
            }
        }
    }
}

void ResultRepository::ensurePlotCacheCapacity(PlotCache& cache, std::size_t n) const {
    if (cache.x.size() < n) cache.x.resize(n, 0.0);
    if (cache.y.size() < n) cache.y.resize(n, 0.0);
    if (cache.values.size() < n) cache.values.resize(n, notANumber);
    if (cache.samples.size() < n) cache.samples.resize(n);
}

void ResultRepository::fillPlotSlotLocked(PlotCache& cache, std::size_t index, const std::string& quantity,
                                          const std::string& sample, const ResultEntry& entry, double depth) const {
    cache.samples[index] = sample;
    cache.x[index] = index < xs.size() ? xs[index] : 0.0;
    cache.y[index] = index < ys.size() ? ys[index] : 0.0;
    cache.values[index] = valueForSampleLocked(quantity, sample, entry, depth);
}

bool ResultRepository::updateLayerCache(const std::string& sample,
                                        const std::unordered_map<std::string, double>& parameters, LayerModel& model,
                                        const std::unordered_map<std::string, double>& baseParameters) {
    std::unordered_map<std::string, double> merged = baseParameters;
    for (const auto& [name, value] : parameters) merged[name] = value;

    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    try {
        // The model is the caller's; building the stack needs no lock.
        model.setParameters(merged);
        LayerCache rebuilt;
        rebuilt.layers = model.buildLayerStack(model.sublayerCounts);
        for (const LayerParameters& layer : rebuilt.layers) rebuilt.totalDepth += layer.thickness;

        lock.lock();
        auto found = entries.find(sample);
        if (found == entries.end() || !found->second) {
            auto created = std::make_shared<ResultEntry>();
            created->parameters = merged;
            found = entries.insert_or_assign(sample, std::move(created)).first;
        }
        std::shared_ptr<ResultEntry>& stored = found->second;
        if (stored->parameters.empty() && !merged.empty()) {
            // Solver threads may be reading the stored entry through a snapshot,
            // so it is replaced by a filled copy (same sequence) instead of being
            // written; the next snapshot shows the copy.
            auto filled = std::make_shared<ResultEntry>(*stored);
            filled->parameters = merged;
            stored = std::move(filled);
            snapshotStale.store(true);
        }
        const std::shared_ptr<ResultEntry> entry = stored;

        for (const auto& [quantity, byDepth] : plotCaches) {
            if (!isLayerQuantity(quantity)) continue;
            for (const auto& [depth, plot] : byDepth) {
                if (const auto value = layerValueAtDepth(rebuilt, quantity, depth)) {
                    rebuilt.depthValues[quantity][depth] = *value;
                }
            }
        }
        LayerCache& cache = layerCaches[sample] = std::move(rebuilt);
        insertDepthLocked(sample, cache.totalDepth);
        std::size_t index = 0;
        ensureSampleIndexLocked(sample, *entry, index);
        resizeCachesForSampleLocked(index);
        updatePlotCachesForSample(sample, index, *entry, cache);
        updateDepthStatsLocked();
        return true;
    } catch (...) {
        return false;
    }
}

ResultRepository::PlotData ResultRepository::get2DPlotData(const std::string& quantity, double depth) const {
    std::lock_guard<std::mutex> lock(mutex);
    // A NaN depth never equals a cached one, so keeping its map would only add
    // a cache that no later request finds; it is computed afresh instead.
    PlotCache uncached;
    bool existed = false;
    PlotCache* plot = &uncached;
    if (!std::isnan(depth)) {
        auto& byDepth = plotCaches[quantity];
        existed = byDepth.count(depth) > 0;
        plot = &byDepth[depth];
    }
    const std::size_t sampleCount = sampleIndex.size();
    const std::size_t filledBefore = plot->samples.size();
    ensurePlotCacheCapacity(*plot, sampleCount);

    bool refill = false;
    if (!existed || filledBefore >= sampleCount) {
        refill = !existed || std::any_of(plot->samples.begin(), plot->samples.end(),
                                         [](const std::string& name) { return name.empty(); });
        if (!existed && isLayerQuantity(quantity)) {
            for (auto& [sample, cache] : layerCaches) {
                if (const auto value = layerValueAtDepth(cache, quantity, depth)) {
                    cache.depthValues[quantity][depth] = *value;
                }
            }
        }
    } else {
        // Only samples indexed since the last request lack their slot.
        for (const auto& [sample, entry] : entries) {
            if (!entry) continue;
            const auto found = sampleIndex.find(sample);
            if (found == sampleIndex.end() || found->second < filledBefore) continue;
            fillPlotSlotLocked(*plot, static_cast<std::size_t>(found->second), quantity, sample, *entry, depth);
        }
    }
    if (refill) {
        for (const auto& [sample, entry] : entries) {
            if (!entry) continue;
            std::size_t index = 0;
            ensureSampleIndexLocked(sample, *entry, index);
            resizeCachesForSampleLocked(index);
            ensurePlotCacheCapacity(*plot, index + 1);
            fillPlotSlotLocked(*plot, index, quantity, sample, *entry, depth);
        }
    }
    return PlotData{plot->x, plot->y, plot->values, plot->samples};
}

ResultRepository::PlotData ResultRepository::getIntegratedPlotData(const std::string& quantity) const {
    std::lock_guard<std::mutex> lock(mutex);
    PlotData result;
    const auto grow = [&result](std::size_t n) {
        if (result.x.size() >= n) return;
        result.x.resize(n, 0.0);
        result.y.resize(n, 0.0);
        result.values.resize(n, notANumber);
        result.samples.resize(n);
    };
    grow(sampleIndex.size());
    const bool layerQuantity = isLayerQuantity(quantity);
    for (const auto& [sample, entry] : entries) {
        if (!entry) continue;
        std::size_t index = 0;
        ensureSampleIndexLocked(sample, *entry, index);
        resizeCachesForSampleLocked(index);
        grow(index + 1);
        result.samples[index] = sample;
        result.x[index] = index < xs.size() ? xs[index] : 0.0;
        result.y[index] = index < ys.size() ? ys[index] : 0.0;
        const auto layerCache = layerCaches.find(sample);
        double& value = result.values[index];
        if (quantity == "Depth") {
            value = layerCache == layerCaches.end() ? 0.0 : layerCache->second.totalDepth;
        } else if (quantity == "Chi2") {
            value = entry->chi2;
        } else if (startsWith(quantity, methodChi2Prefix)) {
            const auto method = entry->breakdown.find(methodOfQuantity(quantity));
            value = method == entry->breakdown.end() ? notANumber : method->second;
        } else if (const auto parameter = entry->parameters.find(quantity); parameter != entry->parameters.end()) {
            value = parameter->second;
        } else if (layerQuantity && layerCache != layerCaches.end()) {
            LayerCache& cache = layerCache->second;
            if (const auto memo = cache.integratedValues.find(quantity); memo != cache.integratedValues.end()) {
                value = memo->second;
            } else if (const auto computed = layerValueIntegrated(cache, quantity)) {
                cache.integratedValues[quantity] = *computed;
                value = *computed;
            }
        }
    }
    return result;
}

double ResultRepository::getMaxDepth() const {
    std::lock_guard<std::mutex> lock(mutex);
    return maxDepth;
}

double ResultRepository::getMedianDepth() const {
    std::lock_guard<std::mutex> lock(mutex);
    return medianDepth;
}

void ResultRepository::insertDepthLocked(const std::string& sample, double depth) {
    if (const auto found = depthBySample.find(sample); found != depthBySample.end()) {
        if (found->second == depth) return;
        eraseDepthLocked(sample);
    }
    depthBySample[sample] = depth;
    sortedDepths.insert(std::lower_bound(sortedDepths.begin(), sortedDepths.end(), depth), depth);
}

void ResultRepository::eraseDepthLocked(const std::string& sample) {
    const auto found = depthBySample.find(sample);
    if (found == depthBySample.end()) return;
    const double depth = found->second;
    depthBySample.erase(found);
    const auto position = std::lower_bound(sortedDepths.begin(), sortedDepths.end(), depth);
    if (position != sortedDepths.end() && *position == depth) sortedDepths.erase(position);
}

void ResultRepository::updateDepthStatsLocked() {
    if (sortedDepths.empty()) {
        medianDepth = 0.0;
        maxDepth = 0.0;
        return;
    }
    const std::size_t count = sortedDepths.size();
    medianDepth = count % 2 == 1 ? sortedDepths[count / 2] : (sortedDepths[count / 2 - 1] + sortedDepths[count / 2]) / 2.0;
    maxDepth = sortedDepths.back();
}

}  // namespace dorvane
