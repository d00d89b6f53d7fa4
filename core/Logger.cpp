#include "core/Logger.h"

#include <fstream>

namespace dorvane {

std::mutex& Logger::mutex() {
    static std::mutex instance;
    return instance;
}

std::vector<std::string>& Logger::messages() {
    static std::vector<std::string> instance;
    return instance;
}

void Logger::log(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex());
    messages().push_back(message);
}

std::vector<std::string> Logger::entries() {
    std::lock_guard<std::mutex> lock(mutex());
    return messages();
}

void Logger::clear() {
    std::lock_guard<std::mutex> lock(mutex());
    messages().clear();
}

bool Logger::flushToFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex());
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return false;
    for (const std::string& message : messages()) file << message << '\n';
    file.close();
    return !file.fail();
}

}  // namespace dorvane
