#include "gui/settings/SampleListRules.h"

#include "core/SampleName.h"
#include "core/species/NumberText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace dorvane {

namespace {

bool readsAsNumber(const std::string& field) {
    try {
        textToDouble(field);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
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
    if (!current.empty()) fields.push_back(current);
    if (fields.size() < 4) return false;
    return readsAsNumber(fields[fields.size() - 4]) && readsAsNumber(fields[fields.size() - 2]);
}

SampleListFingerprint sampleListFingerprint(const std::vector<std::string>& names) {
    std::uint64_t hash = 0;
    for (const std::string& name : names) {
        hash ^= fnv1a(name) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return {static_cast<std::uint64_t>(names.size()), hash};
}

SampleScan scanSampleFiles(const std::vector<std::string>& fileNames, const std::vector<std::string>& suffixes,
                           bool scanCheck) {
    SampleScan scan;
    std::map<std::string, std::set<std::string>> suffixesBySample;
    std::set<std::string> rejected;
    std::set<std::string> refused;
    for (const std::string& file : fileNames) {
        for (const std::string& suffix : suffixes) {
            const std::string pattern = "_" + suffix;
            if (file.size() <= pattern.size() || file.compare(file.size() - pattern.size(), pattern.size(), pattern) != 0) {
                continue;
            }
            const std::string sample = file.substr(0, file.size() - pattern.size());
            if (const std::optional<std::string> fault = sampleNameCharacterFault(sample)) {
                refused.insert(sampleNameRefusal(sample, *fault));
                continue;
            }
            if (scanCheck && (rejected.count(sample) != 0 || !isScanSampleName(sample))) {
                rejected.insert(sample);
                scan.ignoredFiles.push_back(file);
                continue;
            }
            suffixesBySample[sample].insert(suffix);
        }
    }
    const std::set<std::string> distinctSuffixes(suffixes.begin(), suffixes.end());
    for (const auto& [sample, found] : suffixesBySample) {
        if (found.size() == distinctSuffixes.size()) scan.samples.push_back(sample);
    }
    scan.refusedNames.assign(refused.begin(), refused.end());
    return scan;
}

}  // namespace dorvane
