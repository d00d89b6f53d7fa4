#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    // Shared, not copied: a spectrum may hold millions of channels.
    using Counts = std::shared_ptr<const std::vector<double>>;

    static constexpr std::size_t kDefaultCapacity = 10000;
    // Files larger than this take the window long enough to read (over a
    // tenth of a second) that they are read on another thread; measured
    // spectra are far smaller.
    static constexpr std::uintmax_t kLargeFileBytes = 4u * 1024u * 1024u;

    // Size and modification time of a file, as far as they could be read.
    struct FileStamp {
        bool known = false;
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp& other) const {
            return known && other.known && size == other.size && modified == other.modified;
        }
        bool isLarge() const { return known && size > kLargeFileBytes; }
    };
    // Safe on any thread.
    static FileStamp stampOf(const std::string& path);

    explicit MeasuredSpectrumCache(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    // The counts of path read with parserId: from the cache while the file is
    // unchanged, otherwise through read (whose exceptions pass through and
    // leave the cache as it was).
    Counts counts(const std::string& path, const std::string& parserId, const Reader& read);

    // The stored counts while the file is still as `stamp` describes it;
    // null otherwise.
    Counts cached(const std::string& path, const std::string& parserId, const FileStamp& stamp) const;
    // Stores counts read from the file as `stamp` described it before the
    // read: a file rewritten during the read then looks changed at the next
    // look-up rather than stale for good.
    void store(const std::string& path, const std::string& parserId, Counts counts, const FileStamp& stamp);

    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    // The key of one entry: path, "|" and the parser definition id.
    static std::string key(const std::string& path, const std::string& parserId) { return path + "|" + parserId; }

private:
    struct Entry {
        Counts counts;
        FileStamp stamp;
    };

    std::size_t m_capacity;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace dorvane
