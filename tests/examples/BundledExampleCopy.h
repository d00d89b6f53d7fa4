#pragma once

#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExample.h"

#include <filesystem>

namespace dorvane::testing {

// What a bundled example ships, copied into a scratch folder that goes with
// the object. The program looks up a project's formats, spectra and result
// folder from the project's folder and writes its log, autosave and results
// there: a test that opens or runs an example does so in such a copy, so
// that what a user's runs left in examples/ never reaches it and nothing it
// writes lands there.
class BundledExampleCopy {
public:
    explicit BundledExampleCopy(const BundledExample& example)
        : path_(copyBundledExample(example, scratch_.path() / example.name)) {}
    BundledExampleCopy(const BundledExampleCopy&) = delete;
    BundledExampleCopy& operator=(const BundledExampleCopy&) = delete;

    // The example's folder in the copy.
    const std::filesystem::path& path() const { return path_; }

private:
    ScratchFolder scratch_;
    std::filesystem::path path_;
};

}  // namespace dorvane::testing
