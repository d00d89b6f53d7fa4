/*
 * Converts between toml++ nodes and SettingValue, and prints TOML values as single-line text.
 * Reading infers the alternative from the array's shape by trying row patterns in a set order,
 * then flat arrays of one kind. Writing visits the held alternative and emits cells in the same
 * order that reading expects, so parameter, constraint and selection rows come back as they went
 * out. Method maps are written through methodValueToToml, which leaves out selection lists.
 * tomlValueText and settingValueText share one formatter, which always writes floats with a
 * decimal point or an exponent.
 */
#include "config/TomlConversion.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dorvane {

namespace {

// Integers count as numbers, so a row may mix them with floats.
bool isNumber(const toml::node& node) { return node.is_integer() || node.is_floating_point(); }

double numberOf(const toml::node& node) {
    if (const auto* integer = node.as_integer()) return static_cast<double>(integer->get());
    // Callers first check the node with isNumber; a node that is neither kind would be
    // dereferenced as null here.
    return node.as_floating_point()->get();
}

// True when every element is an array of numbers. An empty row passes, so [[], []] reads as two
// empty rows.
bool isNumberRows(const toml::array& array) {
    for (const auto& element : array) {
        const auto* row = element.as_array();
        if (row == nullptr) return false;
        for (const auto& cell : *row) {
            if (!isNumber(cell)) return false;
        }
    }
    return true;
}

bool isParameterRow(const toml::node& node) {
    const auto* row = node.as_array();
    // Extra cells after the fifth are accepted and then ignored when the row is read.
    return row != nullptr && row->size() >= 5 && (*row)[0].is_string() && isNumber((*row)[1]) &&
           isNumber((*row)[2]) && isNumber((*row)[3]) && (*row)[4].is_string();
}

bool allOf(const toml::array& array, bool (*test)(const toml::node&)) {
    for (const auto& element : array) {
        if (!test(element)) return false;
    }
    return true;
}

bool isStringArray(const toml::node& node) {
    const auto* array = node.as_array();
    return array != nullptr && allOf(*array, [](const toml::node& n) { return n.is_string(); });
}

bool isNumberArray(const toml::node& node) {
    const auto* array = node.as_array();
    return array != nullptr && allOf(*array, isNumber);
}

bool isConstraintRow(const toml::node& node) {
    const auto* row = node.as_array();
    // A constraint row needs exactly seven cells: name, parameter names, ratios, value, status,
    // lower and upper.
    return row != nullptr && row->size() == 7 && (*row)[0].is_string() && isStringArray((*row)[1]) &&
           isNumberArray((*row)[2]) && isNumber((*row)[3]) && (*row)[4].is_string() && isNumber((*row)[5]) &&
           isNumber((*row)[6]);
}

bool isSelectionRow(const toml::node& node) {
    const auto* row = node.as_array();
    // Extra cells after the third are accepted and ignored.
    return row != nullptr && row->size() >= 3 && (*row)[0].is_string() && (*row)[1].is_string() &&
           isNumber((*row)[2]);
}

std::string stringOf(const toml::node& node) { return node.as_string()->get(); }

SettingValue arrayToSettingValue(const toml::array& array) {
    // An empty array must be caught here: every allOf test below is vacuously true for it, so
    // without this check it would read as empty number rows.
    if (array.empty()) return std::vector<std::string>{};

    // Rows are tried first. The patterns cannot overlap: a number row holds no strings, a
    // parameter row has a number second, a selection row has a string second, and a constraint row
    // has an array second.
    if (isNumberRows(array)) {
        std::vector<std::vector<double>> rows;
        for (const auto& element : array) {
            std::vector<double> row;
            for (const auto& cell : *element.as_array()) row.push_back(numberOf(cell));
            rows.push_back(std::move(row));
        }
        return rows;
    }
    if (allOf(array, isParameterRow)) {
        std::vector<ParameterEntry> entries;
        for (const auto& element : array) {
            const auto& row = *element.as_array();
            entries.push_back(
                ParameterEntry{stringOf(row[0]), numberOf(row[1]), numberOf(row[2]), numberOf(row[3]), stringOf(row[4])});
        }
        return entries;
    }
    if (allOf(array, isConstraintRow)) {
        std::vector<ParameterConstraint> entries;
        for (const auto& element : array) {
            const auto& row = *element.as_array();
            ParameterConstraint constraint;
            // The status cell comes before the bounds, matching the written order of value,
            // status, lower, upper.
            constraint.name = stringOf(row[0]);
            for (const auto& parameter : *row[1].as_array()) constraint.parameters.push_back(stringOf(parameter));
            for (const auto& ratio : *row[2].as_array()) constraint.ratios.push_back(numberOf(ratio));
            constraint.value = numberOf(row[3]);
            constraint.status = stringOf(row[4]);
            constraint.lower = numberOf(row[5]);
            constraint.upper = numberOf(row[6]);
            entries.push_back(std::move(constraint));
        }
        return entries;
    }
    if (allOf(array, isSelectionRow)) {
        std::vector<SelectionMethodEntry> entries;
        for (const auto& element : array) {
            const auto& row = *element.as_array();
            entries.push_back(SelectionMethodEntry{stringOf(row[0]), stringOf(row[1]), numberOf(row[2])});
        }
        return entries;
    }

    // Flat arrays: one kind throughout. Integers mixed with floats read as
    // floats; any other mixture has no counterpart and becomes false.
    if (allOf(array, [](const toml::node& n) { return n.is_boolean(); })) {
        std::vector<bool> list;
        for (const auto& element : array) list.push_back(element.as_boolean()->get());
        return list;
    }
    if (allOf(array, [](const toml::node& n) { return n.is_integer(); })) {
        std::vector<std::int64_t> list;
        for (const auto& element : array) list.push_back(element.as_integer()->get());
        return list;
    }
    if (allOf(array, isNumber)) {
        std::vector<double> list;
        for (const auto& element : array) list.push_back(numberOf(element));
        return list;
    }
    if (allOf(array, [](const toml::node& n) { return n.is_string(); })) {
        std::vector<std::string> list;
        for (const auto& element : array) list.push_back(stringOf(element));
        return list;
    }
    // For example, [true, 1] or ["a", 2] ends up here.
    return false;
}

template <typename T>
toml::array toArray(const std::vector<T>& list) {
    toml::array array;
    // Each element is pushed as the TOML value of its own type.
    for (const auto& element : list) array.push_back(element);
    return array;
}

// Iterating a vector<bool> yields proxy references, so this overload takes each element as a plain
// bool.
toml::array toArray(const std::vector<bool>& list) {
    toml::array array;
    for (bool element : list) array.push_back(element);
    return array;
}

toml::array toFloatArray(const std::vector<double>& list) {
    toml::array array;
    for (double element : list) array.push_back(element);
    return array;
}

toml::table tableToToml(const std::shared_ptr<SettingTable>& table) {
    toml::table result;
    // A null table is written as an empty TOML table.
    if (table) {
        for (const auto& [key, value] : table->map) settingValueToToml(result, key, value);
    }
    return result;
}

}  // namespace

SettingValue tomlNodeToSettingValue(const toml::node& node) {
    if (const auto* value = node.as_boolean()) return value->get();
    // toml++ holds integers as 64-bit, so the cast keeps the value.
    if (const auto* value = node.as_integer()) return static_cast<std::int64_t>(value->get());
    if (const auto* value = node.as_floating_point()) return value->get();
    if (const auto* value = node.as_string()) return value->get();
    if (const auto* array = node.as_array()) return arrayToSettingValue(*array);
    if (const auto* table = node.as_table()) {
        auto result = std::make_shared<SettingTable>();
        for (const auto& [key, value] : *table) {
            // Nested tables recurse, so a table of tables becomes SettingTables all the way down.
            result->map[std::string(key.str())] = tomlNodeToSettingValue(value);
        }
        return result;
    }
    // Any other TOML kind, such as a date or a time, has no setting counterpart.
    return false;
}

void settingValueToToml(toml::table& table, const std::string& key, const SettingValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                          std::is_same_v<T, std::string>) {
                // insert_or_assign replaces any earlier entry under the same key.
                table.insert_or_assign(key, v);
            } else if constexpr (std::is_same_v<T, std::vector<bool>> ||
                                 std::is_same_v<T, std::vector<std::int64_t>> ||
                                 std::is_same_v<T, std::vector<std::string>>) {
                table.insert_or_assign(key, toArray(v));
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                table.insert_or_assign(key, toFloatArray(v));
            } else if constexpr (std::is_same_v<T, std::vector<std::vector<std::int64_t>>>) {
                toml::array rows;
                for (const auto& row : v) rows.push_back(toArray(row));
                table.insert_or_assign(key, std::move(rows));
            } else if constexpr (std::is_same_v<T, std::vector<std::vector<double>>>) {
                toml::array rows;
                for (const auto& row : v) rows.push_back(toFloatArray(row));
                table.insert_or_assign(key, std::move(rows));
            } else if constexpr (std::is_same_v<T, std::vector<ParameterEntry>>) {
                toml::array rows;
                for (const auto& entry : v) {
                    // The order name, value, lower, upper, status is the order that isParameterRow
                    // and the reader expect.
                    rows.push_back(toml::array{entry.name, entry.value, entry.lower, entry.upper, entry.status});
                }
                table.insert_or_assign(key, std::move(rows));
            } else if constexpr (std::is_same_v<T, std::vector<ParameterConstraint>>) {
                toml::array rows;
                for (const auto& entry : v) {
                    rows.push_back(toml::array{entry.name, toArray(entry.parameters), toFloatArray(entry.ratios),
                                               entry.value, entry.status, entry.lower, entry.upper});
                }
                table.insert_or_assign(key, std::move(rows));
            } else if constexpr (std::is_same_v<T, std::vector<SelectionMethodEntry>>) {
                toml::array rows;
                for (const auto& entry : v) rows.push_back(toml::array{entry.key, entry.method, entry.threshold});
                table.insert_or_assign(key, std::move(rows));
            } else if constexpr (std::is_same_v<T, std::shared_ptr<SettingTable>>) {
                // A null table pointer is written as an empty table by tableToToml.
                table.insert_or_assign(key, tableToToml(v));
            } else {
                // Every other alternative is handled above. An alternative added to SettingValue
                // without a branch here fails to compile at this assertion.
                static_assert(std::is_same_v<T, SettingIBAMethod>);
                toml::table method;
                // Each entry goes through methodValueToToml, so any selection list inside a method
                // is dropped.
                for (const auto& [methodKey, methodValue] : v.map) methodValueToToml(method, methodKey, methodValue);
                table.insert_or_assign(key, std::move(method));
            }
        },
        value);
}

void methodValueToToml(toml::table& table, const std::string& key, const MethodSettingValue& value) {
    // Nothing is written for such a value, so an entry already under key in table stays as it was.
    if (std::holds_alternative<std::vector<SelectionMethodEntry>>(value)) return;
    settingValueToToml(table, key, toSettingValue(value));
}

namespace {

void writeValueText(std::ostream& text, const toml::node& node) {
    if (const auto* array = node.as_array()) {
        text << "[";
        for (std::size_t index = 0; index < array->size(); ++index) {
            if (index > 0) text << ", ";
            // Nested arrays are written recursively, all on one line.
            writeValueText(text, *array->get(index));
        }
        text << "]";
    } else if (const auto* number = node.as_floating_point()) {
        char buffer[64];
        // std::to_chars with no format gives the shortest text that reads back to the same double;
        // 64 characters is enough for any double.
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, number->get());
        const std::string_view shortest(buffer, static_cast<std::size_t>(written.ptr - buffer));
        text << shortest;
        // As TOML writes a float: 1.0, not 1.
        if (shortest.find_first_of(".eni") == std::string_view::npos) text << ".0";
    } else {
        // Strings, integers, booleans and other nodes use toml++'s own formatter with no format
        // flags.
        node.visit([&text](const auto& value) { text << toml::toml_formatter{value, toml::format_flags::none}; });
    }
}

}  // namespace

std::string tomlValueText(const toml::node& node) {
    std::ostringstream text;
    writeValueText(text, node);
    return text.str();
}

std::string settingValueText(const SettingValue& value) {
    toml::table written;
    // The value is written into a scratch table so that it takes exactly the form a file would
    // hold.
    settingValueToToml(written, "value", value);
    const toml::node* node = written.get("value");
    // An empty string is returned if nothing was stored under the scratch key.
    return node == nullptr ? std::string() : tomlValueText(*node);
}

}  // namespace dorvane
