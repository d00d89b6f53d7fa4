/*
 * Replaces the C library's fsync and rename for the test program. While a DiskCallRecording lives,
 * each call is appended to one process-wide RecorderState under one mutex. Both definitions then
 * reach the kernel through syscall, so they never call themselves. A recording resets the state
 * when it is built and when it is destroyed, so calls are kept only between the two.
 * failFileSyncWith and failFolderSyncWith act on syncs made after them, and callsBelow reads the
 * list so far.
 */
#include "tests/config/DiskCallRecorder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dorvane::testing {

namespace {

// Other threads of the program (a GUI library's) may sync files of their own
// while a test records.
std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

struct RecorderState {
    bool recording = false;
    int fileSyncError = 0;
    int folderSyncError = 0;
    std::vector<DiskCall> calls;
};

RecorderState& state() {
    static RecorderState recorder;
    return recorder;
}

std::string pathOfDescriptor(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the returned length bounds the string; when the link
    // cannot be read the path is empty.
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// The path as the system names it: its folder with links resolved.
std::string resolvedPath(const char* path) {
    const std::string text(path);
    const std::size_t slash = text.rfind('/');
    // For "a/b.toml" the folder is "a", for "b.toml" it is ".", and for "/b.toml" it is "/".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return text;
    std::string result(resolved);
    std::free(resolved);
    // Only the folder is resolved, so a rename target that does not exist yet still gets a path
    // comparable with callsBelow's; with "a" resolving to "/tmp/s", "a/b.toml" gives
    // "/tmp/s/b.toml".
    return result + (slash == std::string::npos ? "/" + text : text.substr(slash));
}

}  // namespace

DiskCallRecording::DiskCallRecording() {
    const std::lock_guard<std::mutex> lock(stateMutex());
    state() = RecorderState{};
    state().recording = true;
}

DiskCallRecording::~DiskCallRecording() {
    const std::lock_guard<std::mutex> lock(stateMutex());
    state() = RecorderState{};
}

void DiskCallRecording::failFileSyncWith(int error) {
    const std::lock_guard<std::mutex> lock(stateMutex());
    state().fileSyncError = error;
}

void DiskCallRecording::failFolderSyncWith(int error) {
    const std::lock_guard<std::mutex> lock(stateMutex());
    state().folderSyncError = error;
}

std::vector<DiskCall> DiskCallRecording::callsBelow(const std::string& folder) const {
    // The folder is resolved before the lock is taken; a folder realpath cannot resolve is
    // compared as given.
    char* resolved = ::realpath(folder.c_str(), nullptr);
    const std::string prefix = resolved == nullptr ? folder : std::string(resolved);
    std::free(resolved);
    const std::lock_guard<std::mutex> lock(stateMutex());
    std::vector<DiskCall> below;
    for (const DiskCall& call : state().calls) {
        // The added "/" keeps a folder "/tmp/a" from matching "/tmp/ab/x".
        if (call.path == prefix || call.path.rfind(prefix + "/", 0) == 0) below.push_back(call);
    }
    return below;
}

}  // namespace dorvane::testing

using dorvane::testing::DiskCall;

extern "C" int fsync(int descriptor) {
    int injected = 0;
    {
        const std::lock_guard<std::mutex> lock(dorvane::testing::stateMutex());
        auto& recorder = dorvane::testing::state();
        if (recorder.recording) {
            struct stat status {};
            // A descriptor fstat refuses is neither recorded nor failed; the system call below
            // reports its error.
            if (::fstat(descriptor, &status) == 0) {
                const bool folder = S_ISDIR(status.st_mode);
                recorder.calls.push_back({folder ? DiskCall::Kind::FolderSync : DiskCall::Kind::FileSync,
                                          dorvane::testing::pathOfDescriptor(descriptor), status.st_size});
                injected = folder ? recorder.folderSyncError : recorder.fileSyncError;
            }
        }
    }
    if (injected != 0) {
        errno = injected;
        return -1;
    }
    // Made as a raw system call because calling fsync here would reach this same definition; the
    // mutex is already released at this point.
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

extern "C" int rename(const char* from, const char* to) {
    {
        const std::lock_guard<std::mutex> lock(dorvane::testing::stateMutex());
        auto& recorder = dorvane::testing::state();
        if (recorder.recording) {
            // Only the new name is kept, with size 0.
            recorder.calls.push_back({DiskCall::Kind::Rename, dorvane::testing::resolvedPath(to), 0});
        }
    }
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}
