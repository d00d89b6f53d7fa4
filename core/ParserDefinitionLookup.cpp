#include "core/ParserDefinitionLookup.h"

#include "config/ParserDefinitions.h"

namespace dorvane::ParserDefinitions {

std::optional<toml::table> loadTableById(const std::string& id)
{
    for (const ParserDefinition& definition : listInstalled()) {
        if (definition.id != id) {
            continue;
        }
        // The file may have changed or vanished since it was listed.
        try {
            return toml::parse_file(definition.path.string());
        } catch (const toml::parse_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace dorvane::ParserDefinitions
