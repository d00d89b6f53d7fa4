/*
 * Tests naturalLess, which orders names by comparing their runs of digits by numeric value, so
 * Thickness_2 comes before Thickness_10. The first test checks listed pairs in both directions;
 * the second sorts layer names with it.
 */
#include "core/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dorvane {
namespace {

TEST(NaturalOrder, NumbersCompareByTheirValue) {
    // Among equal values, fewer leading zeros come first (a7, a07, a007). A name precedes its own
    // extension, the empty name precedes all, and digits precede letters. The 20- and 21-digit
    // numbers, past a 64-bit integer's range, still compare by value.
    const struct {
        const char* left;
        const char* right;
    } before[] = {
        {"Thickness_2", "Thickness_10"},     {"Thickness_10", "Thickness_100"},  {"Cons_2_Si", "Cons_10_Au"},
        {"Cons_10_Au", "Cons_10_O"},         {"Cons_9_Zr", "Cons_10_Au"},        {"Thickness_9", "Thickness_10"},
        {"Thickness_1", "Thickness_1_a"},    {"P_2_X_9_Y0", "P_2_X_10_Y"},        {"a7", "a007b"},
        {"a7", "a07"},                       {"a07", "a007"},                    {"RBS_fwhm", "Thickness_1"},
        {"", "0"},                           {"1", "a"},                         {"x99999999999999999999", "x100000000000000000000"},
    };
    for (const auto& c : before) {
        EXPECT_TRUE(naturalLess(c.left, c.right)) << c.left << " before " << c.right;
        EXPECT_FALSE(naturalLess(c.right, c.left)) << c.right << " after " << c.left;
    }
    // A name is never less than itself, which std::sort requires of its comparison as a strict
    // weak ordering.
    for (const char* name : {"Thickness_10", "", "a007"}) EXPECT_FALSE(naturalLess(name, name)) << name;
}

TEST(NaturalOrder, SortsLayerNamesAsCounted) {
    std::vector<std::string> names = {"Thickness_100", "Thickness_10", "Cons_10_Au", "Thickness_1",
                                      "Thickness_1000", "Cons_2_Si", "Thickness_2", "Cons_1_O"};
    std::sort(names.begin(), names.end(), naturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Cons_1_O", "Cons_2_Si", "Cons_10_Au", "Thickness_1", "Thickness_2",
                                               "Thickness_10", "Thickness_100", "Thickness_1000"}));
}

}  // namespace
}  // namespace dorvane
