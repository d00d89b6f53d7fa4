#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>

namespace dorvane::ParserDefinitions {

// The root table of the installed parser definition whose id equals `id`
// exactly, or nothing when no such definition is installed or its file no
// longer parses. The installed definitions are listed and the file parsed
// afresh on every call, so a definition edited while the program runs is
// used at the next read. Unreadable folders of the listing are skipped.
std::optional<toml::table> loadTableById(const std::string& id);

}  // namespace dorvane::ParserDefinitions
