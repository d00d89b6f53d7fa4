#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>

namespace dorvane {

// The keys of a parser definition's tables as the definition format types
// them: a key of another type counts as absent, and its default applies.
class ParserDefinitionKeys {
public:
    ParserDefinitionKeys() = delete;

    // A TOML string.
    static std::optional<std::string> stringKey(const toml::table& table, const char* key);
    // A TOML integer, a float with an integral value, or a boolean (0 or 1).
    static std::optional<long long> integerKey(const toml::table& table, const char* key);
    // A TOML boolean, or an integer (non-zero is true).
    static std::optional<bool> booleanKey(const toml::table& table, const char* key);
};

} // namespace dorvane
