#pragma once

#include "config/AnalysisConfig.h"
#include "config/FitConfig.h"
#include "config/IBAConfig.h"
#include "config/LayerModelConfig.h"
#include "config/OptimizerConfig.h"
#include "config/SettingAsWritten.h"
#include "config/ValidationReport.h"

#include <toml++/toml.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

// A whole project configuration: the five sections and the file they came from.
// Copy with a default-constructed object and copyFrom; the copy shares no
// state with its source.
class InputConfig {
public:
    LayerModelConfig layers;
    FitConfig fit;
    OptimizerConfig optimizer;
    IBAConfig iba;
    AnalysisConfig analysis;
    std::string sourcePath;

    InputConfig() = default;
    InputConfig(const InputConfig&) = delete;
    InputConfig& operator=(const InputConfig&) = delete;

    void copyFrom(const InputConfig& other);

    // Resets every section, then loads the file. Reports and prints every finding;
    // a file that cannot be read or parsed leaves the defaults and is reported as
    // "toml_file_error".
    ValidationReport loadConfig(const std::string& path);
    ValidationReport parseFile(const std::string& path);
    // Loads an already parsed document the way loadConfig loads the file at
    // path (sections at the root or under a table Config), for callers that
    // read more than the configuration from the same large file.
    ValidationReport loadParsedDocument(const toml::table& root, const std::string& path);
    // Loads the sections a table holds over the current values.
    void parseTable(const toml::table& table, ValidationReport& report, bool strict);
    // Re-applies every section's values through its checks; may store
    // corrections. Then checks what ties sections together: a project without
    // methods, without anything free, with a layer thickness that may be
    // negative or a parameter value that is not finite cannot be fitted.
    ValidationReport precheck();

    // The entries of the file last read that the sections do not hold as the
    // file writes them and that still stand for the file's value (none of
    // their stand-ins has changed since), in the order they were read.
    std::vector<SettingAsWritten> settingsAsWritten() const;
    // The findings of those the sections could not use: every door refuses
    // the project for them, naming each, until it is changed.
    std::vector<Diagnostic> unusableSettings() const;
    // The user takes the value the settings show in place of what the file
    // gave for the key: the file's value is no longer written or refused.
    void takeShownValue(const std::string& section, const std::string& key);
    // The keys kept inside the tables of the setting `key` (a method's own
    // keys the section does not know) go with their tables as an editor
    // changed them: those of a table that `tables` maps to a name go to the
    // table of that name (renamed), those of a table it maps to nothing are
    // let go with it (deleted; a new table of its name starts without
    // them), those of a table it does not name stay where they are.
    void moveKeptKeys(const std::string& section, const std::string& key,
                      const std::map<std::string, std::optional<std::string>>& tables);

    // The sections' values, and every entry of settingsAsWritten among them
    // as the file had it: what a project file holds under Config.
    toml::table toTomlTable() const;
    // The entries of settingsAsWritten that the file had beside its sections,
    // as it had them: what a project file holds beside Config.
    toml::table tablesBesideConfig() const;
    // Writes the checked configuration. The target is replaced only by a
    // completely written file; returns false, and says why on standard output,
    // when it could not be written.
    bool save(const std::string& path) const;
    void printAll() const;

private:
    void resetAllSections();
    const ConfigBase* sectionNamed(const std::string& name) const;
    bool standsForFile(const SettingAsWritten& entry) const;

    std::vector<SettingAsWritten> m_asWritten;
};

}  // namespace dorvane
