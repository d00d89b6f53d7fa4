#include "core/StateFileExport.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "config/InputConfig.h"

namespace dorvane {

std::optional<std::string> stateFileFolder(const InputConfig& config) {
    const SettingValue* exportStates = config.analysis.getPtr("Export_states");
    const auto* asked = exportStates == nullptr ? nullptr : std::get_if<bool>(exportStates);
    if (asked == nullptr || !*asked) return std::nullopt;
    // The solver writes into the folder the project names, or the current
    // one when it names none.
    std::string folder;
    if (const SettingValue* value = config.analysis.getPtr("Result_dir")) {
        if (const auto* text = std::get_if<std::string>(value)) folder = *text;
    }
    return folder;
}

std::string createStateFileFolder(const std::string& folder) {
    if (folder.empty()) return {};
    // mkdir never follows a link at the name it creates: a link that leads
    // nowhere stays as it is and is reported, as is a file of that name.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return {};
    std::string reason = error.message();
    std::error_code ignored;
    const std::filesystem::file_status entry = std::filesystem::symlink_status(folder, ignored);
    if (std::filesystem::is_symlink(entry)) {
        reason = "a link of that name leads to no folder";
    } else if (std::filesystem::exists(entry) && !std::filesystem::is_directory(entry)) {
        reason = "a file of that name is in the way";
    }
    return "Cannot create the result folder " + folder + ": " + reason;
}

bool allStateFilesWritten(const std::vector<StateFileExport>& exports) {
    for (const StateFileExport& point : exports) {
        if (!point.failures.empty()) return false;
    }
    return true;
}

std::string stateFileSummary(const std::vector<StateFileExport>& exports, const std::string& folder) {
    std::size_t written = 0;
    std::size_t failed = 0;
    for (const StateFileExport& point : exports) {
        written += point.written;
        failed += point.failures.size();
    }
    const std::size_t count = written + failed;
    if (count == 0) return {};
    if (failed == 0) {
        return "State files written to " + (folder.empty() ? std::string("the current folder") : folder) + ": " +
               std::to_string(count) + ".";
    }
    return "State files not written: " + std::to_string(failed) + " of " + std::to_string(count) +
           " (the reasons are above).";
}

}  // namespace dorvane
