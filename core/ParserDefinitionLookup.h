#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>

namespace dorvane::ParserDefinitions {

// An installed parser definition as its file holds it.
struct LoadedDefinition {
    toml::table table;
    std::string path;
};

// The installed parser definition whose id equals `id` exactly, or nothing
// when no such definition is installed or its file no longer parses. The
// installed definitions are listed and the file parsed afresh on every call,
// so a definition edited while the program runs is used at the next read.
// Unreadable folders of the listing are skipped.
std::optional<LoadedDefinition> loadDefinitionById(const std::string& id);

// The root table of that definition, or nothing.
std::optional<toml::table> loadTableById(const std::string& id);

// The root table of the definition every measured spectrum is read with:
// throws SpectrumReadError "Failed to load parser definition: " + id when
// loadDefinitionById gives nothing, and the refusal of
// ParserDefinitionKeys::refusalOfValues when a value lies outside its set.
toml::table loadCheckedTableById(const std::string& id);

}  // namespace dorvane::ParserDefinitions
