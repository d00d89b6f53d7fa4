/*
 * Checks the two-way conversion between TOML nodes, as read by toml++, and SettingValue. Reading
 * is driven by a table of TOML snippets and the value each must become, where shapes with no
 * counterpart become the bool false. Writing puts each value under one key, prints the table to
 * text and parses it back, so the round trip goes through the same path a project file takes. A
 * few written forms differ from the value they came from, and are checked node by node.
 */
#include "config/TomlConversion.h"

#include "tests/config/SettingValueEquality.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvane;
using dorvane::testing::sameValue;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;
using Rows = std::vector<std::vector<double>>;

// Parses "v = <text>" and converts v.
SettingValue read(const std::string& text) {
    // The snippet is parsed as the right side of a key v, so any TOML value form can be tested
    // alone. The helper expects the snippet to parse and v to exist.
    const toml::table table = toml::parse("v = " + text);
    return tomlNodeToSettingValue(*table.get("v"));
}

}  // namespace

TEST(TomlReading, Shapes) {
    struct Case {
        std::string toml;
        SettingValue expected;
    };
    // An empty array reads as an empty list of strings, and a mixed integer and float array reads
    // as doubles. A five-element row is a ParameterEntry in the order name, value, lower, upper,
    // status, and extra trailing elements are dropped. A seven-element row with two inner arrays
    // is a ParameterConstraint, and a three-element row is a SelectionMethodEntry. An eighth
    // element, rows of two kinds, inline tables in an array, mixed scalars, and dates or times
    // have no counterpart.
    const std::vector<Case> cases{
        {"true", true},
        {"42", std::int64_t{42}},
        {"2.5", 2.5},
        {"\"text\"", std::string("text")},
        {"[]", std::vector<std::string>{}},
        {"[[]]", Rows{{}}},
        {"[[1, 2], [3.5]]", Rows{{1.0, 2.0}, {3.5}}},
        {"[true, false]", std::vector<bool>{true, false}},
        {"[1, 2]", std::vector<std::int64_t>{1, 2}},
        {"[1.5, 2.5]", std::vector<double>{1.5, 2.5}},
        {"[1, 2.5]", std::vector<double>{1.0, 2.5}},
        {"[\"a\", \"b\"]", std::vector<std::string>{"a", "b"}},
        {"[[\"p\", 1, 0, 2, \"FREE\"]]", std::vector<ParameterEntry>{{"p", 1.0, 0.0, 2.0, "FREE"}}},
        {"[[\"p\", 1, 0, 2, \"FREE\", \"extra\"]]", std::vector<ParameterEntry>{{"p", 1.0, 0.0, 2.0, "FREE"}}},
        {"[[\"L\", [\"p1\", \"p2\"], [1, 0.5], 1, \"FREE\", 0, 2]]",
         std::vector<ParameterConstraint>{{"L", {"p1", "p2"}, {1.0, 0.5}, 1.0, 0.0, 2.0, "FREE"}}},
        {"[[\"L\", [], [], 1, \"FREE\", 0, 2]]", std::vector<ParameterConstraint>{{"L", {}, {}, 1.0, 0.0, 2.0, "FREE"}}},
        {"[[\"Chi2\", \"Minimum\", 10]]", std::vector<SelectionMethodEntry>{{"Chi2", "Minimum", 10.0}}},
        // Shapes without a counterpart.
        {"[[\"L\", [\"p\"], [1], 1, \"FREE\", 0, 2, 9]]", false},
        {"[[\"p\", 1, 0, 2, \"FREE\"], [\"L\", [\"p\"], [1], 1, \"FREE\", 0, 2]]", false},
        {"[{a = 1}]", false},
        {"[1, \"a\"]", false},
        {"1979-05-27", false},
        {"07:32:00", false},
    };
    // sameValue comes from the shared test helper, so comparison does not depend on an equality
    // operator of SettingValue.
    for (const auto& c : cases) {
        EXPECT_TRUE(sameValue(read(c.toml), c.expected)) << c.toml;
    }
}

TEST(TomlReading, TablesNestToAnyDepth) {
    const SettingValue value = read("{ a = { b = { c = 1 }, empty = [] } }");
    const TablePtr& outer = std::get<TablePtr>(value);
    const TablePtr& a = std::get<TablePtr>(outer->map.at("a"));
    const TablePtr& b = std::get<TablePtr>(a->map.at("b"));
    EXPECT_EQ(std::get<std::int64_t>(b->map.at("c")), 1);
    // An empty array nested in a table reads the same as a top-level empty array, as alternative
    // 9.
    EXPECT_EQ(a->map.at("empty").index(), 9u);
}

// The string holds a quote and a newline so that escaping is exercised. The rows include an empty
// row, and there is an empty string list.
TEST(TomlWriting, EveryAlternativeReadsBack) {
    auto nested = std::make_shared<SettingTable>();
    nested->map["deep"] = std::vector<double>{0.25};
    SettingIBAMethod method;
    method.map["ROIs"] = Rows{{1, 2, 3}};
    const std::vector<SettingValue> values{
        true,
        std::int64_t{-7},
        1.0,
        std::string("quote \" and newline \n"),
        std::vector<bool>{true},
        std::vector<std::int64_t>{5000},
        Rows{{1, 2, 3}, {}},
        std::vector<double>{0.5, 1.0},
        std::vector<std::string>{},
        std::vector<std::string>{"x"},
        std::vector<ParameterEntry>{{"p", 1, 0, 2, "FREE"}},
        std::vector<ParameterConstraint>{{"L", {"a", "b"}, {1, 2}, 3, 0, 4, "FIXED"}},
        std::vector<SelectionMethodEntry>{{"Chi2", "Maximum", 5}},
        nested,
    };
    for (const auto& value : values) {
        toml::table table;
        settingValueToToml(table, "v", value);
        // Through text, as a file would carry it.
        std::ostringstream text;
        text << table;
        // Parsing the printed text instead of reusing the in-memory table also checks that the
        // written form is valid TOML.
        const toml::table back = toml::parse(text.str());
        EXPECT_TRUE(sameValue(tomlNodeToSettingValue(*back.get("v")), value)) << text.str();
    }
}

TEST(TomlWriting, SpecialForms) {
    toml::table table;
    // Integer rows are written as integers, but TOML has no separate shape for them, so they read
    // back as double rows.
    settingValueToToml(table, "nested", std::vector<std::vector<std::int64_t>>{{1, 2}});
    // A null table pointer is written as an empty table, so reading it back gives an empty table,
    // not null.
    settingValueToToml(table, "null", std::shared_ptr<SettingTable>());
    // TOML allows inf, and the value survives printing and parsing as an infinite float.
    settingValueToToml(table, "inf", std::numeric_limits<double>::infinity());
    SettingIBAMethod method;
    method.map["Default_live_time"] = std::vector<SelectionMethodEntry>{{"k", "Minimum", 1}};
    settingValueToToml(table, "method", method);

    std::ostringstream text;
    text << table;
    const toml::table back = toml::parse(text.str());
    EXPECT_TRUE(sameValue(tomlNodeToSettingValue(*back.get("nested")), Rows{{1.0, 2.0}}));
    EXPECT_TRUE(back.get("null")->is_table());
    EXPECT_TRUE(back.get("null")->as_table()->empty());
    EXPECT_TRUE(std::isinf(back.get("inf")->as_floating_point()->get()));
    const toml::table& writtenMethod = *back.get("method")->as_table();
    // Seven is the number of keys of a default SettingIBAMethod, so only the added
    // Default_live_time entry is missing from the written table.
    EXPECT_EQ(writtenMethod.size(), 7u) << "a selection list inside a method is not written";
    EXPECT_TRUE(writtenMethod.get("ROIs")->is_array());
}
