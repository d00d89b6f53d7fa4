/*
 * Turns a Methods settings table into a sorted list of file suffixes, then groups spectrum file
 * names by the sample name in front of each suffix. groupSampleFiles sorts each name into one of
 * three results: complete, incomplete (with the suffix indexes it lacks), or refused; files that
 * are not UTF-8 are only counted. The two message builders word those results for the user. The
 * suffixes given to incompleteSampleMessage must be the same vector given to groupSampleFiles,
 * since missing holds indexes into it.
 */
#include "gui/analysis/SampleFileSets.h"

#include "config/SettingTable.h"
#include "core/SampleName.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace dorvane {

std::vector<std::string> methodFileSuffixes(const SettingValue* methods) {
    std::vector<std::string> suffixes;
    const auto* table = methods ? std::get_if<std::shared_ptr<SettingTable>>(methods) : nullptr;
    if (!table || !*table) return suffixes;
    for (const auto& [name, value] : (*table)->map) {
        const std::string* suffix = nullptr;
        // An entry is either a nested table or a method's settings; an entry of any other kind
        // adds nothing.
        if (const auto* nested = std::get_if<std::shared_ptr<SettingTable>>(&value); nested && *nested) {
            const auto found = (*nested)->map.find("File_Suffix");
            if (found != (*nested)->map.end()) suffix = std::get_if<std::string>(&found->second);
        } else if (const auto* method = std::get_if<SettingIBAMethod>(&value)) {
            const auto found = method->map.find("File_Suffix");
            if (found != method->map.end()) suffix = std::get_if<std::string>(&found->second);
        }
        if (suffix) suffixes.push_back(*suffix);
    }
    // Equal suffixes from different methods are kept, so the list can hold duplicates.
    std::sort(suffixes.begin(), suffixes.end());
    return suffixes;
}

SampleFileSets groupSampleFiles(const std::vector<std::string>& files, const std::vector<std::string>& suffixes,
                                const SampleFileFilter& keep) {
    SampleFileSets sets;
    std::map<std::string, std::set<std::string>> suffixesBySample;
    std::set<std::string> refusals;
    for (const std::string& file : files) {
        for (const std::string& suffix : suffixes) {
            const std::string tail = "_" + suffix;
            // The name must be longer than the tail, so a file named only "_ab" gives no empty
            // sample; "S1_ab" with suffix "ab" gives sample "S1".
            if (file.size() <= tail.size() || file.compare(file.size() - tail.size(), tail.size(), tail) != 0) {
                continue;
            }
            if (!isValidUtf8(file)) {
                ++sets.filesNotUtf8;
                // The file is counted once, and its other suffixes are not tried.
                break;
            }
            std::string sample = file.substr(0, file.size() - tail.size());
            if (const std::optional<std::string> fault = sampleNameCharacterFault(sample)) {
                refusals.insert(sampleNameRefusal(sample, *fault));
                // The set keeps one refusal per name even when several of its files match.
                continue;
            }
            if (keep && !keep(sample, file)) continue;
            suffixesBySample[std::move(sample)].insert(suffix);
        }
    }
    // Completeness is judged against distinct suffixes: when two methods share a suffix, one file
    // serves both.
    const std::set<std::string> distinct(suffixes.begin(), suffixes.end());
    // Sorted by name: the same files are always listed the same way.
    for (const auto& [sample, found] : suffixesBySample) {
        if (found.size() == distinct.size()) {
            sets.complete.push_back(sample);
            continue;
        }
        IncompleteSample incomplete{sample, {}};
        for (std::size_t index = 0; index < suffixes.size(); ++index) {
            // Every index whose suffix was not found is listed, so a duplicated suffix is listed
            // once per index.
            if (found.count(suffixes[index]) == 0) incomplete.missing.push_back(index);
        }
        sets.incomplete.push_back(std::move(incomplete));
    }
    sets.refusals.assign(refusals.begin(), refusals.end());
    return sets;
}

std::string refusedSampleMessage(const std::string& refusal) { return refusal + "; its files are left out."; }

std::string incompleteSampleMessage(const IncompleteSample& sample, const std::vector<std::string>& methods,
                                    const std::vector<std::string>& suffixes) {
    std::string message = "Sample '" + printableSampleName(sample.name) + "' has ";
    for (std::size_t i = 0; i < sample.missing.size(); ++i) {
        const std::size_t index = sample.missing[i];
        if (i > 0) message += " and ";
        // at() throws std::out_of_range when methods or suffixes is shorter than an index in
        // missing.
        message += "no " + methods.at(index) + " spectrum (" + printableSampleName(sample.name + "_" + suffixes.at(index)) + ")";
    }
    return message + "; its files are left out.";
}

}  // namespace dorvane
