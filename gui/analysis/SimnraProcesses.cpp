/*
 * Scans a /proc-style folder for numeric entries owned by one user and reads each entry's exe
 * link, comm and cmdline. Entries whose name matches simnra.exe in any case are kept, sorted by
 * pid. Matched processes can then be sent SIGTERM and polled with processHasEnded. A failed read
 * yields empty text, so a process that vanishes mid-scan fails every name check.
 */
#include "gui/analysis/SimnraProcesses.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>

namespace dorvane {

namespace {

namespace fs = std::filesystem;

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a file up to the first `end`; empty when the file cannot be
// read (the process ended meanwhile).
std::string textUpTo(const fs::path& file, char end) {
    try {
        std::string text = readRegularFile(file.string());
        // find gives npos when `end` is absent; min clamps that to the size, so erase removes
        // nothing and the whole text is kept.
        text.erase(std::min(text.find(end), text.size()));
        return text;
    } catch (const FileReadError&) {
        return {};
    }
}

std::string firstLine(const fs::path& file) { return textUpTo(file, '\n'); }

std::string firstArgument(const fs::path& cmdline) { return textUpTo(cmdline, '\0'); }

}  // namespace

// A zombie has ended; it only waits for its parent to collect it.
bool processHasEnded(pid_t pid) {
    // Signal 0 only probes. ESRCH means no such process; other errors such as EPERM fall through
    // to the stat check.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const std::string stat = firstLine(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(')');
    // The state letter sits two characters after the last ')', since the command name in
    // parentheses may itself hold ')'. An unreadable stat counts as ended.
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

bool isSimnraExecutableName(const std::string& nameOrPath) {
    std::string name = fileNameOf(nameOrPath);
    // Only ASCII A to Z are lowered, whatever the locale.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return name == "simnra.exe";
}

std::vector<SimnraProcess> findSimnraProcesses(const std::string& procRoot, uid_t owner) {
    std::vector<SimnraProcess> found;
    std::error_code error;
    // With the error_code overload, a missing root gives an empty scan instead of an exception.
    for (const auto& entry : fs::directory_iterator(procRoot, error)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) continue;
        struct stat info {};
        // The owner is the uid of the entry's own directory.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != owner) continue;

        std::string reported;
        std::error_code linkError;
        const std::string executable = fs::read_symlink(entry.path() / "exe", linkError).string();
        const std::string command = firstLine(entry.path() / "comm");
        const std::string argument = firstArgument(entry.path() / "cmdline");
        if (!linkError && isSimnraExecutableName(executable)) {
            reported = fileNameOf(executable);
        } else if (isSimnraExecutableName(command)) {
            reported = command;
        } else if (isSimnraExecutableName(argument)) {
            reported = fileNameOf(argument);
        } else {
            continue;
        }
        // id has already been checked to be non-empty and all digits.
        found.push_back({static_cast<pid_t>(std::stol(id)), reported});
    }
    // Directory order is unspecified; sorting gives the ascending pid order callers rely on.
    std::sort(found.begin(), found.end(), [](const SimnraProcess& a, const SimnraProcess& b) { return a.pid < b.pid; });
    return found;
}

std::string signalTermination(pid_t pid) {
    // The reason is the system's text for errno, for example when the process has already gone.
    if (::kill(pid, SIGTERM) != 0) return std::strerror(errno);
    return {};
}

}  // namespace dorvane
