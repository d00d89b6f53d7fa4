#pragma once

#include <string>

namespace dorvane {

// A file that replaces the one at a path in one step, so that the path holds
// either the old file or the complete new one, never a half-written mix: the
// content goes to a temporary file in the same folder, which is renamed over
// the path once it is complete (commit). Without a commit the temporary file
// is removed and the path stays as it was.
//
// The name itself is replaced, never what it may point to: a symbolic link at
// the path becomes a regular file and the file it pointed to stays as it was
// (a link planted in a shared folder must not redirect a save elsewhere).
// A new file gets the usual permission bits (the umask applies); a file that
// exists keeps its permission bits, and one that replaces a link takes those
// of the regular file the link led to. A file without write permission for
// its owner is refused (also when running as root, who could write it
// anyway), as is one the user may not write and anything that is not a
// regular file.
//
// A commit puts the content on the disk before the rename and the folder's
// new entry after it, so that a save that reported success survives a power
// cut.
class AtomicFile {
public:
    // Checks that `path` may be replaced and opens the temporary file for
    // reading and writing; problem() tells why when it cannot.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Empty while the file can be written.
    const std::string& problem() const { return m_problem; }
    // The temporary file's descriptor, -1 when there is a problem. It stays
    // owned by this object.
    int descriptor() const { return m_descriptor; }

    // Writes all of `content` at the descriptor's position; empty on success,
    // otherwise the reason (a full disk says so).
    std::string write(const std::string& content);
    // Replaces the path with the temporary file, checking the path again as it
    // is now. Empty on success, otherwise the reason; nothing is changed then,
    // except when only the folder could not be written to the disk after the
    // rename (the path holds the new file, which a power cut may undo).
    std::string commit();

private:
    std::string m_path;
    std::string m_temporary;
    int m_descriptor = -1;
    std::string m_problem;
    bool m_committed = false;
};

// Replaces the file at `path` with `content` by the rules of AtomicFile.
// Returns an empty string on success, otherwise the reason of the failure.
std::string writeFileAtomically(const std::string& path, const std::string& content);

// Appends `text` to the file at `path`, creating it when it is missing, for
// logs that grow across runs. Like AtomicFile it never writes through a
// symbolic link and refuses a read-only file and what is not a regular file
// (a FIFO would block the writer). Returns an empty string on success,
// otherwise the reason of the failure.
std::string appendToFile(const std::string& path, const std::string& text);

}  // namespace dorvane
