#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace dorvane {

// Process-wide list of message lines, kept in memory and written out on request.
class Logger {
public:
    Logger() = delete;

    static void log(const std::string& message);
    // A copy taken under the lock: readers may run while solvers log.
    static std::vector<std::string> entries();
    static void clear();
    // Writes every message so far, one per line, replacing the file. The list
    // is kept. Returns false when the file cannot be opened or written.
    static bool flushToFile(const std::string& path);

private:
    static std::mutex& mutex();
    static std::vector<std::string>& messages();
};

}  // namespace dorvane
