/*
 * Works out which settings the dialog's edits change and writes only those into a project config.
 * changedSettings compares each section of the edited config with the same section before, key by
 * key. withoutSameSpectrumFolder drops a folder change that names the same folder.
 * writeChangedSettings sets each section's changed values in one call and gathers the diagnostics.
 * sampleFilesChange words what the changes do to the sample files, for a message.
 */
#include "gui/settings/SettingsChanges.h"

#include "config/InputConfig.h"
#include "config/SettingValueEquality.h"
#include "gui/analysis/SampleFileSets.h"

#include <cstdint>
#include <system_error>
#include <utility>
#include <variant>

namespace dorvane {

namespace {

constexpr const char* kSampleList = "Sample_list";
constexpr const char* kSampleCount = "Number_of_samples";
constexpr const char* kSpectrumFolder = "Spectrum_dir";
constexpr const char* kMethods = "Methods";

// Both configs must list their sections in this order, because changedSettings pairs them by
// index.
std::vector<std::pair<std::string, const ConfigBase*>> sectionsOf(const InputConfig& config) {
    return {{"Layers", &config.layers},
            {"Fit", &config.fit},
            {"Optimizer", &config.optimizer},
            {"IBA", &config.iba},
            {"Analysis", &config.analysis}};
}

ConfigBase* sectionNamed(InputConfig& config, const std::string& name) {
    if (name == "Layers") return &config.layers;
    if (name == "Fit") return &config.fit;
    if (name == "Optimizer") return &config.optimizer;
    if (name == "IBA") return &config.iba;
    if (name == "Analysis") return &config.analysis;
    return nullptr;
}

}  // namespace

ChangedSettings changedSettings(const InputConfig& before, const InputConfig& edited) {
    ChangedSettings changes;
    const auto beforeSections = sectionsOf(before);
    const auto editedSections = sectionsOf(edited);
    for (std::size_t index = 0; index < editedSections.size(); ++index) {
        const auto& [name, section] = editedSections[index];
        // Only keys present in the edited section are visited, so a key that exists only before is
        // never reported.
        const SettingMap was = beforeSections[index].second->all();
        for (const auto& [key, value] : section->all()) {
            // The count is skipped here; writeChangedSettings derives it from the list.
            if (name == "Analysis" && key == kSampleCount) continue;
            const auto found = was.find(key);
            // A key that was absent before, or whose value sameSettingValue finds different,
            // counts as changed.
            if (found != was.end() && sameSettingValue(found->second, value)) continue;
            changes[name][key] = value;
        }
    }
    return changes;
}

std::vector<Diagnostic> writeChangedSettings(const ChangedSettings& changes, InputConfig& target) {
    std::vector<Diagnostic> findings;
    for (const auto& [name, values] : changes) {
        ConfigBase* section = sectionNamed(target, name);
        // Unknown section names and empty value maps write nothing.
        if (section == nullptr || values.empty()) continue;
        SettingMap written = values;
        // A list and its count go in together, so that no write sees them disagree.
        if (name == "Analysis" && written.count(kSampleList) != 0) {
            const auto* names = std::get_if<std::vector<std::string>>(&written[kSampleList]);
            // A list value that is not a vector of strings writes a count of 0.
            written[kSampleCount] = static_cast<std::int64_t>(names ? names->size() : 0);
        }
        const ValidationReport report = section->set(written, false);
        // Diagnostics of all sections are appended one section after another.
        findings.insert(findings.end(), report.diagnostics.begin(), report.diagnostics.end());
    }
    return findings;
}

bool namesSameFolder(const std::string& one, const std::string& other, const std::filesystem::path& currentFolder) {
    namespace fs = std::filesystem;
    // Identical texts count as the same folder without asking the file system, even when the
    // folder does not exist.
    if (one == other) return true;
    const auto fromCurrentFolder = [&currentFolder](const std::string& text) {
        const fs::path path = fs::u8path(text);
        // With an empty currentFolder a relative name stays relative, and the file system resolves
        // it against the process's working directory.
        return path.is_relative() && !currentFolder.empty() ? currentFolder / path : path;
    };
    // Compared as the file system finds them, not as texts: ".." after a
    // symbolic link leads to the parent of the link's target.
    std::error_code error;
    const bool same = fs::equivalent(fromCurrentFolder(one), fromCurrentFolder(other), error);
    // Any error, such as a path that does not exist, counts as a different folder, so the change
    // is kept.
    return !error && same;
}

ChangedSettings withoutSameSpectrumFolder(ChangedSettings changes, const InputConfig& project,
                                          const std::filesystem::path& currentFolder) {
    const auto analysis = changes.find("Analysis");
    if (analysis == changes.end()) return changes;
    const auto folder = analysis->second.find(kSpectrumFolder);
    if (folder == analysis->second.end()) return changes;
    const auto* edited = std::get_if<std::string>(&folder->second);
    const SettingValue* named = project.analysis.getPtr(kSpectrumFolder);
    const auto* current = named ? std::get_if<std::string>(named) : nullptr;
    // The change is dropped only when both values are strings naming the same folder.
    if (edited && current && namesSameFolder(*edited, *current, currentFolder)) analysis->second.erase(folder);
    // An Analysis entry left empty is removed, so callers see no Analysis change at all.
    if (analysis->second.empty()) changes.erase(analysis);
    return changes;
}

namespace {

std::string joinedWithAnd(const std::vector<std::string>& parts) {
    std::string text;
    // For example, {"a", "b", "c"} gives "a and b and c", and an empty list gives "".
    for (const std::string& part : parts) text += (text.empty() ? "" : " and ") + part;
    return text;
}

}  // namespace

std::string sampleFilesChange(const ChangedSettings& changes, const InputConfig& project) {
    std::vector<std::string> changed;
    if (const auto analysis = changes.find("Analysis"); analysis != changes.end()) {
        if (analysis->second.count(kSpectrumFolder) != 0) changed.emplace_back("the spectrum folder");
        if (analysis->second.count(kSampleList) != 0) changed.emplace_back("the sample list");
    }
    std::vector<std::string> done;
    // For example, this gives "change the spectrum folder and the sample list".
    if (!changed.empty()) done.push_back("change " + joinedWithAnd(changed));
    const auto iba = changes.find("IBA");
    // Without an IBA change only the Analysis part is returned, and it may be empty.
    if (iba == changes.end()) return joinedWithAnd(done);
    const auto methods = iba->second.find(kMethods);
    if (methods == iba->second.end()) return joinedWithAnd(done);
    const std::vector<std::string> edited = methodFileSuffixes(&methods->second);
    const std::vector<std::string> current = methodFileSuffixes(project.iba.getPtr(kMethods));
    // Only suffix counts decide add or delete. One method added while another is deleted keeps the
    // count and reads as a File_Suffix change.
    if (edited.size() > current.size()) {
        done.emplace_back("add a measurement method");
    } else if (edited.size() < current.size()) {
        done.emplace_back("delete a measurement method");
    } else if (edited != current) {
        done.emplace_back("change a measurement method's File_Suffix");
    }
    return joinedWithAnd(done);
}

}  // namespace dorvane
