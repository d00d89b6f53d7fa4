/*
 * Test helpers for the vorn configuration tests. One maps a section name to the matching member of
 * a Config, and two scan a ValidationReport's diagnostics for entries of level 1. A scratch-folder
 * type creates a uniquely named directory in its constructor and deletes it, with everything
 * written there, in its destructor. A test can write input through the folder, run code on the
 * returned path and read the output back with the static reader before the folder goes out of
 * scope.
 */
#pragma once

#include "config/ConfigBase.h"
#include "core/vorn/Config.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vorn::testing {

// The section of a configuration by its section name.
inline dorvane::ConfigBase& sectionNamed(Config& config, const std::string& name) {
    // Names are compared exactly, case included. Any name not listed, including a misspelt one,
    // falls through to the validation section.
    if (name == "VORN.Setup") return config.setup;
    if (name == "VORN.Detector") return config.detector;
    if (name == "VORN.Calculation") return config.calculation;
    if (name == "VORN.Target") return config.target;
    if (name == "VORN.Foil") return config.foil;
    if (name == "VORN.Simulation") return config.simulation;
    if (name == "VORN.CrossSections") return config.cross_sections;
    if (name == "VORN.Reaction") return config.reaction;
    return config.validation;
}

inline bool hasErrorFor(const dorvane::ValidationReport& report, const std::string& key) {
    for (const auto& d : report.diagnostics) {
        // Only diagnostics at level 1 count; entries at any other level are skipped.
        if (d.level == 1 && d.key == key) return true;
    }
    return false;
}

inline std::size_t errorCount(const dorvane::ValidationReport& report) {
    std::size_t count = 0;
    for (const auto& d : report.diagnostics) count += d.level == 1 ? 1 : 0;
    return count;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device seed;
        // Two random numbers in the name make a clash between concurrent test runs unlikely.
        path_ = std::filesystem::temp_directory_path() /
                ("dorvane-vorn-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The error_code overload of remove_all does not throw, so a failed removal cannot escape
        // the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::string write(const std::string& name, const std::string& content) const {
        const auto file = path_ / name;
        // A name may contain subfolders, such as "a/b.txt"; their parent folders are created
        // first.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is destroyed at the end of this statement, so the content is
        // flushed before the path is returned.
        std::ofstream(file) << content;
        return file.string();
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

}  // namespace vorn::testing
