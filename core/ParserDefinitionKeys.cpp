/*
 * These functions read a parser definition's TOML keys with lenient typing and build the text that
 * refuses out-of-range values. The three key readers coerce between TOML types: an integer reader
 * also takes integral floats and booleans, and a boolean reader also takes integers.
 * refusalOfValues walks "data", "time.real" and "time.live" against fixed rule lists through
 * refuseValuesOf. For each key that is present, refuseValuesOf asks takenValues what the key
 * takes. It appends one newline-separated line per offending key, and one line per sub-table that
 * is not a table.
 */
#include "core/ParserDefinitionKeys.h"

#include "core/SpectrumFields.h"
#include "core/SpectrumTimes.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

namespace dorvane {

// An absent key and a key of any other TOML type both give nothing.
std::optional<std::string> ParserDefinitionKeys::stringKey(const toml::table& table, const char* key)
{
    if (const toml::value<std::string>* value = table[key].as_string()) {
        return value->get();
    }
    return std::nullopt;
}

std::optional<long long> ParserDefinitionKeys::integerKey(const toml::table& table, const char* key)
{
    // The types are tried in order: integer first, then floating point, then boolean.
    const toml::node_view<const toml::node> node = table[key];
    if (const toml::value<int64_t>* integer = node.as_integer()) {
        return integer->get();
    }
    if (const toml::value<double>* floating = node.as_floating_point()) {
        const double value = floating->get();
        // 2^63 itself is not representable as a 64-bit integer.
        constexpr double bound = 9223372036854775808.0;
        // The range is checked before the cast because converting an out-of-range double to long
        // long is undefined behaviour. For example, 3.0 gives 3, 3.5 and 1e19 give nothing, and
        // NaN and infinities fail isfinite. -2^63 is exact and is accepted.
        if (std::isfinite(value) && std::trunc(value) == value && value >= -bound && value < bound) {
            return static_cast<long long>(value);
        }
        return std::nullopt;
    }
    if (const toml::value<bool>* boolean = node.as_boolean()) {
        // true reads as 1 and false as 0.
        return boolean->get() ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<bool> ParserDefinitionKeys::booleanKey(const toml::table& table, const char* key)
{
    const toml::node_view<const toml::node> node = table[key];
    if (const toml::value<bool>* boolean = node.as_boolean()) {
        return boolean->get();
    }
    // Any non-zero integer is true, so 2 is true and 0 is false. Floats and strings such as "yes"
    // give nothing.
    if (const toml::value<int64_t>* integer = node.as_integer()) {
        return integer->get() != 0;
    }
    return std::nullopt;
}

namespace {

// The values a key takes, and how a refusal names them.
struct KeyRule {
    // The key is looked up by this name in the table being checked, and the refusal names it too.
    const char* key;
    enum class Kind { Choice, Separator, Text, Integer, NotNegative, Boolean, TimeUnit } kind;
    // The choices are used only by Choice. They are compared against the lowered value, so they
    // must be written in lower case to ever match.
    std::vector<const char*> choices = {};  // Choice: lower-cased
};

// A string is wrapped in quotes so that the refusal shows "csv" rather than csv. Any other node is
// written through toml++'s stream output.
std::string valueText(const toml::node& node)
{
    if (const toml::value<std::string>* text = node.as_string()) {
        return "\"" + text->get() + "\"";
    }
    std::ostringstream out;
    node.visit([&out](const auto& value) { out << value; });
    return out.str();
}

std::string choicesText(const std::vector<const char*>& choices)
{
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The choices are joined as a list in prose. {"a","b","c"} gives "a", "b" or "c", with
        // each choice quoted. A single choice stands alone with no joiner.
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string("\"") + choices[i] + "\"";
    }
    return text;
}

// What the key takes, as a refusal says it; empty when `node` is one of it.
std::string takenValues(const toml::table& table, const KeyRule& rule)
{
    // Dereferencing is safe here only because refuseValuesOf calls this function for keys the
    // table contains.
    const toml::node& node = *table.get(rule.key);
    switch (rule.kind) {
        case KeyRule::Kind::Choice: {
            const std::optional<std::string> text = ParserDefinitionKeys::stringKey(table, rule.key);
            const std::string lowered = SpectrumFields::lower(text.value_or(""));
            for (const char* choice : rule.choices) {
                // The check on text keeps a non-string value from matching through its empty
                // fallback. "Pairs" lowers to "pairs" and is accepted.
                if (text && lowered == choice) {
                    return "";
                }
            }
            return choicesText(rule.choices);
        }
        case KeyRule::Kind::Separator: {
            const std::optional<std::string> text = ParserDefinitionKeys::stringKey(table, rule.key);
            // Recognition of a separator name is left to SpectrumFields::separatorNamed, applied
            // to the lowered text. A non-string value is always refused.
            return text && SpectrumFields::separatorNamed(SpectrumFields::lower(*text))
                       ? ""
                       : "\"whitespace\", \"space\", \"spaces\" or spaces (white space), \"tab\" or a tab, "
                         "\"comma\" or \",\", \"semicolon\" or \";\"";
        }
        case KeyRule::Kind::Text:
            return node.is_string() ? "" : "a text in quotes";
        case KeyRule::Kind::Integer:
            // This goes through integerKey, so 4.0 and true pass as whole numbers.
            return ParserDefinitionKeys::integerKey(table, rule.key) ? "" : "a whole number";
        case KeyRule::Kind::NotNegative: {
            const std::optional<long long> number = ParserDefinitionKeys::integerKey(table, rule.key);
            // Both -1 and a non-number are refused here.
            return number && *number >= 0 ? "" : "a whole number from 0";
        }
        case KeyRule::Kind::Boolean:
            return ParserDefinitionKeys::booleanKey(table, rule.key) ? "" : "true or false";
        case KeyRule::Kind::TimeUnit: {
            const std::optional<std::string> text = ParserDefinitionKeys::stringKey(table, rule.key);
            // Recognition of a unit name is left to SpectrumTimes::unitNamed, applied to the
            // lowered text.
            return text && SpectrumTimes::unitNamed(SpectrumFields::lower(*text))
                       ? ""
                       : "\"s\", \"ms\", \"us\", \"ns\", \"min\", \"h\" or a clock such as \"hh:mm:ss\"";
        }
    }
    return "";
}

void refuseValuesOf(const toml::table& table, const std::string& tableName, const std::vector<KeyRule>& rules,
                    const std::string& path, std::string& refusal)
{
    for (const KeyRule& rule : rules) {
        // An absent key is not refused, and its default applies. Keys not named in the rules are
        // never checked.
        if (!table.contains(rule.key)) {
            continue;
        }
        const std::string taken = takenValues(table, rule);
        if (!taken.empty()) {
            // Lines are joined with a newline only between them, in the order of the rules. Each
            // reads "Parser definition <path>: <table>.<key> is <value>; it takes <values>."
            refusal += (refusal.empty() ? "" : "\n") + std::string("Parser definition ") + path + ": " + tableName +
                       "." + rule.key + " is " + valueText(*table.get(rule.key)) + "; it takes " + taken + ".";
        }
    }
}

} // namespace

std::string ParserDefinitionKeys::refusalOfValues(const toml::table& definition, const std::string& path)
{
    using Kind = KeyRule::Kind;
    // The rule tables are built once, on the first call.
    static const std::vector<KeyRule> dataRules = {
        {"layout", Kind::Choice, {"pairs", "channel-count-pairs", "count-only"}},
        {"start_mode", Kind::Choice, {"immediate", "marker", "label"}},
        {"start_value", Kind::Text},
        {"separator", Kind::Separator},
        {"channel_column", Kind::NotNegative},
        {"counts_column", Kind::NotNegative},
        {"stop_on_blank", Kind::Boolean},
        {"stop_on_non_numeric", Kind::Boolean},
        {"end_marker", Kind::Text},
        {"index_mode", Kind::Choice, {"implicit", "explicit"}},
        {"start_channel", Kind::Integer},
        {"use_range_line", Kind::Boolean},
    };
    static const std::vector<KeyRule> timeRules = {
        {"source", Kind::Choice, {"none", "line_label", "marker_values"}},
        {"label", Kind::Text},
        {"marker", Kind::Text},
        {"index", Kind::NotNegative},
        {"separator", Kind::Separator},
        {"unit", Kind::TimeUnit},
    };
    std::string refusal;
    // The lambda records a line for a name that should be a table of keys but holds some other
    // value.
    const auto refuseTable = [&](const std::string& name, const toml::node& node) {
        refusal += (refusal.empty() ? "" : "\n") + std::string("Parser definition ") + path + ": " + name + " is " +
                   valueText(node) + "; it takes a table of keys.";
    };
    // A missing "data" table is not refused.
    if (const toml::node* data = definition.get("data")) {
        if (const toml::table* table = data->as_table()) {
            refuseValuesOf(*table, "data", dataRules, path, refusal);
        } else {
            refuseTable("data", *data);
        }
    }
    if (const toml::node* time = definition.get("time")) {
        const toml::table* times = time->as_table();
        // When "time" is not a table, there are no sub-tables to check, so the function returns at
        // once. Lines already added for "data" are kept.
        if (times == nullptr) {
            refuseTable("time", *time);
            return refusal;
        }
        // "real" is checked before "live", and either one may be absent.
        for (const char* which : {"real", "live"}) {
            const std::string name = std::string("time.") + which;
            if (const toml::node* sub = times->get(which)) {
                if (const toml::table* table = sub->as_table()) {
                    refuseValuesOf(*table, name, timeRules, path, refusal);
                } else {
                    refuseTable(name, *sub);
                }
            }
        }
    }
    return refusal;
}

} // namespace dorvane
