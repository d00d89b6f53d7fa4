/*
 * Opens a path for reading without blocking, checks the type of the opened descriptor so that only
 * a regular file is accepted, records the file's size, modification time, owner and permission
 * bits, and reads from that same descriptor. Every failure becomes a FileReadError whose reason
 * tells missing, unopenable, non-regular, too large or unreadable apart. The descriptor belongs to
 * one RegularFile: the destructor closes it, and a moved-from object holds -1 so that it closes
 * nothing. readRegularFile opens, reads and closes in one call.
 */
#include "config/RegularFile.h"

#include "config/FileReadError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace dorvane {

namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

// Whole mebibytes are shown as such, anything else in bytes: 3145728 gives "3 MiB", 1000 gives
// "1000 bytes".
std::string sizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t mebibyte = 1024u * 1024u;
    if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void refuseNonRegular(const struct stat& status, const std::string& path) {
    if (S_ISDIR(status.st_mode)) throw FileReadError(FileReadError::Reason::NotRegular, "A folder, not a file: " + path);
    throw FileReadError(FileReadError::Reason::NotRegular, "Not a regular file: " + path);
}

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting, O_CLOEXEC keeps the
// descriptor out of started programs, and O_NOFOLLOW makes a link at the path fail with ELOOP; an
// interrupted open is retried.
int openWithoutBlocking(const std::string& path, RegularFile::Links links) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == RegularFile::Links::Refuse) flags |= O_NOFOLLOW;
    for (;;) {
        const int descriptor = ::open(path.c_str(), flags);
        if (descriptor >= 0) return descriptor;
        const int error = errno;
        if (error == EINTR) continue;
        // ENOTDIR means some part of the path is not a folder, so it is reported as missing too.
        if (error == ENOENT || error == ENOTDIR) {
            throw FileReadError(FileReadError::Reason::Missing, "File not found: " + path);
        }
        if (error == ELOOP && links == RegularFile::Links::Refuse) {
            throw FileReadError(FileReadError::Reason::NotRegular, "A link, not a regular file: " + path);
        }
        // A socket, or a device without a driver behind it.
        if (error == ENXIO) throw FileReadError(FileReadError::Reason::NotRegular, "Not a regular file: " + path);
        throw FileReadError(FileReadError::Reason::CannotOpen, "Cannot open " + path + ": " + systemMessage(error));
    }
}

}  // namespace

RegularFile::RegularFile(const std::string& path, Links links)
    : m_path(path), m_descriptor(openWithoutBlocking(path, links)) {
    struct stat status {};
    // The descriptor is closed before each throw here, since a constructor that throws never runs
    // the destructor.
    if (::fstat(m_descriptor, &status) != 0) {
        const int error = errno;
        ::close(m_descriptor);
        throw FileReadError(FileReadError::Reason::CannotOpen, "Cannot open " + path + ": " + systemMessage(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(m_descriptor);
        refuseNonRegular(status, path);
    }
    // Reads of a regular file never wait anyway; cleared so that the
    // descriptor behaves as any other once handed on.
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    if (flags != -1) ::fcntl(m_descriptor, F_SETFL, flags & ~O_NONBLOCK);
    m_size = static_cast<std::uintmax_t>(std::max<off_t>(status.st_size, 0));
    // Seconds and nanoseconds combined: 5 s and 7 ns give 5000000007.
    m_modifiedNanoseconds =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    m_ownerId = static_cast<unsigned>(status.st_uid);
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    m_permissionBits = static_cast<unsigned>(status.st_mode & 07777);
}

RegularFile::~RegularFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_size(other.m_size),
      m_modifiedNanoseconds(other.m_modifiedNanoseconds),
      m_ownerId(other.m_ownerId),
      m_permissionBits(other.m_permissionBits) {}

std::string RegularFile::readAll(std::uintmax_t maxBytes) {
    const auto tooLarge = [&] {
        return FileReadError(FileReadError::Reason::TooLarge, "File larger than " + sizeText(maxBytes) + ": " + m_path);
    };
    // Refuses early by the size seen at the open; the check in the loop catches a file that grew
    // since.
    if (m_size > maxBytes) throw tooLarge();
    std::string content;
    // One byte beyond the size seen at the open, so that reaching the end
    // costs no second allocation; a file that grew makes the buffer grow.
    content.resize(static_cast<std::size_t>(m_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        // For a file that reported size 0 the buffer starts at one byte; once that is filled it
        // grows to 4096, then doubles.
        if (filled == content.size()) content.resize(std::max<std::size_t>(content.size() * 2, 4096));
        const ssize_t count = ::read(m_descriptor, content.data() + filled, content.size() - filled);
        if (count < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            throw FileReadError(FileReadError::Reason::ReadFailed, "Cannot read " + m_path + ": " + systemMessage(error));
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
        if (filled > maxBytes) throw tooLarge();
    }
    // Drops the unused spare bytes.
    content.resize(filled);
    return content;
}

std::string readRegularFile(const std::string& path, std::uintmax_t maxBytes) {
    // The temporary RegularFile closes its descriptor once the content is returned.
    return RegularFile(path).readAll(maxBytes);
}

}  // namespace dorvane
