#include "config/ParserDefinitions.h"

#include "config/TomlFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace dorvane::ParserDefinitions {

namespace fs = std::filesystem;

namespace {

// The running program's folder; the current folder when the system does not
// tell, and none when that is gone too.
std::optional<fs::path> programFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error && !executable.empty()) return executable.parent_path();
    const fs::path current = fs::current_path(error);
    if (error) return std::nullopt;
    return current;
}

const char* nonEmptyEnv(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where the user keeps their own definitions. APPDATA wins when it is set, as
// on the desktop platform; otherwise the XDG configuration folder serves.
std::optional<fs::path> userFolder() {
    if (const char* appData = std::getenv("APPDATA")) return fs::path(appData);
    if (const char* xdg = nonEmptyEnv("XDG_CONFIG_HOME")) return fs::path(xdg);
    if (const char* home = nonEmptyEnv("HOME")) return fs::path(home) / ".config";
    return std::nullopt;
}

// A folder of the search that cannot be examined or listed (a looping link,
// no permission) is skipped: the other folders still serve. Solver workers
// list the definitions for every sample they read, so each folder and
// reason is reported once while the program runs.
void warnOfUnreadableFolder(const fs::path& folder, const std::error_code& error) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    const std::string reason = error.message();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.emplace(folder.string(), reason).second) return;
    }
    std::cout << ("[ParserDefinitions] Skipping the parser definition folder " + folder.string() + ": " + reason + "\n")
              << std::flush;
}

// The folders of the user and of the program, then those of `current` when
// there is one.
std::vector<fs::path> searchDirectoriesAround(const std::optional<fs::path>& current) {
    std::vector<fs::path> folders;
    if (auto user = userFolder()) folders.push_back(*user / "Dorvane" / "formats");
    if (auto program = programFolder()) folders.push_back(*program / "Formats");
    if (!current) return folders;
    folders.push_back(*current / "formats");
    folders.push_back(*current / "config" / "formats");
    folders.push_back(*current / "Test_data" / "formats");
    const fs::path parent = current->parent_path();
    folders.push_back(parent / "formats");
    folders.push_back(parent / "config" / "formats");
    folders.push_back(parent / "Test_data" / "formats");
    return folders;
}

// Every valid definition in `searched`, as listInstalled says.
std::vector<ParserDefinition> listInstalledIn(const std::vector<fs::path>& searched) {
    std::unordered_map<std::string, ParserDefinition> byId;
    for (const fs::path& folder : searched) {
        std::error_code error;
        const fs::file_status status = fs::status(folder, error);
        if (status.type() == fs::file_type::not_found) continue;
        if (error) {
            warnOfUnreadableFolder(folder, error);
            continue;
        }
        if (!fs::is_directory(status)) continue;
        fs::directory_iterator entry(folder, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            // An entry whose status cannot be read (a looping link) is no
            // regular file, so no candidate.
            std::error_code entryError;
            if (!entry->is_regular_file(entryError) || entry->path().extension() != ".toml") continue;
            if (auto definition = loadDefinitionFromFile(entry->path())) {
                byId.emplace(definition->id, std::move(*definition));
            }
        }
        if (error) warnOfUnreadableFolder(folder, error);
    }
    std::vector<ParserDefinition> result;
    result.reserve(byId.size());
    for (auto& [id, definition] : byId) result.push_back(std::move(definition));
    std::sort(result.begin(), result.end(),
              [](const ParserDefinition& a, const ParserDefinition& b) { return a.id < b.id; });
    return result;
}

}  // namespace

std::vector<fs::path> searchDirectories() {
    // A current folder that is gone (the project's folder, removed while the
    // project is open) has no definitions to offer.
    std::error_code error;
    const fs::path current = fs::current_path(error);
    return searchDirectoriesAround(error ? std::nullopt : std::optional<fs::path>(current));
}

std::optional<ParserDefinition> loadDefinitionFromFile(const fs::path& file) {
    try {
        const toml::table root = parseTomlFile(file.string());
        ParserDefinition definition;
        if (const auto* id = root.get_as<std::string>("id")) {
            definition.id = id->get();
        } else {
            definition.id = file.stem().string();
            definition.idFromFileName = true;
        }
        if (const auto* name = root.get_as<std::string>("name")) {
            definition.name = name->get();
        } else {
            definition.name = definition.id;
        }
        definition.path = fs::absolute(file);
        if (definition.id.empty()) return std::nullopt;
        return definition;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<ParserDefinition> listInstalled() { return listInstalledIn(searchDirectories()); }

std::vector<ParserDefinition> listInstalledFrom(const fs::path& folder) {
    return listInstalledIn(searchDirectoriesAround(folder));
}

}  // namespace dorvane::ParserDefinitions
