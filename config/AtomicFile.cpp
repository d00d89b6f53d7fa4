#include "config/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace fs = std::filesystem;

namespace dorvane {

namespace {

// A name in the target's folder that no other writer picks, so that the
// final rename stays on one file system and two saves never share a file.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned processSalt = std::random_device{}();
    const std::string unique = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(processSalt) + "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / unique;
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& content) {
    const fs::path target(path);
    const fs::path temporary = temporarySibling(target);
    std::string failure;
    {
        std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out) {
            failure = std::strerror(errno);
        } else {
            out << content;
            out.close();
            if (out.fail()) failure = "write failed";
        }
    }
    if (failure.empty()) {
        std::error_code error;
        fs::rename(temporary, target, error);
        if (error) failure = error.message();
    }
    if (!failure.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return failure;
}

}  // namespace dorvane
