#pragma once

// Finding and ending stray SIMNRA simulator processes of the current user.
// The process list comes from /proc: a process is a SIMNRA instance when the
// file name of its executable, or (for a program run through a Windows
// compatibility layer, whose executable is the layer's loader) its command
// name or the file name of its first argument, is "simnra.exe" in any letter
// case.

#include <string>
#include <sys/types.h>
#include <vector>

namespace dorvane {

struct SimnraProcess {
    pid_t pid = 0;
    std::string name;  // as the system reports it, letter case unchanged
};

// True for "simnra.exe" in any letter case, given a bare file name or a path
// with "/" or "\" separators.
bool isSimnraExecutableName(const std::string& nameOrPath);

// The SIMNRA processes owned by `owner`, in ascending process id, read from a
// /proc-like folder (tests pass their own).
std::vector<SimnraProcess> findSimnraProcesses(const std::string& procRoot, uid_t owner);

// Asks the process to end (SIGTERM) without waiting for it. Returns an empty
// string when the signal was delivered, else the reason.
std::string signalTermination(pid_t pid);

// True once the process is gone or only waits for its parent to collect it.
bool processHasEnded(pid_t pid);

}  // namespace dorvane
