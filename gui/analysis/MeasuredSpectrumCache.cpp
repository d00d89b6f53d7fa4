#include "gui/analysis/MeasuredSpectrumCache.h"

#include <filesystem>

namespace dorvane {

MeasuredSpectrumCache::FileStamp MeasuredSpectrumCache::stampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error) return {};
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    stamp.known = true;
    return stamp;
}

std::vector<double> MeasuredSpectrumCache::counts(const std::string& path, const std::string& parserId,
                                                  const Reader& read) {
    const std::string entryKey = key(path, parserId);
    // Taken before reading: a file rewritten during the read then looks
    // changed at the next look-up rather than stale for good.
    const FileStamp stamp = stampOf(path);
    const auto cached = m_entries.find(entryKey);
    if (cached != m_entries.end() && cached->second.stamp == stamp) return cached->second.counts;

    std::vector<double> fresh = read(path, parserId);
    if (cached != m_entries.end()) {
        cached->second = Entry{fresh, stamp};
        return fresh;
    }
    if (m_entries.size() >= m_capacity && !m_entries.empty()) m_entries.erase(m_entries.begin());
    m_entries.emplace(entryKey, Entry{fresh, stamp});
    return fresh;
}

}  // namespace dorvane
