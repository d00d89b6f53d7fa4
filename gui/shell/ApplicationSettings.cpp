/*
 * Reads and writes the desktop preferences as a TOML table in a per-user folder. load fetches the
 * file through readRegularFile and parses it with toml++. It then hands each key to a small reader
 * that overwrites its field only when the stored value has a usable type, so a missing or
 * malformed key keeps the current value. After the readers run, load fills the open and save
 * folders and the recent list from older keys. save builds a fresh table from the fields and
 * passes the serialized text to writeFileAtomically; both find the file through filePath, which
 * creates the folder on every call.
 */
#include "gui/shell/ApplicationSettings.h"

#include "config/AtomicFile.h"
#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "gui/shell/RecentProjectList.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace dorvane {

namespace {

// Name of the file inside the folder returned by folder().
constexpr const char* kFileName = "config_gui.toml";

// The largest integer magnitude that a double holds exactly.
constexpr std::int64_t kExactIntegerLimit = std::int64_t{1} << 53;

// An unset variable and one set to an empty string both give an empty result, so callers treat
// them alike.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The per-user folder that holds the preferences: APPDATA as given (Windows
// and anyone who sets it), else the XDG configuration folder. Never the temp
// folder, which may be wiped between sessions.
fs::path userConfigurationBase() {
    const std::string appData = environmentValue("APPDATA");
    if (!appData.empty()) {
        return fs::u8path(appData);
    }
    const std::string xdg = environmentValue("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        return fs::u8path(xdg);
    }
    // Only reached when neither APPDATA nor XDG_CONFIG_HOME is non-empty; HOME then gives
    // HOME/.config.
    const std::string home = environmentValue("HOME");
    if (!home.empty()) {
        return fs::u8path(home) / ".config";
    }
    // With none of the three variables set, filePath and folder throw; load and save catch it and
    // report the message.
    throw std::runtime_error("no configuration folder: APPDATA, XDG_CONFIG_HOME and HOME are unset");
}

// A boolean is taken as stored, and an integer counts as true when non-zero, so 2 becomes true;
// any other type, or a missing key, leaves the field unchanged.
void readFlag(const toml::table& table, const char* key, bool& field) {
    const toml::node* node = table.get(key);
    if (!node) {
        return;
    }
    if (const auto* flag = node->as_boolean()) {
        field = flag->get();
    } else if (const auto* number = node->as_integer()) {
        field = number->get() != 0;
    }
}

void readString(const toml::table& table, const char* key, std::string& field) {
    // get_as yields null for a missing key or a non-string value, and either leaves the field as
    // it was.
    if (const auto* text = table.get_as<std::string>(key)) {
        field = text->get();
    }
}

// The stored factor, kept inside the range the scale dialog offers. A value
// of 0 or below means "leave the display scale alone" and is kept as it is.
void readScalingFactor(const toml::table& table, double& field) {
    const toml::node* node = table.get("scalingFactor");
    if (!node) {
        return;
    }
    double value = 0.0;
    if (const auto* real = node->as_floating_point()) {
        value = real->get();
    } else if (const auto* number = node->as_integer()) {
        const std::int64_t integer = number->get();
        // An integer beyond 2^53 in magnitude would round when converted, so such a value is
        // ignored instead of being stored approximately.
        if (integer > kExactIntegerLimit || integer < -kExactIntegerLimit) {
            return;
        }
        value = static_cast<double>(integer);
    } else {
        return;
    }
    // NaN fails the > 0.0 test below and would otherwise be stored as is; it is dropped here,
    // leaving the field unchanged.
    if (std::isnan(value)) {
        return;
    }
    // Examples: 10 becomes 4.0, 0.2 becomes 0.5 and 1.5 stays, while -1 or 0 are kept unchanged as
    // the leave-the-scale-alone marker.
    field = value > 0.0 ? std::clamp(value, ApplicationSettings::kMinScalingFactor,
                                     ApplicationSettings::kMaxScalingFactor)
                        : value;
}

// Accepts an integer, a whole floating value inside int's range, or a boolean (true gives 1);
// other types leave the field.
void readGridSize(const toml::table& table, int& field) {
    const toml::node* node = table.get("viewer_gridSize");
    if (!node) {
        return;
    }
    if (const auto* number = node->as_integer()) {
        // Going through uint32 keeps only the low 32 bits, read as a signed int: 4294967301 (2^32
        // + 5) gives 5.
        field = static_cast<std::int32_t>(static_cast<std::uint32_t>(number->get()));
    } else if (const auto* real = node->as_floating_point()) {
        const double value = real->get();
        // Fractional values such as 2.5, infinities, NaN and values outside int's range are
        // skipped, so the cast below never overflows.
        if (std::isfinite(value) && std::floor(value) == value &&
            value >= static_cast<double>(std::numeric_limits<int>::min()) &&
            value <= static_cast<double>(std::numeric_limits<int>::max())) {
            field = static_cast<int>(value);
        }
    } else if (const auto* flag = node->as_boolean()) {
        field = flag->get() ? 1 : 0;
    }
}

// The integers of the array under `key`, in order; other elements are skipped.
// A key without any integer keeps the field.
void readIntArray(const toml::table& table, const char* key, std::vector<int>& field) {
    const auto* array = table.get_as<toml::array>(key);
    if (!array) {
        return;
    }
    std::vector<int> values;
    for (const toml::node& element : *array) {
        if (const auto* number = element.as_integer()) {
            values.push_back(static_cast<int>(number->get()));
        }
    }
    // An array with no integers, such as [] or one holding only strings, leaves the default ratios
    // in place rather than an empty list.
    if (!values.empty()) {
        field = std::move(values);
    }
}

// The string elements of "recentProjects" in their order, as the list keeps
// them: at most its ten entries, each once. A file grown by hand or by another
// program to many thousand entries would otherwise fill the menu with them.
std::vector<std::string> readRecentProjects(const toml::table& table) {
    std::vector<std::string> recent;
    if (const auto* array = table.get_as<toml::array>("recentProjects")) {
        for (const toml::node& element : *array) {
            const auto* text = element.as_string();
            // Non-string elements are skipped; the loop stops at the first string
            // appendOlderRecentProject refuses, so the rest of a long array is never examined.
            if (text && !appendOlderRecentProject(recent, text->get())) {
                break;
            }
        }
    }
    return recent;
}

// Each int is widened to int64, the integer type toml++ stores, keeping the vector's order.
toml::array toTomlIntArray(const std::vector<int>& values) {
    toml::array array;
    for (int value : values) {
        array.push_back(static_cast<std::int64_t>(value));
    }
    return array;
}

// A key left out lets load keep the current value of that field; an absent lastOpenFolder or
// lastSaveFolder then falls back to lastFolder.
void insertIfNotEmpty(toml::table& table, const char* key, const std::string& value) {
    if (!value.empty()) {
        table.insert_or_assign(key, value);
    }
}

}  // namespace

// Calls folder(), so each call may create the folder and may throw.
std::string ApplicationSettings::filePath() {
    return (fs::u8path(folder()) / kFileName).u8string();
}

// create_directories reports no error for a folder that already exists, so repeated calls succeed;
// only a real failure throws, with the path and the system message.
std::string ApplicationSettings::folder() {
    const fs::path made = userConfigurationBase() / "Dorvane";
    std::error_code error;
    fs::create_directories(made, error);
    if (error) {
        throw std::runtime_error("cannot create the folder " + made.u8string() + ": " + error.message());
    }
    return made.u8string();
}

// A missing file returns false without touching failureReason; any other read failure, an
// unresolvable folder or a parse error thrown by toml::parse returns false with its message.
bool ApplicationSettings::load(std::string* failureReason) {
    try {
        // Read through the regular-file check: a FIFO in the file's place
        // would block the program's start before any window appears.
        const std::string path = filePath();
        std::string text;
        try {
            text = readRegularFile(path);
        } catch (const FileReadError& error) {
            // No file yet is the first start, nothing to report.
            if (error.reason() != FileReadError::Reason::Missing && failureReason) *failureReason = error.what();
            return false;
        }
        // The path is passed as the source name so parse errors thrown here name the file; no
        // field has been assigned yet, so a file that fails to parse leaves every field as it was.
        const toml::table table = toml::parse(text, path);

        readFlag(table, "finishFit", finishFit);
        readFlag(table, "darkMode", darkMode);
        readFlag(table, "showCountGrid", showCountGrid);
        readFlag(table, "showChannelGrid", showChannelGrid);
        readFlag(table, "showDepthGrid", showDepthGrid);
        readFlag(table, "showConcentrationGrid", showConcentrationGrid);
        readFlag(table, "showElementSpectra", showElementSpectra);
        readFlag(table, "depthInNm", depthInNm);
        readFlag(table, "checkBox_edp", checkBox_edp);
        readFlag(table, "checkBox_spectrum", checkBox_spectrum);
        readFlag(table, "liveHeatmap", liveHeatmap);
        readFlag(table, "needRefresh", needRefresh);
        readScalingFactor(table, scalingFactor);
        readString(table, "lastFolder", lastFolder);
        readString(table, "lastOpenFolder", lastOpenFolder);
        readString(table, "lastSaveFolder", lastSaveFolder);
        readString(table, "lastProject", lastProject);
        readString(table, "iconFolder", iconFolder);
        readString(table, "viewer_interpolation", viewer_interpolation);
        readGridSize(table, viewer_gridSize);
        // Unlike the other readers, this replaces the list outright: a file without recentProjects
        // yields an empty list, which the fallback below may fill.
        recentProjects = readRecentProjects(table);

        // These fallbacks run after all string readers, so a file that stores only lastFolder
        // starts both the open and the save folder at it.
        if (lastOpenFolder.empty()) {
            lastOpenFolder = lastFolder;
        }
        if (lastSaveFolder.empty()) {
            lastSaveFolder = lastFolder;
        }
        // A file with lastProject but no usable recentProjects gets a one-entry list holding it.
        if (recentProjects.empty() && !lastProject.empty()) {
            recentProjects = {lastProject};
        }

        readIntArray(table, "Central_horizontal_ratio", Central_horizontal_ratio);
        readIntArray(table, "leftPane_ratio", leftPane_ratio);
        readIntArray(table, "centralPane_ratio", centralPane_ratio);
        readIntArray(table, "rightPane_ratio", rightPane_ratio);
        return true;
    } catch (const std::exception& error) {
        if (failureReason) *failureReason = error.what();
        return false;
    }
}

// Builds the table only from stored fields; the viewer exclusion fields are never written. Any
// exception, for example from filePath, becomes a false return with its message.
bool ApplicationSettings::save(std::string* failureReason) const {
    try {
        toml::table table;
        table.insert_or_assign("finishFit", finishFit);
        table.insert_or_assign("darkMode", darkMode);
        table.insert_or_assign("showCountGrid", showCountGrid);
        table.insert_or_assign("showChannelGrid", showChannelGrid);
        table.insert_or_assign("showDepthGrid", showDepthGrid);
        table.insert_or_assign("showConcentrationGrid", showConcentrationGrid);
        table.insert_or_assign("showElementSpectra", showElementSpectra);
        table.insert_or_assign("depthInNm", depthInNm);
        table.insert_or_assign("checkBox_edp", checkBox_edp);
        table.insert_or_assign("checkBox_spectrum", checkBox_spectrum);
        table.insert_or_assign("liveHeatmap", liveHeatmap);
        table.insert_or_assign("needRefresh", needRefresh);
        table.insert_or_assign("scalingFactor", scalingFactor);
        table.insert_or_assign("lastFolder", lastFolder);
        insertIfNotEmpty(table, "lastOpenFolder", lastOpenFolder);
        insertIfNotEmpty(table, "lastSaveFolder", lastSaveFolder);
        insertIfNotEmpty(table, "lastProject", lastProject);
        insertIfNotEmpty(table, "iconFolder", iconFolder);
        table.insert_or_assign("viewer_interpolation", viewer_interpolation);
        // Widened to int64 to match toml++'s integer type; load narrows it back through
        // readGridSize.
        table.insert_or_assign("viewer_gridSize", static_cast<std::int64_t>(viewer_gridSize));
        table.insert_or_assign("Central_horizontal_ratio", toTomlIntArray(Central_horizontal_ratio));
        table.insert_or_assign("leftPane_ratio", toTomlIntArray(leftPane_ratio));
        table.insert_or_assign("centralPane_ratio", toTomlIntArray(centralPane_ratio));
        table.insert_or_assign("rightPane_ratio", toTomlIntArray(rightPane_ratio));
        // An empty list writes no key, and load then rebuilds one from lastProject when that is
        // set.
        if (!recentProjects.empty()) {
            toml::array recent;
            for (const std::string& project : recentProjects) {
                recent.push_back(project);
            }
            table.insert_or_assign("recentProjects", std::move(recent));
        }

        std::ostringstream text;
        // Streaming a toml::table writes it as TOML text; the added newline ends the file with a
        // line break.
        text << table << '\n';
        // writeFileAtomically returns an empty string on success and the reason otherwise, which
        // is passed out unchanged.
        const std::string failure = writeFileAtomically(filePath(), text.str());
        if (!failure.empty()) {
            if (failureReason) {
                *failureReason = failure;
            }
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        if (failureReason) {
            *failureReason = error.what();
        }
        return false;
    }
}

}  // namespace dorvane
