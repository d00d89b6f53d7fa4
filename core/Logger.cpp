/*
 * Keeps every logged line in one process-wide vector guarded by one mutex. Each operation holds
 * the lock for its whole run, so a flush writes one consistent snapshot while other threads wait
 * to log.
 */
#include "core/Logger.h"

#include "config/AtomicFile.h"

#include <string>

namespace dorvane {

// Function-local statics are built on first call, so the mutex and the list exist before any code,
// even a static initialiser, logs.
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
    std::string text;
    for (const std::string& message : messages()) text += message + '\n';
    return writeFileAtomically(path, text).empty();
}

}  // namespace dorvane
