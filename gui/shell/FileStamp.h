#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorvane {

// A file's content as this program last read or wrote it, to tell whether
// someone else has changed it since. The content decides, not the file's
// identity or time: another window's Save replaces the file, an editor may
// rewrite it in place within one tick of the file system's clock, and a
// file saved again with the same bytes has lost nothing.
struct FileStamp {
    std::int64_t size = 0;
    std::uint64_t contentHash = 0;  // 64-bit FNV-1a
};

// The stamp of the regular file at path (UTF-8, links followed); nothing
// when no regular file can be read there.
std::optional<FileStamp> takeFileStamp(const std::string& path);

enum class FileChange {
    Unchanged,
    Changed,
    Gone,  // nothing is there any more: nothing of it can be lost
};

// Compares the file at path with what `known` recorded. Something there that
// cannot be read, or is no regular file, counts as changed.
FileChange fileChangedSince(const std::string& path, const FileStamp& known);

}  // namespace dorvane
