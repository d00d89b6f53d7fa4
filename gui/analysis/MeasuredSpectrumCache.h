#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvane {

// Measured spectra as read from disk, one entry per (file, parser
// definition). An entry is used only while its file keeps the size and
// modification time it had when read, so a spectrum rewritten on disk is read
// again. Bounded: one entry leaves before each insertion at the bound.
class MeasuredSpectrumCache {
public:
    using Reader = std::function<std::vector<double>(const std::string& path, const std::string& parserId)>;

    static constexpr std::size_t kDefaultCapacity = 10000;

    explicit MeasuredSpectrumCache(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    // The counts of path read with parserId: from the cache while the file is
    // unchanged, otherwise through read (whose exceptions pass through and
    // leave the cache as it was).
    std::vector<double> counts(const std::string& path, const std::string& parserId, const Reader& read);

    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    // The key of one entry: path, "|" and the parser definition id.
    static std::string key(const std::string& path, const std::string& parserId) { return path + "|" + parserId; }

private:
    struct FileStamp {
        bool known = false;
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp& other) const {
            return known && other.known && size == other.size && modified == other.modified;
        }
    };
    struct Entry {
        std::vector<double> counts;
        FileStamp stamp;
    };

    static FileStamp stampOf(const std::string& path);

    std::size_t m_capacity;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace dorvane
