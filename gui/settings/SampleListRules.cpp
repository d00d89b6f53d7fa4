/*
 * Decides which spectrum file names become sample points, and fingerprints a sample list.
 * scanSampleFiles leaves the grouping to groupSampleFiles. With scanCheck, its callback refuses
 * names that are not scan names and collects their files as ignored.
 */
#include "gui/settings/SampleListRules.h"

#include "core/Fnv1aHash.h"
#include "core/species/NumberText.h"

#include <exception>

namespace dorvane {

namespace {

// Any exception from textToDouble counts as not a number.
bool readsAsNumber(const std::string& field) {
    try {
        textToDouble(field);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool isScanSampleName(const std::string& name) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : name) {
        if (c == '_') {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A trailing "_" adds no empty last field, but empty fields before or between underscores are
    // kept. For example, "Map_0_X_500_Y" gives five fields, and indices 1 ("0") and 3 ("500") are
    // checked.
    if (!current.empty()) fields.push_back(current);
    if (fields.size() < 4) return false;
    return readsAsNumber(fields[fields.size() - 4]) && readsAsNumber(fields[fields.size() - 2]);
}

SampleListFingerprint sampleListFingerprint(const std::vector<std::string>& names) {
    std::uint64_t hash = 0;
    for (const std::string& name : names) {
        Fnv1aHash ofName;
        ofName.add(name);
        // Mixing in the shifted running hash makes the result depend on the order of the names,
        // not only on which names are present.
        hash ^= ofName.value() + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return {static_cast<std::uint64_t>(names.size()), hash};
}

SampleScan scanSampleFiles(const std::vector<std::string>& fileNames, const std::vector<std::string>& suffixes,
                           bool scanCheck) {
    SampleScan scan;
    SampleFileSets sets = groupSampleFiles(fileNames, suffixes, [&](const std::string& sample, const std::string& file) {
        if (!scanCheck || isScanSampleName(sample)) return true;
        scan.ignoredFiles.push_back(file);
        return false;
    });
    scan.samples = std::move(sets.complete);
    scan.refusedNames = std::move(sets.refusals);
    scan.incomplete = std::move(sets.incomplete);
    return scan;
}

}  // namespace dorvane
