#include "core/ResultRepository.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <optional>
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
std::optional<double> layerValueAtDepth(const ResultRepository::LayerCache& cache, const SpeciesSelector& selector,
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
    return selector.shareIn(*holder);
}

// The thickness-weighted mean share of a species over the whole stack.
std::optional<double> layerValueIntegrated(const ResultRepository::LayerCache& cache, const SpeciesSelector& selector) {
    if (cache.layers.empty()) return std::nullopt;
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

// The one rule that decides which stored value a quantity stands for, used
// by the cached maps at a depth and by the integrated maps alike. A sample
// whose fit did not finish has no value of any quantity (NaN). Otherwise, in
// order: "Chi2" is the sample's chi-square; "Depth" the total depth of its stack (0
// without one); a method's chi-square ("Chi2-M" or plain "M") when the
// sample has one for M; a parameter of that name; an element or isotope the
// share in the sample's stack (at the depth, or thickness-weighted over the
// stack; 0 where the stack gives none), the symbol in any letter case; NaN
// for anything else. Worked out
// once per request, so that a map of many samples parses the quantity once.
class QuantityResolver {
public:
    explicit QuantityResolver(const std::string& quantity)
        : quantity(quantity), method(methodOfQuantity(quantity)), isChi2(quantity == "Chi2"), isDepth(quantity == "Depth") {
        // An element symbol may come in any letter case ("si"); an isotope
        // name is normalised by the selector itself.
        std::string species = quantity;
        if (!isIsotopeQuantity(quantity) && IsotopMass::elementBySymbol(quantity) == nullptr) {
            species = canonicalSpelling(quantity);
        }
        layerQuantity = isLayerQuantity(species);
        if (layerQuantity) selector.emplace(species);
    }

    double atDepth(const ResultEntry& entry, const ResultRepository::LayerCache* stack, double depth) const {
        return resolve(entry, stack, [&](const ResultRepository::LayerCache& cache) {
            return layerValueAtDepth(cache, *selector, depth);
        });
    }

    double integrated(const ResultEntry& entry, ResultRepository::LayerCache* stack) const {
        return resolve(entry, stack, [&](const ResultRepository::LayerCache& cache) -> std::optional<double> {
            if (const auto memo = stack->integratedValues.find(quantity); memo != stack->integratedValues.end()) {
                return memo->second;
            }
            const std::optional<double> value = layerValueIntegrated(cache, *selector);
            if (value) stack->integratedValues[quantity] = *value;
            return value;
        });
    }

private:
    template <typename LayerValue>
    double resolve(const ResultEntry& entry, const ResultRepository::LayerCache* stack, LayerValue layerValue) const {
        if (!hasFittedValues(entry)) return notANumber;
        if (isChi2) return entry.chi2;
        if (isDepth) return stack == nullptr ? 0.0 : stack->totalDepth;
        if (!entry.breakdown.empty()) {
            if (const auto found = entry.breakdown.find(method); found != entry.breakdown.end()) return found->second;
        }
        if (!entry.parameters.empty()) {
            if (const auto found = entry.parameters.find(quantity); found != entry.parameters.end()) return found->second;
        }
        if (!layerQuantity || stack == nullptr) return notANumber;
        return layerValue(*stack).value_or(0.0);
    }

    const std::string& quantity;
    std::string method;
    bool isChi2;
    bool isDepth;
    bool layerQuantity = false;
    std::optional<SpeciesSelector> selector;
};

}  // namespace

std::size_t ResultRepository::PlotKeyHash::operator()(const PlotKey& key) const {
    return std::hash<std::string>()(key.quantity) * 31u + std::hash<double>()(key.depth);
}

ResultRepository::ResultRepository(const InputConfig* config) : currentSnapshot(std::make_shared<const EntryMap>()) {
    if (config == nullptr) return;
    try {
        const SettingValue& value = config->analysis.get("Sample_list");
        if (const auto* names = std::get_if<std::vector<std::string>>(&value); names != nullptr && !names->empty()) {
            xs.reserve(names->size());
            ys.reserve(names->size());
            sampleNames.reserve(names->size());
        }
    } catch (...) {
        // The list only sizes the position arrays; without it the store starts empty all the same.
    }
}

void ResultRepository::addOrUpdate(const std::string& sample, ResultEntry entry) {
    std::lock_guard<std::mutex> lock(mutex);
    auto stored = std::make_shared<ResultEntry>(std::move(entry));
    stored->sequence = sequenceCounter.fetch_add(1) + 1;
    entries[sample] = stored;
    const std::size_t index = indexSampleLocked(sample, *stored);
    entryAt[index] = stored.get();
    noteChangeLocked(index);
    countDepthLocked(sample, *stored);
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
        eraseAt(sampleNames);
        eraseAt(entryAt);
        eraseAt(stackAt);
        for (auto& [name, otherIndex] : sampleIndex) {
            if (otherIndex > index) --otherIndex;
        }
        // Every later slot moved: the cached maps are filled afresh when next read.
        dropPlotCachesLocked();
    }
    snapshotStale.store(true);
}

void ResultRepository::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    dropPlotCachesLocked();
    entries.clear();
    layerCaches.clear();
    sampleIndex.clear();
    sampleNames.clear();
    entryAt.clear();
    stackAt.clear();
    xs.clear();
    ys.clear();
    depths.clear();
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
    const std::size_t index = indexSampleLocked(sample, stored);
    entryAt[index] = &stored;
    // The maps read positions from xs and ys; only a new entry changes values.
    xs[index] = x;
    ys[index] = y;
    noteChangeLocked(index);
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

std::size_t ResultRepository::indexSampleLocked(const std::string& sample, const ResultEntry& entry) {
    if (const auto found = sampleIndex.find(sample); found != sampleIndex.end()) {
        return static_cast<std::size_t>(found->second);
    }
    const std::size_t index = sampleNames.size();
    sampleIndex.emplace(sample, index);
    sampleNames.push_back(sample);
    entryAt.push_back(&entry);
    stackAt.push_back(nullptr);
    const bool positionKnown = !std::isnan(entry.x) && !std::isnan(entry.y);
    xs.push_back(positionKnown ? entry.x : 0.0);
    ys.push_back(positionKnown ? entry.y : 0.0);
    return index;
}

void ResultRepository::noteChangeLocked(std::size_t index) {
    changeLog.push_back(index);
    // A map that has not been read for this many changes is cheaper to fill
    // afresh than to catch up; dropping the log keeps its memory bounded.
    if (changeLog.size() > std::max<std::size_t>(4096, sampleNames.size())) {
        changeLogBase += changeLog.size();
        changeLog.clear();
    }
}

void ResultRepository::dropPlotCachesLocked() const {
    plotCaches.clear();
    recentPlots.clear();
    plotBytes = 0;
}

void ResultRepository::refreshPlotLocked(PlotCache& plot, const std::string& quantity, double depth) const {
    const QuantityResolver resolver(quantity);
    const auto fill = [&](std::size_t index) {
        const ResultEntry* entry = entryAt[index];
        plot.values[index] = entry == nullptr ? notANumber : resolver.atDepth(*entry, stackAt[index], depth);
    };
    const std::uint64_t current = changeLogBase + changeLog.size();
    const bool fresh = plot.generation < changeLogBase || plot.values.empty();
    plot.values.resize(sampleNames.size(), notANumber);
    if (fresh) {
        for (std::size_t index = 0; index < sampleNames.size(); ++index) fill(index);
    } else {
        for (std::size_t i = static_cast<std::size_t>(plot.generation - changeLogBase); i < changeLog.size(); ++i) {
            if (changeLog[i] < plot.values.size()) fill(changeLog[i]);
        }
    }
    plot.generation = current;
}

void ResultRepository::evictPlotCachesLocked() const {
    while (plotBytes > plotLimit && !recentPlots.empty()) {
        const auto found = plotCaches.find(recentPlots.back());
        if (found != plotCaches.end()) {
            plotBytes -= found->second.bytes;
            plotCaches.erase(found);
        }
        recentPlots.pop_back();
    }
}

bool ResultRepository::updateLayerCache(const std::string& sample,
                                        const std::unordered_map<std::string, double>& parameters, LayerModel& model,
                                        const std::unordered_map<std::string, double>& baseParameters) {
    // The base values laid under the sample's own; a map of many points
    // rebuilds many stacks, so they go into the model one after the other
    // rather than through a merged copy.
    const auto merged = [&] {
        std::unordered_map<std::string, double> values = baseParameters;
        for (const auto& [name, value] : parameters) values[name] = value;
        return values;
    };

    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    try {
        // The model is the caller's; building the stack needs no lock.
        model.setParameters(baseParameters);
        model.setParameters(parameters);
        LayerCache rebuilt;
        rebuilt.layers = model.buildLayerStack(model.sublayerCounts);
        for (const LayerParameters& layer : rebuilt.layers) rebuilt.totalDepth += layer.thickness;

        lock.lock();
        auto found = entries.find(sample);
        if (found == entries.end() || !found->second) {
            auto created = std::make_shared<ResultEntry>();
            created->parameters = merged();
            found = entries.insert_or_assign(sample, std::move(created)).first;
        }
        // A stored entry keeps the values it was stored with: a result read
        // without parameters (a project that fits none) holds none, and a
        // save writes none into its row; its stack is the base values'.
        const std::shared_ptr<ResultEntry> entry = found->second;
        LayerCache& cache = layerCaches[sample] = std::move(rebuilt);
        const std::size_t index = indexSampleLocked(sample, *entry);
        entryAt[index] = entry.get();
        stackAt[index] = &cache;
        noteChangeLocked(index);
        countDepthLocked(sample, *entry);
        return true;
    } catch (...) {
        return false;
    }
}

ResultRepository::PlotData ResultRepository::get2DPlotData(const std::string& quantity, double depth) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (depthResolution > 0.0 && std::isfinite(depth)) depth = std::round(depth / depthResolution) * depthResolution;
    const std::size_t count = sampleNames.size();
    PlotData result{std::vector<double>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(count)),
                    std::vector<double>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(count)),
                    {},
                    sampleNames};
    // A NaN depth never equals a cached one, so keeping its map would only add
    // a cache that no later request finds; it is computed afresh instead.
    if (std::isnan(depth)) {
        PlotCache uncached;
        refreshPlotLocked(uncached, quantity, depth);
        result.values = std::move(uncached.values);
        return result;
    }

    PlotKey key{quantity, depth};
    auto found = plotCaches.find(key);
    if (found == plotCaches.end()) {
        recentPlots.push_front(key);
        found = plotCaches.emplace(std::move(key), PlotCache{}).first;
        found->second.recent = recentPlots.begin();
    } else {
        recentPlots.splice(recentPlots.begin(), recentPlots, found->second.recent);
    }
    PlotCache& plot = found->second;
    refreshPlotLocked(plot, quantity, depth);
    result.values = plot.values;

    plotBytes -= plot.bytes;
    plot.bytes = sizeof(PlotCache) + sizeof(PlotKey) + quantity.capacity() + plot.values.capacity() * sizeof(double);
    plotBytes += plot.bytes;
    evictPlotCachesLocked();
    return result;
}

ResultRepository::PlotData ResultRepository::getIntegratedPlotData(const std::string& quantity) const {
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t count = sampleNames.size();
    PlotData result{std::vector<double>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(count)),
                    std::vector<double>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(count)),
                    std::vector<double>(count, notANumber), sampleNames};
    const QuantityResolver resolver(quantity);
    for (std::size_t index = 0; index < count; ++index) {
        if (entryAt[index] != nullptr) result.values[index] = resolver.integrated(*entryAt[index], stackAt[index]);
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

void ResultRepository::setDepthResolution(double step) {
    std::lock_guard<std::mutex> lock(mutex);
    depthResolution = std::isfinite(step) && step > 0.0 ? step : 0.0;
}

void ResultRepository::setPlotCacheLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    plotLimit = bytes;
    evictPlotCachesLocked();
}

std::size_t ResultRepository::plotCacheBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return plotBytes;
}

std::size_t ResultRepository::plotCacheCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return plotCaches.size();
}

void ResultRepository::countDepthLocked(const std::string& sample, const ResultEntry& entry) {
    const auto stack = layerCaches.find(sample);
    if (hasFittedValues(entry) && stack != layerCaches.end()) {
        insertDepthLocked(sample, stack->second.totalDepth);
    } else {
        eraseDepthLocked(sample);
    }
    updateDepthStatsLocked();
}

void ResultRepository::insertDepthLocked(const std::string& sample, double depth) {
    if (const auto found = depthBySample.find(sample); found != depthBySample.end()) {
        if (found->second == depth) return;
        eraseDepthLocked(sample);
    }
    depthBySample[sample] = depth;
    depths.insert(depth);
}

void ResultRepository::eraseDepthLocked(const std::string& sample) {
    const auto found = depthBySample.find(sample);
    if (found == depthBySample.end()) return;
    const double depth = found->second;
    depthBySample.erase(found);
    depths.erase(depth);
}

void ResultRepository::updateDepthStatsLocked() {
    medianDepth = depths.median();
    maxDepth = depths.max();
}

}  // namespace dorvane
