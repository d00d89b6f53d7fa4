#include "config/AtomicFile.h"
#include "config/AppendingFile.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dorvane {

namespace {

// The reason of the last failed call; a full disk is named as the user knows it.
std::string lastErrorText() {
    return errno == ENOSPC ? "the disk is full" : std::error_code(errno, std::generic_category()).message();
}

// A name in the target's folder that no other writer picks, so that the
// final rename stays on one file system and two saves never share a file.
// It does not repeat the target's name: a target name near the file
// system's limit must still leave room for it.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned processSalt = std::random_device{}();
    const std::string unique = ".dorvane-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(processSalt) +
                               "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / unique;
}

// The permission bits decide, not access(): root may write any file, and a
// user who made a file read-only expects a save to leave it alone whoever
// runs the program.
bool ownerMayNotWrite(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

std::string notARegularFile(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
}

// Every byte or the reason why not.
std::string writeAll(int descriptor, const std::string& content) {
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastErrorText();
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

mode_t permissionBits(const struct stat& status) { return status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO); }

// Why the name at `path` may not be replaced; otherwise the permission bits
// that the new file keeps, when there are any to keep. A link is replaced like
// a missing file, but the file that replaces it takes the bits of the regular
// file the link led to: a project kept private behind a link stays private.
// A dangling link, or one to anything else, leaves the bits of a new file.
std::string replacementProblem(const std::string& path, std::optional<mode_t>& keptMode) {
    keptMode.reset();
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) != 0) return {};
    if (S_ISLNK(existing.st_mode)) {
        struct stat linked {};
        if (::stat(path.c_str(), &linked) == 0 && S_ISREG(linked.st_mode)) keptMode = permissionBits(linked);
        return {};
    }
    if (!S_ISREG(existing.st_mode)) return notARegularFile(existing);
    if (ownerMayNotWrite(existing)) return "the file is read-only";
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return "no permission to write the file";
    }
    keptMode = permissionBits(existing);
    return {};
}

// Writes what the file system still holds of the descriptor's file to the disk.
bool flushToDisk(int descriptor) {
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Puts the folder's new entry on the disk, so that a power cut after a save
// cannot bring back the old file (or no file). Empty when done, or when the
// folder cannot be flushed at all: a file system that refuses to sync a
// folder, or a folder the user may write but not read (the save is as safe
// as that system makes it). A failing disk is reported.
std::string flushFolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return {};
    std::string failure;
    if (!flushToDisk(descriptor) && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) {
        const std::string reason = lastErrorText();
        failure = "the file was replaced, but its folder could not be written to the disk: " + reason;
    }
    ::close(descriptor);
    return failure;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {
    // Refused before anything is written, so that a long write (a download)
    // is not spent on a file that cannot be replaced.
    std::optional<mode_t> keptMode;
    m_problem = replacementProblem(m_path, keptMode);
    if (!m_problem.empty()) return;
    m_temporary = temporarySibling(fs::path(m_path)).string();
    m_descriptor = ::open(m_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_descriptor < 0) {
        m_problem = lastErrorText();
        m_temporary.clear();
        return;
    }
    // Before any content is written: the content is never readable by more
    // users than the file it replaces.
    if (keptMode && ::fchmod(m_descriptor, *keptMode) != 0) m_problem = lastErrorText();
}

AtomicFile::~AtomicFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    if (!m_committed && !m_temporary.empty()) ::unlink(m_temporary.c_str());
}

std::string AtomicFile::write(const std::string& content) {
    if (!m_problem.empty()) return m_problem;
    return writeAll(m_descriptor, content);
}

std::string AtomicFile::commit() {
    if (!m_problem.empty()) return m_problem;
    std::optional<mode_t> keptMode;
    std::string failure = replacementProblem(m_path, keptMode);
    if (failure.empty() && keptMode && ::fchmod(m_descriptor, *keptMode) != 0) failure = lastErrorText();
    // The content is on the disk before the path leads to it: a power cut
    // after the rename must not leave an empty or partly written file.
    if (failure.empty() && !flushToDisk(m_descriptor)) failure = lastErrorText();
    // Some file systems report a failed write only when the file is closed.
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0 && failure.empty()) failure = lastErrorText();
    // rename() replaces the name at the path, a link included, and never follows it.
    if (failure.empty() && ::rename(m_temporary.c_str(), m_path.c_str()) != 0) failure = lastErrorText();
    if (failure.empty()) {
        m_committed = true;
        failure = flushFolderOf(m_path);
    }
    if (!failure.empty()) m_problem = failure;
    return failure;
}

std::string writeFileAtomically(const std::string& path, const std::string& content) {
    AtomicFile file(path);
    std::string failure = file.write(content);
    return failure.empty() ? file.commit() : failure;
}

std::string appendToFile(const std::string& path, const std::string& text) {
    AppendingFile file(path, AppendingFile::Opening::AppendOrCreate);
    const std::string failure = file.append(text);
    const std::string closing = file.close();
    return failure.empty() ? closing : failure;
}

// The file is opened for appending: every write lands at the end, also when
// another process added to the file in the meantime.
AppendingFile::AppendingFile(std::string path, Opening opening) : m_path(std::move(path)) {
    const int creation = opening == Opening::CreateNew ? O_CREAT | O_EXCL : O_CREAT;
    m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_APPEND | creation | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (m_descriptor < 0) {
        m_problem = errno == ELOOP ? "it is a symbolic link" : lastErrorText();
        return;
    }
    // Checked on the opened file, so nothing can be swapped in between.
    struct stat opened {};
    if (::fstat(m_descriptor, &opened) != 0) m_problem = lastErrorText();
    else if (!S_ISREG(opened.st_mode)) m_problem = notARegularFile(opened);
    else if (ownerMayNotWrite(opened)) m_problem = "the file is read-only";
}

AppendingFile::~AppendingFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

std::string AppendingFile::append(const std::string& text) {
    if (m_problem.empty() && m_descriptor < 0) m_problem = "the file is closed";
    if (m_problem.empty()) m_problem = writeAll(m_descriptor, text);
    return m_problem;
}

// flock, not fcntl: its lock belongs to the opening, so another opening in
// the same process asks as another process does, and closing that other
// opening does not release it.
std::string AppendingFile::hold() {
    if (m_descriptor < 0) return m_problem.empty() ? "the file is closed" : m_problem;
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) return lastErrorText();
    return {};
}

bool isHeldByAWriter(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true;
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

std::string AppendingFile::close() {
    if (m_descriptor >= 0) {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (::close(descriptor) != 0 && m_problem.empty()) m_problem = lastErrorText();
    }
    return m_problem;
}

}  // namespace dorvane
