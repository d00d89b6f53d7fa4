#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dorvane::testing {

// The calls a save makes to put its files on the disk, as the process makes
// them. A test program linked with the recorder defines the C library's
// fsync and rename itself: the libraries' calls reach these definitions
// first, which note the call while a DiskCallRecording is alive and then do
// what the system call does (or fail as the recording asks).
struct DiskCall {
    enum class Kind { FileSync, FolderSync, Rename };
    Kind kind;
    std::string path;  // the synced file or folder as the system names it; the new name of a rename
    off_t size = 0;    // the synced file's size at the sync
};

// Records the calls made while it lives; one recording at a time.
class DiskCallRecording {
public:
    DiskCallRecording();
    ~DiskCallRecording();
    DiskCallRecording(const DiskCallRecording&) = delete;
    DiskCallRecording& operator=(const DiskCallRecording&) = delete;

    // A later fsync of a regular file, or of a folder, fails with this errno
    // instead of syncing (0: syncs).
    void failFileSyncWith(int error);
    void failFolderSyncWith(int error);

    // The calls so far whose path lies below `folder` (compared as the
    // system names it, links resolved), in the order they were made.
    std::vector<DiskCall> callsBelow(const std::string& folder) const;
};

}  // namespace dorvane::testing
