/*
 * Reads measured spectra through the caller's reader and keeps each result under its path and
 * parser id, together with the file's size and write time taken before the read. counts stamps the
 * file, asks cached for an entry whose stamp still matches, and reads and stores only on a miss. A
 * stamp that could not be taken equals no stamp, so such a file is read again on every call.
 */
#include "gui/analysis/MeasuredSpectrumCache.h"

#include <filesystem>
#include <utility>

namespace dorvane {

MeasuredSpectrumCache::FileStamp MeasuredSpectrumCache::stampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    // Both look-ups must succeed; on either error the stamp stays unknown.
    if (error) return {};
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    stamp.known = true;
    return stamp;
}

MeasuredSpectrumCache::Counts MeasuredSpectrumCache::counts(const std::string& path, const std::string& parserId,
                                                            const Reader& read) {
    const FileStamp stamp = stampOf(path);
    if (Counts hit = cached(path, parserId, stamp)) return hit;
    Counts fresh = std::make_shared<const std::vector<double>>(read(path, parserId));
    store(path, parserId, fresh, stamp);
    return fresh;
}

MeasuredSpectrumCache::Counts MeasuredSpectrumCache::cached(const std::string& path, const std::string& parserId,
                                                            const FileStamp& stamp) const {
    const auto found = m_entries.find(key(path, parserId));
    if (found == m_entries.end() || !(found->second.stamp == stamp)) return nullptr;
    return found->second.counts;
}

void MeasuredSpectrumCache::store(const std::string& path, const std::string& parserId, Counts counts,
                                  const FileStamp& stamp) {
    const std::string entryKey = key(path, parserId);
    const auto existing = m_entries.find(entryKey);
    if (existing != m_entries.end()) {
        existing->second = Entry{std::move(counts), stamp};
        return;
    }
    // At the bound, the map's first entry leaves, which in an unordered map is neither the oldest
    // nor the least used. With a capacity of 0 the cache still keeps one entry.
    if (m_entries.size() >= m_capacity && !m_entries.empty()) m_entries.erase(m_entries.begin());
    m_entries.emplace(entryKey, Entry{std::move(counts), stamp});
}

}  // namespace dorvane
