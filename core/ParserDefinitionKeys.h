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

    // Why the definition in the file at `path` is refused: one line for each
    // key of "data", "time.real" and "time.live" whose value lies outside what
    // the key takes ("separator = \"csv\"", "stop_on_blank = \"yes\"", a
    // negative column), naming the file, the key, its value and the values it
    // takes. Empty when every value fits. Read as the key says, such a value
    // would fall back to a default in silence and misread every file.
    static std::string refusalOfValues(const toml::table& definition, const std::string& path);
};

} // namespace dorvane
