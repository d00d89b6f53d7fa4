#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dorvane::testing {

// What a bundled example ships: its files and the folders whose files it
// ships. A run of the example in the desktop program writes into the
// example's folder too (its result folder, the message log, the autosave),
// and a test never depends on what a user's runs left there.
struct BundledExample {
    std::string name;  // its folder under examples/
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

inline const BundledExample kSimnraMapExample{
    "simnra", {"simnra_map.toml", "rbs_135.toml", "rbs_165.toml", "truth.csv"}, {"formats", "spectra"}};
inline const BundledExample kDemoExample{"demo", {"demo.toml", "dummy_reference.txt"}, {"parsers", "spectra"}};

inline const std::filesystem::path kBundledExamples = std::filesystem::path(DORVANE_SOURCE_DIR) / "examples";

// Copies what `example` ships, from its folder under `examples`, into
// `target` (created); returns `target`.
inline std::filesystem::path copyBundledExample(const BundledExample& example, const std::filesystem::path& target,
                                                const std::filesystem::path& examples = kBundledExamples) {
    namespace fs = std::filesystem;
    const fs::path source = examples / example.name;
    fs::create_directories(target);
    for (const std::string& file : example.files) fs::copy_file(source / file, target / file);
    for (const std::string& folder : example.folders) {
        fs::create_directory(target / folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(source / folder)) {
            if (entry.is_regular_file()) fs::copy_file(entry.path(), target / folder / entry.path().filename());
        }
    }
    return target;
}

}  // namespace dorvane::testing
