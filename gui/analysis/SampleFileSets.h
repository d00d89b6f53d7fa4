#pragma once

// Which sample points a list of spectrum file names holds. The spectrum of
// sample S for a measurement method is the file S + "_" + the method's
// suffix; a point can be fitted once it has a file for every method. The
// live folder and Load Samples both read file names this way, and tell the
// user in the same words what they left out.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dorvane {

// A sample name with a file for some methods but not for all.
struct IncompleteSample {
    std::string name;
    std::vector<std::size_t> missing;  // indexes into the suffixes, in their order
};

struct SampleFileSets {
    std::vector<std::string> complete;         // sorted
    std::vector<IncompleteSample> incomplete;  // sorted by name
    std::size_t filesNotUtf8 = 0;              // files of a method whose names are not UTF-8
    std::vector<std::string> refusals;         // one per name whose characters cannot be kept, sorted
};

// Decides whether a file that names a sample with a method's suffix is
// used; a file it turns down is the caller's to report.
using SampleFileFilter = std::function<bool(const std::string& sample, const std::string& file)>;

// Groups the files by sample name; names match the suffixes exactly (letter
// case included). Names whose characters cannot be kept are refused
// (sampleNameCharacterFault), as are names that are not UTF-8.
SampleFileSets groupSampleFiles(const std::vector<std::string>& files, const std::vector<std::string>& suffixes,
                                const SampleFileFilter& keep = {});

// "<refusal>; its files are left out."
std::string refusedSampleMessage(const std::string& refusal);

// "Sample '<name>' has no <method> spectrum (<file>); its files are left
// out." with every missing method named, methods[i] being the method of
// suffixes[i].
std::string incompleteSampleMessage(const IncompleteSample& sample, const std::vector<std::string>& methods,
                                    const std::vector<std::string>& suffixes);

}  // namespace dorvane
