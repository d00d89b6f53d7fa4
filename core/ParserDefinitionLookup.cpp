#include "core/ParserDefinitionLookup.h"

#include "config/ParserDefinitions.h"
#include "config/TomlFile.h"

namespace dorvane::ParserDefinitions {

std::optional<toml::table> loadTableById(const std::string& id)
{
    for (const ParserDefinition& definition : listInstalled()) {
        if (definition.id != id) {
            continue;
        }
        // The file may have changed or vanished since it was listed, or been
        // replaced by something that is no regular file.
        try {
            return parseTomlFile(definition.path.string());
        } catch (const toml::parse_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace dorvane::ParserDefinitions
