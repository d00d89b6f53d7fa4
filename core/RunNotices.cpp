#include "core/RunNotices.h"

#include <iostream>

#include "core/Logger.h"

namespace dorvane {

void RunNotices::tell(const std::string& method, const std::string& subject, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.emplace(method, subject).second) return;
    // Under the lock: the lines of one notice stay together.
    for (const std::string& line : lines) {
        std::cout << line << std::endl;
        Logger::log(line);
    }
}

void RunNotices::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    told.clear();
}

}  // namespace dorvane
