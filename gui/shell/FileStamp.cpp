#include "gui/shell/FileStamp.h"

#include "core/Fnv1aHash.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

// The file opened without waiting (a FIFO put in its place would block the
// open), then checked as opened, so that what is checked is what is read.
class OpenedRegularFile {
public:
    explicit OpenedRegularFile(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_descriptor < 0) {
            m_missing = errno == ENOENT || errno == ENOTDIR;
            return;
        }
        struct stat status {};
        if (::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
        m_size = static_cast<std::int64_t>(status.st_size);
    }
    ~OpenedRegularFile() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    OpenedRegularFile(const OpenedRegularFile&) = delete;
    OpenedRegularFile& operator=(const OpenedRegularFile&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Nothing is at the path (as opposed to something that cannot be read).
    bool isMissing() const { return m_missing; }
    std::int64_t size() const { return m_size; }

    // The hash of the whole content; nothing when reading fails.
    std::optional<std::uint64_t> contentHash() const {
        Fnv1aHash hash;
        std::array<char, 65536> buffer;
        for (;;) {
            const ssize_t count = ::read(m_descriptor, buffer.data(), buffer.size());
            if (count == 0) return hash.value();
            if (count < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            hash.add(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
    }

private:
    int m_descriptor = -1;
    bool m_missing = false;
    std::int64_t m_size = 0;
};

}  // namespace

std::optional<FileStamp> takeFileStamp(const std::string& path) {
    const OpenedRegularFile file(path);
    if (!file.isOpen()) return std::nullopt;
    const std::optional<std::uint64_t> hash = file.contentHash();
    if (!hash) return std::nullopt;
    return FileStamp{file.size(), *hash};
}

FileChange fileChangedSince(const std::string& path, const FileStamp& known) {
    const OpenedRegularFile file(path);
    if (file.isMissing()) return FileChange::Gone;
    if (!file.isOpen() || file.size() != known.size) return FileChange::Changed;
    const std::optional<std::uint64_t> hash = file.contentHash();
    return hash && *hash == known.contentHash ? FileChange::Unchanged : FileChange::Changed;
}

}  // namespace dorvane
