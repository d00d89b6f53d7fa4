#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::ParserDefinitions {

// An installed spectrum parser definition.
struct ParserDefinition {
    std::string id;
    std::string name;
    std::filesystem::path path;  // absolute
    // The file names no id, so its name is its id: a copy under another
    // name would be another definition.
    bool idFromFileName = false;
};

// The folders searched for definitions, in search order; none is tested.
// Those below the program's or the current folder are left out when that
// folder cannot be told (the current folder was removed).
std::vector<std::filesystem::path> searchDirectories();

// Every valid definition in the search folders, one per id (the first found
// wins), sorted by id. A folder that cannot be examined or listed is skipped
// with a console warning naming it (once per folder and reason).
std::vector<ParserDefinition> listInstalled();
// The same, searched from `folder` in place of the current folder: what a
// project of that folder finds.
std::vector<ParserDefinition> listInstalledFrom(const std::filesystem::path& folder);

// The head of one definition file, or nothing when the file is not usable.
// Never throws.
std::optional<ParserDefinition> loadDefinitionFromFile(const std::filesystem::path& file);

}  // namespace dorvane::ParserDefinitions
