#include "gui/analysis/ParameterTableRows.h"

#include <gtest/gtest.h>

using namespace dorvane;

namespace {

const ParameterEntry* row(const std::vector<ParameterEntry>& rows, const std::string& name) {
    for (const ParameterEntry& entry : rows) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// Links P1 and P2 to L with ratios 1.0 and 0.5. The tests show each member takes the constraint's
// value times its ratio, so a value of 4 gives P1 4 and P2 2. The bounds are scaled the same way,
// so an upper of 10 gives P2 an upper of 5.
ParameterConstraint linkL(double value) {
    ParameterConstraint constraint;
    constraint.name = "L";
    constraint.parameters = {"P1", "P2"};
    constraint.ratios = {1.0, 0.5};
    constraint.value = value;
    constraint.lower = 0;
    constraint.upper = 10;
    constraint.status = "FREE";
    return constraint;
}

}  // namespace

TEST(ParameterTableRows, WithoutResultTheConfiguredEntriesStand) {
    const std::vector<ParameterEntry> configured{{"A", 1, 0, 2, "FREE"}, {"B", 3, 0, 5, "FIXED"}};
    // With nullptr for the fitted map, the rows are the configured entries in their order, and
    // only the one "FREE" entry counts as free.
    const auto rows = parameterTableRows(configured, nullptr, {}, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "A");
    EXPECT_DOUBLE_EQ(rows[1].value, 3);
    EXPECT_EQ(freeParameterCount(rows), 1u);
}

TEST(ParameterTableRows, FittedValuesMatchTrimmedNamesAndExtrasFollowSorted) {
    const std::vector<ParameterEntry> configured{{"A", 1, 0, 2, "FREE"}};
    // The key " A " still replaces A's value of 1, so names are matched after trimming. Z and M
    // have no configured row, so they are appended after the configured rows in name order (M
    // before Z), even though an unordered_map holds them. Z takes its status from known; M, absent
    // there, comes out "FREE".
    const std::unordered_map<std::string, double> fitted{{" A ", 1.5}, {"Z", 9}, {"M", 4}};
    const std::map<std::string, std::string> known{{"Z", "FIXED"}};
    const auto rows = parameterTableRows(configured, &fitted, known, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "A");
    EXPECT_DOUBLE_EQ(rows[0].value, 1.5);
    EXPECT_EQ(rows[1].name, "M");
    EXPECT_EQ(rows[1].status, "FREE");
    EXPECT_EQ(rows[2].name, "Z");
    EXPECT_EQ(rows[2].status, "FIXED");
}

TEST(ParameterTableRows, ConstraintWithoutOwnRowUsesItsValue) {
    const std::vector<ParameterEntry> configured{{"P1", 0, 0, 1, "FREE"}, {"P2", 0, 0, 1, "FREE"}};
    // With no fitted map the constraint's own value drives its members: P1 = 4 x 1.0, P2 = 4 x 0.5
    // = 2, and P2's upper = 10 x 0.5 = 5. Both members become "linked", so the L row appended
    // after them is the only free row.
    const auto rows = parameterTableRows(configured, nullptr, {}, {linkL(4)});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "P1");
    EXPECT_DOUBLE_EQ(rows[0].value, 4);
    EXPECT_EQ(rows[0].status, "linked");
    EXPECT_EQ(rows[1].name, "P2");
    EXPECT_DOUBLE_EQ(rows[1].value, 2);
    EXPECT_DOUBLE_EQ(rows[1].upper, 5);
    EXPECT_EQ(rows[2].name, "L");
    EXPECT_EQ(freeParameterCount(rows), 1u);
}

TEST(ParameterTableRows, ConstraintFollowsItsFittedRow) {
    const std::vector<ParameterEntry> configured{{"L", 4, 0, 10, "FREE"}, {"P1", 0, 0, 1, "FIXED"}};
    const std::unordered_map<std::string, double> fitted{{"L", 6}};
    // Because L has a fitted value of 6, its members follow 6 rather than the constraint's 4: P1 =
    // 6 and P2 = 3. P2 has no configured row, so it is added after the configured rows L and P1.
    const auto rows = parameterTableRows(configured, &fitted, {}, {linkL(4)});
    EXPECT_DOUBLE_EQ(row(rows, "P1")->value, 6);
    EXPECT_DOUBLE_EQ(row(rows, "P2")->value, 3);
    EXPECT_EQ(row(rows, "P2")->status, "linked");
    EXPECT_EQ(rows[0].name, "L");
    EXPECT_EQ(rows[1].name, "P1");
    EXPECT_EQ(rows[2].name, "P2");
}

TEST(ParameterTableRows, UnevenConstraintListsLinkOnlyMatchingMembers) {
    ParameterConstraint constraint = linkL(2);
    // There is one ratio for two members, so only P1 gets a row (2 x 3.0 = 6). With nothing
    // configured, every row comes from the constraint.
    constraint.ratios = {3.0};
    const auto rows = parameterTableRows({}, nullptr, {}, {constraint});
    EXPECT_DOUBLE_EQ(row(rows, "P1")->value, 6);
    EXPECT_EQ(row(rows, "P2"), nullptr);
}

TEST(ParameterTableRows, StatusTextAndColumnWidths) {
    EXPECT_EQ(parameterStatusText("FIXED"), "fixed");
    // "Free" counts as free, so the count does not depend on the case of the status.
    EXPECT_EQ(freeParameterCount({{"a", 0, 0, 0, "Free"}, {"b", 0, 0, 0, "FIXED"}}), 1u);
    EXPECT_EQ(freeParameterCount({}), 0u);
    // The name column takes half the viewport and each other column a quarter: 400 gives 200 and
    // 100s. This holds for four columns as well, and at 100 the other columns stay at 40 rather
    // than 25.
    EXPECT_EQ(parameterColumnWidths(3, 400), (std::vector<int>{200, 100, 100}));
    EXPECT_EQ(parameterColumnWidths(4, 400), (std::vector<int>{200, 100, 100, 100}));
    EXPECT_EQ(parameterColumnWidths(3, 100), (std::vector<int>{50, 40, 40}));
}

TEST(ParameterTableRows, ColumnsNeverTogetherWiderThanTheViewport) {
    // 275 / 4 = 68.75: rounding would make 138 + 69 + 69 = 276.
    EXPECT_EQ(parameterColumnWidths(3, 275), (std::vector<int>{137, 68, 68}));
}

TEST(ParameterTableRows, TheValueColumnWidensToItsWidestValueAtTheNamesCost) {
    struct Case {
        const char* what;
        int viewportWidth;
        std::vector<int> needed;
        std::vector<int> widths;
    };
    // Only the status and value needs are used, and the name column gives up the extra. At 280 the
    // base is 140/70/70, and a value need of 108 leaves the names 140 - 38 = 102. A status need of
    // 80 as well leaves 92. At 200 the names keep 40, so the value gets 200 - 40 - 50 = 110.
    const Case cases[] = {
        {"values that fit", 280, {0, 50, 60}, {140, 70, 70}},
        {"a fitted value such as 1.105718641e+11", 280, {0, 50, 108}, {102, 70, 108}},
        {"status and value both wider", 280, {0, 80, 108}, {92, 80, 108}},
        {"the names keep 40 pixels", 200, {0, 50, 200}, {40, 50, 110}},
        {"the name column's own need is not asked", 280, {500, 0, 0}, {140, 70, 70}},
        {"nothing known", 280, {}, {140, 70, 70}},
    };
    // Streaming c.what names the failing case in the gtest output.
    for (const Case& c : cases) EXPECT_EQ(parameterColumnWidths(3, c.viewportWidth, c.needed), c.widths) << c.what;
}
