#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace dorvane {

// The one way the program opens a file for reading.
//
// A FIFO without a writer blocks an ordinary open for ever, a device may never
// end, and a folder reads as nothing; and a check by path followed by an open
// by path reads whatever was put there in between. So the file is opened
// without blocking, its type is checked on the opened descriptor, and the
// content is read from that same descriptor: what is read is the file that
// was checked. Anything but a regular file is refused with a FileReadError
// (config/FileReadError.h) that names the path.
//
// Usage: readRegularFile(path) for the whole content; a RegularFile object
// when the reader also needs the file's status (size and time for a cache,
// owner and permissions for a file holding a secret).
class RegularFile {
public:
    enum class Links {
        Follow,  // a link is followed to its target, which is checked
        Refuse   // a link at the path itself is refused as no regular file
    };

    static constexpr std::uintmax_t kNoLimit = std::numeric_limits<std::uintmax_t>::max();

    // Opens and checks; throws FileReadError.
    explicit RegularFile(const std::string& path, Links links = Links::Follow);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile& operator=(RegularFile&&) = delete;

    const std::string& path() const { return m_path; }
    // Status of the opened file, taken when it was opened.
    std::uintmax_t size() const { return m_size; }
    std::int64_t modifiedNanoseconds() const { return m_modifiedNanoseconds; }
    unsigned ownerId() const { return m_ownerId; }
    unsigned permissionBits() const { return m_permissionBits; }

    // Everything from the current position to the end of the file, which may
    // have grown since it was opened (and may report size 0, as the kernel's
    // own files do). Throws FileReadError (TooLarge) as soon as more than
    // maxBytes are there, and (ReadFailed) on a read error.
    std::string readAll(std::uintmax_t maxBytes = kNoLimit);

private:
    std::string m_path;
    int m_descriptor = -1;
    std::uintmax_t m_size = 0;
    std::int64_t m_modifiedNanoseconds = 0;
    unsigned m_ownerId = 0;
    unsigned m_permissionBits = 0;
};

// The whole content of the regular file at path; throws FileReadError.
std::string readRegularFile(const std::string& path, std::uintmax_t maxBytes = RegularFile::kNoLimit);

}  // namespace dorvane
