/*
 * These functions find an installed parser definition by its id and parse its file. listInstalled
 * is scanned for the first entry whose id matches exactly, and that file is parsed. loadTableById
 * drops the path. loadCheckedTableById also runs ParserDefinitionKeys::refusalOfValues and turns
 * either a failure or a refusal into a SpectrumReadError.
 */
#include "core/ParserDefinitionLookup.h"

#include "config/ParserDefinitions.h"
#include "config/TomlFile.h"
#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumReadError.h"

namespace dorvane::ParserDefinitions {

std::optional<LoadedDefinition> loadDefinitionById(const std::string& id)
{
    // The first matching entry decides the result. If its file fails to parse, nothing is returned
    // without trying a later entry with the same id.
    for (const ParserDefinition& definition : listInstalled()) {
        if (definition.id != id) {
            continue;
        }
        // The file may have changed or vanished since it was listed, or been
        // replaced by something that is no regular file.
        try {
            return LoadedDefinition{parseTomlFile(definition.path.string()), definition.path.string()};
        } catch (const toml::parse_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<toml::table> loadTableById(const std::string& id)
{
    std::optional<LoadedDefinition> definition = loadDefinitionById(id);
    if (!definition) {
        return std::nullopt;
    }
    // The table is moved out, since the loaded definition is discarded.
    return std::move(definition->table);
}

toml::table loadCheckedTableById(const std::string& id)
{
    std::optional<LoadedDefinition> definition = loadDefinitionById(id);
    if (!definition) {
        throw SpectrumReadError("Failed to load parser definition: " + id);
    }
    // The file's path is passed so that each refusal line names the file.
    const std::string refusal = ParserDefinitionKeys::refusalOfValues(definition->table, definition->path);
    if (!refusal.empty()) {
        throw SpectrumReadError(refusal);
    }
    return std::move(definition->table);
}

}  // namespace dorvane::ParserDefinitions
