#pragma once

// Which sample points a list of spectrum file names holds. The spectrum of
// sample S for a measurement method is the file S + "_" + the method's
// suffix; a point can be fitted once it has a file for every method. The
// live folder and Load Samples both read file names this way, and tell the
// user in the same words what they left out.

#include "config/SettingValue.h"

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

// The File_Suffix of every measurement method of a Methods table (an entry
// that is a method's settings or a nested table of them), sorted: the
// endings of a sample point's files, in an order that no name of a method
// and no order of the table changes. An entry without a text File_Suffix
// adds none; a missing table or one that is not a table gives none.
std::vector<std::string> methodFileSuffixes(const SettingValue* methods);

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
