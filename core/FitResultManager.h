#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/FitResult.h"

namespace dorvane {

// The final results of a batch, one per sample name, readable from any
// thread without waiting for writers, and stored as a TOML results file
// (array of tables "BatchResults").
class FitResultManager {
public:
    using Snapshot = std::shared_ptr<const std::vector<FitResult>>;

    FitResultManager();
    FitResultManager(const FitResultManager&) = delete;
    FitResultManager& operator=(const FitResultManager&) = delete;

    // Replaces the result of the same sample in its place, or appends.
    void addOrReplace(FitResult result);
    void clear();
    // The published list, brought up to date first; it never changes afterwards.
    Snapshot snapshot() const;
    std::optional<FitResult> find(const std::string& sample) const;

    // Writes the file so that it is replaced only by a complete new file.
    // Returns false, and says why on standard output, when it cannot be written.
    bool saveToToml(const std::string& path) const;
    // Replaces the content with the file's rows. Returns false, keeping the
    // content, when the file cannot be read or parsed.
    bool loadFromToml(const std::string& path);

private:
    // Only touched through the atomic shared-pointer operations; never null.
    mutable Snapshot resultsSnapshot;
    std::vector<FitResult> results;
    mutable std::atomic<bool> resultsDirty{false};
    mutable std::mutex mutex;
};

}  // namespace dorvane
