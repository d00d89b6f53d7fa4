/*
 * Tests for four pieces of the config code: the printed names of setting types, which fields each
 * SettingRule factory fills, the order in which ValidationReport keeps its diagnostics, and the
 * message and base class of KeyNotFoundError.
 */
#include "config/KeyNotFoundError.h"
#include "config/SettingRule.h"
#include "config/ValidationReport.h"

#include <gtest/gtest.h>

using namespace dorvane;

TEST(SettingType, PrintedNames) {
    // The cases include 12 and -1, which lie outside the named types, to check that any unlisted
    // value prints as "unknown".
    const std::pair<int, const char*> cases[] = {
        {0, "bool"},       {1, "int"},          {2, "float"},       {3, "string"},
        {4, "bool list"},  {5, "int list"},     {6, "float list"},  {7, "string list"},
        {8, "parameter list"}, {9, "parameter constraint list"}, {10, "selection method list"},
        {11, "table"},     {12, "unknown"},     {-1, "unknown"}};
    for (const auto& [value, name] : cases) {
        // Streaming the raw value makes a failing case name the number that produced it.
        EXPECT_EQ(settingTypeName(static_cast<SettingType>(value)), name) << value;
    }
}

TEST(SettingRule, FactoriesFillOnlyTheirFields) {
    // Int bounds land in range as doubles, so 1 and 10 read back as 1.0 and 10.0; choices and
    // elementRange stay unset.
    const SettingRule integer = SettingRule::Int(1, 10, "count");
    EXPECT_EQ(integer.type, SettingType::Int);
    ASSERT_TRUE(integer.range);
    EXPECT_EQ(integer.range->min, 1.0);
    EXPECT_EQ(integer.range->max, 10.0);
    EXPECT_FALSE(integer.choices);
    EXPECT_FALSE(integer.elementRange);
    EXPECT_EQ(integer.description, "count");

    // List factories put their bounds in elementRange and leave range empty.
    const SettingRule list = SettingRule::FloatList(0, 2, "");
    EXPECT_EQ(list.type, SettingType::FloatList);
    EXPECT_FALSE(list.range);
    ASSERT_TRUE(list.elementRange);
    EXPECT_EQ(list.elementRange->max, 2.0);

    // Even an empty choice list yields a set choices field with no allowed entries, and the
    // setting is typed as String.
    const SettingRule emptyChoice = SettingRule::Choice({}, "");
    EXPECT_EQ(emptyChoice.type, SettingType::String);
    ASSERT_TRUE(emptyChoice.choices);
    EXPECT_TRUE(emptyChoice.choices->allowed.empty());

    // The remaining factories are checked only for the type they set.
    EXPECT_EQ(SettingRule::StringList({"a"}, "").type, SettingType::StringList);
    EXPECT_EQ(SettingRule::ParamConstraintList("").type, SettingType::ParameterConstraintList);
    EXPECT_EQ(SettingRule::Bool("").type, SettingType::Bool);
    EXPECT_EQ(SettingRule::String("").type, SettingType::String);
    EXPECT_EQ(SettingRule::IntList(0, 1, "").type, SettingType::IntList);
}

TEST(ValidationReport, ErrorsAndWarningsKeepTheirOrder) {
    ValidationReport report;
    EXPECT_FALSE(report.hasErrors());
    report.addWarning("Fit", "a", "w1");
    report.addWarning("Fit", "b", "w2");
    // Warnings alone never make hasErrors true.
    EXPECT_FALSE(report.hasErrors());
    report.addError("Fit", "c", "e");
    report.addWarning("Fit", "d", "w3");
    EXPECT_TRUE(report.hasErrors());
    // Diagnostics keep their insertion order, so the error added third sits at index 2 with level
    // 1, while warnings have level 0.
    ASSERT_EQ(report.diagnostics.size(), 4u);
    EXPECT_EQ(report.diagnostics[2].level, 1);
    EXPECT_EQ(report.diagnostics[2].key, "c");
    EXPECT_EQ(report.diagnostics[3].level, 0);
}

TEST(KeyNotFoundError, MessageAndHierarchy) {
    try {
        throw KeyNotFoundError("Nthreads");
    } catch (const ConfigError& error) {
        EXPECT_STREQ(error.what(), "Settings key not found: Nthreads");
        return;
    }
    FAIL() << "not caught as ConfigError";
}
