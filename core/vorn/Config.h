#pragma once

#include "config/ValidationReport.h"
#include "core/vorn/CalculationConfig.h"
#include "core/vorn/CrossSectionConfig.h"
#include "core/vorn/DetectorConfig.h"
#include "core/vorn/MaterialConfig.h"
#include "core/vorn/ReactionConfig.h"
#include "core/vorn/SetupConfig.h"
#include "core/vorn/SimulationConfig.h"
#include "core/vorn/ValidationConfig.h"

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The engine's whole configuration as one value. Copies are independent of
// their source.
class Config {
public:
    Config();

    // Reads a configuration file. Keys may be written in snake_case or as
    // section keys; enumeration texts are normalised; relative data-file paths
    // are taken relative to the file's folder. Every section is validated
    // strictly: the first section with errors throws std::runtime_error
    // listing them, and nothing is returned. A parse error of the file leaves
    // as the TOML library's error.
    //
    // Keys the reader does not know and values of an unusable type do not
    // stop the load (the key's fallback is used); they are collected as
    // warnings naming the table and the key. This overload prints them on
    // standard output.
    //
    // With UnusableValues::Refuse, a value the reader cannot use (of another
    // kind than its key takes, a list element of another kind, a choice it
    // does not know) throws std::runtime_error naming each, one line
    // "[table.key] what is wrong." apiece, once the file is read: for a
    // simulation that would otherwise run on fallbacks the user never wrote.
    enum class UnusableValues { FallBack, Refuse };
    static Config loadFromFile(const std::string& path, UnusableValues unusableValues = UnusableValues::FallBack);
    // The same, handing the warnings to the caller instead of printing them.
    // Anything but a regular file (a FIFO would block the reader) is refused
    // as a file that does not parse.
    static Config loadFromFile(const std::string& path, dorvane::ValidationReport& warnings);
    // The same for a document already read from the file at path, for a
    // reader that needs more of the file and reads it only once.
    static Config fromDocument(const toml::table& root, const std::string& path, dorvane::ValidationReport& warnings);
    // The same, except that the [setup] values of setAsideSetupKeys (section
    // keys) are read but neither checked nor stored: they go to
    // setAsideValues, one entry for each such key when the file has a
    // [setup] table, and the configuration keeps the section's defaults.
    // For a reader whose caller replaces those values before any
    // simulation, where the values it hands over are checked.
    static Config fromDocument(const toml::table& root, const std::string& path, dorvane::ValidationReport& warnings,
                               const std::vector<std::string>& setAsideSetupKeys, dorvane::SettingMap& setAsideValues,
                               UnusableValues unusableValues = UnusableValues::FallBack);

    // Writes the configuration as a file that loadFromFile reads back into an
    // equal configuration. The file is written next to its destination under
    // a temporary name and renamed into place, so a failure never leaves a
    // partly written file. Returns false when the file could not be written
    // completely.
    bool saveToFile(const std::string& path) const;
    // The same, saying why in failure when the file could not be written.
    bool saveToFile(const std::string& path, std::string& failure) const;
    // The text saveToFile writes.
    std::string toFileText() const;

    std::int32_t format_version = 1;
    std::string name = "default";
    SetupConfig setup;
    DetectorConfig detector;
    CalculationConfig calculation;
    MaterialConfig target{"VORN.Target", false};
    MaterialConfig foil{"VORN.Foil", true};
    SimulationConfig simulation;
    CrossSectionConfig cross_sections;
    ReactionConfig reaction;
    ValidationConfig validation;
};

}  // namespace vorn
