#include "config/ParserDefinitions.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

namespace dorvane::ParserDefinitions {

namespace fs = std::filesystem;

namespace {

fs::path programFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return fs::current_path();
    return executable.parent_path();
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

}  // namespace

std::vector<fs::path> searchDirectories() {
    std::vector<fs::path> folders;
    if (auto user = userFolder()) folders.push_back(*user / "Dorvane" / "formats");
    folders.push_back(programFolder() / "Formats");
    const fs::path current = fs::current_path();
    folders.push_back(current / "formats");
    folders.push_back(current / "config" / "formats");
    folders.push_back(current / "Test_data" / "formats");
    const fs::path parent = current.parent_path();
    folders.push_back(parent / "formats");
    folders.push_back(parent / "config" / "formats");
    folders.push_back(parent / "Test_data" / "formats");
    return folders;
}

std::optional<ParserDefinition> loadDefinitionFromFile(const fs::path& file) {
    try {
        const toml::table root = toml::parse_file(file.string());
        ParserDefinition definition;
        if (const auto* id = root.get_as<std::string>("id")) {
            definition.id = id->get();
        } else {
            definition.id = file.stem().string();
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

std::vector<ParserDefinition> listInstalled() {
    std::unordered_map<std::string, ParserDefinition> byId;
    for (const fs::path& folder : searchDirectories()) {
        if (!fs::exists(folder) || !fs::is_directory(folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".toml") continue;
            if (auto definition = loadDefinitionFromFile(entry.path())) {
                byId.emplace(definition->id, std::move(*definition));
            }
        }
    }
    std::vector<ParserDefinition> result;
    result.reserve(byId.size());
    for (auto& [id, definition] : byId) result.push_back(std::move(definition));
    std::sort(result.begin(), result.end(),
              [](const ParserDefinition& a, const ParserDefinition& b) { return a.id < b.id; });
    return result;
}

}  // namespace dorvane::ParserDefinitions
