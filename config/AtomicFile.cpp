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
// It does not repeat the target's name: a target name near the file
// system's limit must still leave room for it.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned processSalt = std::random_device{}();
    const std::string unique = ".dorvane-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(processSalt) +
                               "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / unique;
}

// Saving through a symbolic link updates the file it points to; renaming
// over the link itself would replace the link with a plain file. A dangling
// link names the file to create.
fs::path finalTarget(const fs::path& path) {
    // Bounded like the system's own resolution, so a loop of links ends.
    constexpr int maxLinks = 40;
    fs::path target = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)) || error) return target;
        const fs::path link = fs::read_symlink(target, error);
        if (error) return target;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& content) {
    const fs::path target = finalTarget(fs::path(path));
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
