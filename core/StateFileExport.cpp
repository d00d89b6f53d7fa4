/*
 * Decides from a project's analysis settings whether and where fitted points write simulator state
 * files, checks or makes that folder, and turns the per-point export results into a closing line
 * and one line per failure. stateFileFolder gives the folder, stateFileFolderInTheWay checks it
 * without touching the disk beyond reading, and createStateFileFolder makes it. Both word a
 * failure through cannotCreate, with a reason from nameTakenBy when a name is taken. After the
 * fits, allStateFilesWritten, stateFileSummary and stateFileFailureLines read the same vector of
 * StateFileExport, one entry per point.
 */
#include "core/StateFileExport.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "config/InputConfig.h"

namespace dorvane {

std::optional<std::string> stateFileFolder(const InputConfig& config) {
    const SettingValue* exportStates = config.analysis.getPtr("Export_states");
    // Export_states counts as asked only when it is present and holds a bool; a missing setting or
    // one of another type gives nullopt, as false does.
    const auto* asked = exportStates == nullptr ? nullptr : std::get_if<bool>(exportStates);
    if (asked == nullptr || !*asked) return std::nullopt;
    // The solver writes into the folder the project names, or the current
    // one when it names none.
    std::string folder;
    if (const SettingValue* value = config.analysis.getPtr("Result_dir")) {
        // A Result_dir that is missing or not text leaves the folder empty, which the functions
        // below treat as the current folder.
        if (const auto* text = std::get_if<std::string>(value)) folder = *text;
    }
    return folder;
}

namespace {

std::string cannotCreate(const std::string& folder, const std::string& reason) {
    return "Cannot create the result folder " + folder + ": " + reason;
}

// What takes the name of `folder`, or of a folder above it, that is no
// folder; empty when nothing does.
std::string nameTakenBy(const std::string& folder) {
    std::filesystem::path whole = std::filesystem::path(folder).lexically_normal();
    // Normalizing "results/" leaves a trailing empty name; dropping it makes the last part equal
    // whole, so that part gets the "of that name" wording.
    if (!whole.has_filename()) whole = whole.parent_path();  // "results/"
    std::filesystem::path place;
    // Checks each prefix in turn: for "a/b/c" it checks "a", then "a/b", then "a/b/c". A prefix
    // that does not exist passes, since creating it is left to create_directories.
    for (const std::filesystem::path& part : whole) {
        place /= part;
        std::error_code ignored;
        // symlink_status looks at the entry itself and not at where a link leads; on error the
        // status counts as absent.
        const std::filesystem::file_status entry = std::filesystem::symlink_status(place, ignored);
        const bool itself = place == whole;
        if (std::filesystem::is_symlink(entry)) {
            // A link passes only when status, which follows it, finds a folder at its end.
            if (std::filesystem::is_directory(std::filesystem::status(place, ignored))) continue;
            return itself ? "a link of that name leads to no folder"
                          : "a link " + place.string() + " above it leads to no folder";
        }
        if (std::filesystem::exists(entry) && !std::filesystem::is_directory(entry)) {
            return itself ? "a file of that name is in the way" : "a file " + place.string() + " is in the way";
        }
    }
    return {};
}

}  // namespace

std::string stateFileFolderInTheWay(const std::string& folder) {
    if (folder.empty()) return {};
    const std::string taken = nameTakenBy(folder);
    return taken.empty() ? std::string() : cannotCreate(folder, taken);
}

std::string createStateFileFolder(const std::string& folder) {
    if (folder.empty()) return {};
    // mkdir never follows a link at the name it creates: a link that leads
    // nowhere stays as it is and is reported, as is a file of that name.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return {};
    // A file or dangling link in the way gives the more telling reason; otherwise the system's
    // message for the failed call is used.
    const std::string taken = nameTakenBy(folder);
    return cannotCreate(folder, taken.empty() ? error.message() : taken);
}

bool allStateFilesWritten(const std::vector<StateFileExport>& exports) {
    for (const StateFileExport& point : exports) {
        if (!point.failures.empty()) return false;
    }
    return true;
}

std::string stateFileSummary(const std::vector<StateFileExport>& exports, const std::string& folder,
                             const std::string& reasonsAre) {
    std::size_t written = 0;
    std::size_t failed = 0;
    for (const StateFileExport& point : exports) {
        written += point.written;
        failed += point.failures.size();
    }
    const std::size_t count = written + failed;
    // Empty when there are no points or none was to write anything. Example: points {3 written}
    // and {1 written, 2 failures} give 4 + 2 = 6 and "State files not written: 2 of 6 (...)".
    if (count == 0) return {};
    if (failed == 0) {
        return "State files written to " + (folder.empty() ? std::string("the current folder") : folder) + ": " +
               std::to_string(count) + ".";
    }
    return "State files not written: " + std::to_string(failed) + " of " + std::to_string(count) + " (" +
           reasonsAre + ").";
}

std::vector<std::string> stateFileFailureLines(const std::vector<StateFileExport>& exports,
                                               const std::vector<std::string>& samples) {
    std::vector<std::string> lines;
    for (std::size_t point = 0; point < exports.size(); ++point) {
        // A point beyond the names given is named by its place from 1, so the third becomes "point
        // 3".
        const std::string name = point < samples.size() ? samples[point] : "point " + std::to_string(point + 1);
        for (const StateFileFailure& failure : exports[point].failures) {
            lines.push_back(name + ", " + failure.method + ": " + failure.reason);
        }
    }
    return lines;
}

}  // namespace dorvane
