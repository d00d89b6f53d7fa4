/*
 * Checks how SettingValue, SettingIBAMethod and the record types behave on their own, with no file
 * involved. The first tests fix the alternative index of each value kind and the conversion to and
 * from MethodSettingValue. The middle tests cover the default keys of a method map and what
 * canonicalize keeps, drops and refills. The last tests cover sharing: a plain copy of a value
 * shares any table it points to, while deepCopy gives fresh tables at every depth.
 */
#include "config/SettingValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dorvane;

namespace {
// The keys come back in the map's iteration order. The expected list below is in byte order:
// uppercase sorts before underscore and underscore before lowercase, so Chi2Weight comes before
// Chi2_form and ROIs before Reference_file. The comparison therefore holds only if the map
// iterates its keys in that order.
std::vector<std::string> keysOf(const SettingIBAMethod& method) {
    std::vector<std::string> keys;
    for (const auto& entry : method.map) keys.push_back(entry.first);
    return keys;
}
}  // namespace

// The indices are fixed positions in the variant, so std::get by index and the index() checks
// elsewhere rely on them. Reordering the alternatives breaks these expectations.
TEST(SettingValue, AlternativesKeepTheirIndices) {
    EXPECT_EQ(SettingValue(true).index(), 0u);
    EXPECT_EQ(SettingValue(std::int64_t{3}).index(), 1u);
    EXPECT_EQ(SettingValue(2.5).index(), 2u);
    EXPECT_EQ(SettingValue(std::string("x")).index(), 3u);
    EXPECT_EQ(SettingValue(std::vector<std::vector<std::int64_t>>{}).index(), 6u);
    EXPECT_EQ(SettingValue(std::vector<std::vector<double>>{}).index(), 7u);
    EXPECT_EQ(SettingValue(std::vector<double>{}).index(), 8u);
    EXPECT_EQ(SettingValue(std::make_shared<SettingTable>()).index(), 13u);
    EXPECT_EQ(SettingValue(SettingIBAMethod()).index(), 14u);

    // A MethodSettingValue holding a vector of strings converts to alternative 9. Converting back
    // reports success through its bool result. It fails for a SettingValue holding a whole method
    // (alternative 14), which has no MethodSettingValue counterpart.
    const MethodSettingValue method = std::vector<std::string>{"a"};
    EXPECT_EQ(toSettingValue(method).index(), 9u);
    MethodSettingValue back;
    EXPECT_TRUE(toMethodSettingValue(SettingValue(std::int64_t{7}), back));
    EXPECT_EQ(std::get<std::int64_t>(back), 7);
    EXPECT_FALSE(toMethodSettingValue(SettingValue(SettingIBAMethod()), back));
}

TEST(SettingIBAMethod, DefaultHoldsTheSevenRequiredKeysWithDefaults) {
    const SettingIBAMethod method;
    EXPECT_EQ(keysOf(method), (std::vector<std::string>{"Chi2Weight", "Chi2_form", "File_Suffix", "File_type", "ROIs",
                                                        "Reference_file", "Simulator"}));
    EXPECT_EQ(std::get<double>(method.map.at("Chi2Weight")), 1.0);
    for (const char* key : {"Chi2_form", "File_Suffix", "File_type", "Reference_file", "Simulator"}) {
        EXPECT_EQ(std::get<std::string>(method.map.at(key)), "") << key;
    }
    EXPECT_EQ(std::get<std::vector<std::vector<double>>>(method.map.at("ROIs")),
              (std::vector<std::vector<double>>{{0.0, 0.0, 1.0}}));
}

// Only the key names are checked. Chi2Weight keeps the string "heavy" even though its default is a
// double.
TEST(SettingIBAMethod, CanonicalizeChecksKeyNamesOnly) {
    SettingIBAMethod method;
    method.map.clear();
    method.map["Chi2Weight"] = std::string("heavy");
    method.map["Default_live_time"] = 12.5;
    method.map["Comment"] = std::string("dropped");
    method.map["chi2weight"] = 3.0;
    method.canonicalize();

    EXPECT_EQ(std::get<std::string>(method.map.at("Chi2Weight")), "heavy");
    EXPECT_EQ(std::get<double>(method.map.at("Default_live_time")), 12.5);
    EXPECT_EQ(method.map.count("Comment"), 0u);
    EXPECT_EQ(method.map.count("chi2weight"), 0u);
    EXPECT_EQ(method.map.count("Default_real_time"), 0u);
    // The count is 8: the seven required keys (six refilled with defaults, plus the kept
    // Chi2Weight) and the optional Default_live_time. Comment, chi2weight and the absent
    // Default_real_time are not there.
    EXPECT_EQ(method.map.size(), 8u);

    // A key that differs only in case is dropped, not renamed, so Chi2Weight is refilled with its
    // default of 1.0 rather than taking the 3.0.
    SettingIBAMethod lowerCase;
    lowerCase.map.clear();
    lowerCase.map["chi2weight"] = 3.0;
    lowerCase.canonicalize();
    EXPECT_EQ(std::get<double>(lowerCase.map.at("Chi2Weight")), 1.0);
}

// The method map is held by value, so erasing from the copy leaves the original intact. A table
// alternative is a shared_ptr, so both values see the same table.
TEST(SettingIBAMethod, CopiesAreIndependentButTablesAreShared) {
    SettingIBAMethod original;
    SettingIBAMethod copy(original);
    copy.map.erase("ROIs");
    EXPECT_EQ(original.map.count("ROIs"), 1u);

    SettingValue first = std::make_shared<SettingTable>();
    SettingValue second = first;
    std::get<std::shared_ptr<SettingTable>>(second)->map["k"] = true;
    EXPECT_EQ(std::get<std::shared_ptr<SettingTable>>(first)->map.count("k"), 1u);
}

TEST(SettingValue, DeepCopySharesNoTableAtAnyDepth) {
    auto inner = std::make_shared<SettingTable>();
    inner->map["x"] = std::int64_t{1};
    SettingIBAMethod method;
    method.map["ROIs"] = inner;  // a table inside a method map
    auto outer = std::make_shared<SettingTable>();
    outer->map["inner"] = inner;
    outer->map["method"] = method;
    outer->map["null"] = std::shared_ptr<SettingTable>();

    // The same inner table is reached twice, once directly and once through the method's ROIs
    // entry, and neither copy may be that table. A null table pointer stays null. Changing the
    // original afterwards leaves the copy's x at 1.
    const SettingValue copy = deepCopy(SettingValue(outer));
    const auto& copied = std::get<std::shared_ptr<SettingTable>>(copy);
    ASSERT_NE(copied, outer);
    const auto& copiedInner = std::get<std::shared_ptr<SettingTable>>(copied->map.at("inner"));
    EXPECT_NE(copiedInner, inner);
    const auto& copiedMethod = std::get<SettingIBAMethod>(copied->map.at("method"));
    EXPECT_NE(std::get<std::shared_ptr<SettingTable>>(copiedMethod.map.at("ROIs")), inner);
    EXPECT_EQ(std::get<std::shared_ptr<SettingTable>>(copied->map.at("null")), nullptr);

    inner->map["x"] = std::int64_t{2};
    EXPECT_EQ(std::get<std::int64_t>(copiedInner->map.at("x")), 1);
}

// Value-initialised records have empty strings and lists and zero numbers.
TEST(Records, DefaultConstructionIsEmptyAndZero) {
    const ParameterEntry parameter;
    EXPECT_TRUE(parameter.name.empty());
    EXPECT_TRUE(parameter.status.empty());
    EXPECT_EQ(parameter.value, 0.0);
    EXPECT_EQ(parameter.lower, 0.0);
    EXPECT_EQ(parameter.upper, 0.0);
    const ParameterConstraint constraint;
    EXPECT_TRUE(constraint.parameters.empty());
    EXPECT_TRUE(constraint.ratios.empty());
    const SelectionMethodEntry selection;
    EXPECT_EQ(selection.threshold, 0.0);
}
