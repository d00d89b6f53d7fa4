#pragma once

// How the settings dialog turns spectrum file names into sample points, and
// how it notices that a stored sample list equals the one it shows.

#include "gui/analysis/SampleFileSets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

// A scan name carries its position in its "_" fields: the fourth and the
// second field from the end must read as numbers ("Map_0_X_500_Y").
bool isScanSampleName(const std::string& name);

struct SampleListFingerprint {
    std::uint64_t count = 0;
    std::uint64_t hash = 0;
    bool operator==(const SampleListFingerprint& other) const {
        return count == other.count && hash == other.hash;
    }
    bool operator!=(const SampleListFingerprint& other) const { return !(*this == other); }
};
SampleListFingerprint sampleListFingerprint(const std::vector<std::string>& names);

struct SampleScan {
    std::vector<std::string> samples;       // sorted, each once
    std::vector<std::string> ignoredFiles;  // broke the scan naming
    std::vector<std::string> refusedNames;  // one refusal per name whose characters cannot be kept, sorted
    std::vector<IncompleteSample> incomplete;  // lack a method's file, sorted by name
};
// A sample is taken when a file "<sample>_<suffix>" was chosen for every
// suffix (one file per measurement method); one with files for some methods
// only is incomplete. Names whose characters cannot be kept
// (sampleNameCharacterFault) are refused; with scanCheck, sample names that
// are not scan names are ignored.
SampleScan scanSampleFiles(const std::vector<std::string>& fileNames, const std::vector<std::string>& suffixes,
                           bool scanCheck);

}  // namespace dorvane
