/*
 * Keeps one result per sample in a mutex-guarded vector and publishes read-only copies of it
 * through a shared pointer that is swapped atomically. Writers only mark the list dirty.
 * snapshot() rebuilds the published copy under the lock when the list is dirty, so a reader that
 * finds it clean does just an atomic load. Saving turns a snapshot into the rows of a
 * "BatchResults" array. Loading reads each row leniently, using defaults for missing or mistyped
 * fields, then replaces the list and the snapshot together.
 */
#include "core/FitResultManager.h"

#include "config/AtomicFile.h"
#include "core/ResultsDocument.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <new>
#include <unordered_map>
#include <utility>

#include <toml++/toml.h>

namespace dorvane {

namespace {

// Integers beyond this magnitude do not convert to a double exactly.
constexpr std::int64_t largestExactInteger = 9007199254740992;  // 2^53

// The keys written here are the ones readRow looks up, so a saved file loads back into the same
// fields.
toml::table resultRow(const FitResult& result) {
    toml::table row;
    row.insert_or_assign("Sample", result.sample);
    row.insert_or_assign("Chi2", result.chi2);
    row.insert_or_assign("Breakdown", toResultNumberTable(result.breakdown));
    row.insert_or_assign("Parameters", toResultNumberTable(result.parameters));
    // Stored as TOML's signed integer; the bit pattern comes back unchanged on load.
    row.insert_or_assign("EvalCount", static_cast<std::int64_t>(result.evalCount));
    row.insert_or_assign("Status", std::string(fitStatusText(result.status)));
    return row;
}

// Accepts a float, or an integer within plus or minus 2^53: Chi2 = 12 gives 12.0, while 2^60, a
// string or a missing key gives 0.0.
double readChi2(const toml::node* node) {
    if (node == nullptr) return 0.0;
    if (const auto* number = node->as_floating_point()) return number->get();
    if (const auto* integer = node->as_integer()) {
        const std::int64_t value = integer->get();
        if (value >= -largestExactInteger && value <= largestExactInteger) return static_cast<double>(value);
    }
    return 0.0;
}

std::uint64_t readEvalCount(const toml::node* node) {
    if (node == nullptr) return 0;
    // A negative integer wraps, so -1 becomes 2^64-1; this undoes the signed store in resultRow.
    if (const auto* integer = node->as_integer()) return static_cast<std::uint64_t>(integer->get());
    // true counts as 1 evaluation and false as 0.
    if (const auto* flag = node->as_boolean()) return flag->get() ? 1 : 0;
    if (const auto* number = node->as_floating_point()) {
        const double value = number->get();
        // Only whole numbers that a signed 64-bit integer holds convert without
        // undefined behaviour; they map like the integers above.
        constexpr double signedLimit = 9223372036854775808.0;  // 2^63
        // 3.0 gives 3, while 2.5, NaN or 1e19 fall through to 0.
        if (std::isfinite(value) && value == std::trunc(value) && value >= -signedLimit && value < signedLimit) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        }
    }
    return 0;
}

// A missing or non-string Status reads as Finished.
FitStatus readStatus(const toml::node* node) {
    const auto* text = node != nullptr ? node->as_string() : nullptr;
    return text != nullptr ? fitStatusFromText(text->get()) : FitStatus::Finished;
}

// A row without a string Sample keeps an empty name, so all such rows share one entry when loaded.
FitResult readRow(const toml::table& row) {
    FitResult result;
    if (const auto* sample = row.get_as<std::string>("Sample")) result.sample = sample->get();
    result.chi2 = readChi2(row.get("Chi2"));
    result.evalCount = readEvalCount(row.get("EvalCount"));
    result.status = readStatus(row.get("Status"));
    readResultNumberTable(row.get("Breakdown"), result.breakdown);
    readResultNumberTable(row.get("Parameters"), result.parameters);
    return result;
}

// Linear search by sample name. A replacement keeps the entry's position, and only new samples go
// to the end.
void addOrReplaceIn(std::vector<FitResult>& list, FitResult result) {
    for (FitResult& existing : list) {
        if (existing.sample == result.sample) {
            existing = std::move(result);
            return;
        }
    }
    list.push_back(std::move(result));
}

}  // namespace

FitResultManager::FitResultManager() : resultsSnapshot(std::make_shared<const std::vector<FitResult>>()) {}

void FitResultManager::addOrReplace(FitResult result) {
    std::lock_guard<std::mutex> lock(mutex);
    addOrReplaceIn(results, std::move(result));
    // The published snapshot stays as it was until the next snapshot() call copies the list.
    resultsDirty.store(true);
}

void FitResultManager::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    results.clear();
    // The empty list is published directly, so nothing is left dirty.
    std::atomic_store(&resultsSnapshot, Snapshot(std::make_shared<const std::vector<FitResult>>()));
    resultsDirty.store(false);
}

FitResultManager::Snapshot FitResultManager::snapshot() const {
    // The first check skips the lock when the list is clean. The second check, under the lock,
    // lets only one of several racing readers copy the list.
    if (resultsDirty.load()) {
        std::lock_guard<std::mutex> lock(mutex);
        if (resultsDirty.load()) {
            std::atomic_store(&resultsSnapshot, Snapshot(std::make_shared<const std::vector<FitResult>>(results)));
            resultsDirty.store(false);
        }
    }
    // Readers still holding an older snapshot keep it alive through the shared pointer.
    return std::atomic_load(&resultsSnapshot);
}

std::optional<FitResult> FitResultManager::find(const std::string& sample) const {
    const Snapshot list = snapshot();
    for (const FitResult& result : *list) {
        if (result.sample == sample) return result;
    }
    return std::nullopt;
}

// Results added after this snapshot is taken are not in the file.
bool FitResultManager::saveToToml(const std::string& path) const {
    const Snapshot list = snapshot();
    toml::array rows;
    for (const FitResult& result : *list) rows.push_back(resultRow(result));
    toml::table root;
    root.insert_or_assign("BatchResults", std::move(rows));

    std::ostringstream text;
    text << toml::toml_formatter{root} << "\n";
    // A non-empty return is the reason the write failed.
    const std::string failure = writeFileAtomically(path, text.str());
    if (!failure.empty()) {
        std::cout << "[FitResultManager] Failed to save results to " << path << ": " << failure << "\n";
        return false;
    }
    return true;
}

bool FitResultManager::loadFromToml(const std::string& path) {
    // The new list is built aside and swapped in at once, so that readers see
    // either the old content or the whole file, never a part of it.
    // A later row of a sample replaces the earlier one in its place; the
    // index keeps this linear in the rows of large maps.
    std::vector<FitResult> loaded;
    std::unordered_map<std::string, std::size_t> positionOf;
    try {
        readResultsFile(path, [&](const toml::table& row) {
            FitResult result = readRow(row);
            // The index a new sample will take is recorded; rows A, B, A give [A from the third
            // row, B].
            const auto [position, added] = positionOf.try_emplace(result.sample, loaded.size());
            if (added) {
                loaded.push_back(std::move(result));
            } else {
                loaded[position->second] = std::move(result);
            }
        });
    } catch (const std::bad_alloc&) {
        // Running out of memory propagates instead of being reported as an unreadable file.
        throw;
    } catch (const std::exception&) {
        // Missing, unreadable or invalid file: the content stays as it was.
        return false;
    }
    // The lock is taken only after parsing. Any result added during the load is overwritten by the
    // file's content.
    std::lock_guard<std::mutex> lock(mutex);
    results = std::move(loaded);
    std::atomic_store(&resultsSnapshot, Snapshot(std::make_shared<const std::vector<FitResult>>(results)));
    resultsDirty.store(false);
    return true;
}

}  // namespace dorvane
