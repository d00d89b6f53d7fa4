/*
 * Tests the behaviour all ConfigBase sections share through set, get, getPtr and ruleFor. Each key
 * is checked against its own rule. Unknown keys only warn. The furtherCheck hook and any exception
 * it throws become diagnostics. A strict set stores nothing once there is an error, while a
 * lenient set stores every key that passed. Tables merge into a new table, and copies never share
 * one. ProbeSection is a minimal section built here; LayerModelConfig, FitConfig and
 * AnalysisConfig supply real rules and record checks. Diagnostics with level 1 are errors and
 * those with level 0 are warnings.
 */
#include "config/ConfigBase.h"
#include "config/KeyNotFoundError.h"
#include "config/LayerModelConfig.h"
#include "config/AnalysisConfig.h"
#include "config/FitConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace dorvane;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

// A small section with one key of each kind the base treats specially.
class ProbeSection : public ConfigBase {
public:
    // When this is set, furtherCheck throws, so the test can see how set turns an exception into a
    // diagnostic.
    bool throwInCheck = false;

    // The defaults and rules must exist before resetToDefaults fills the stored values from them.
    ProbeSection() : ConfigBase("Probe") {
        ProbeSection::defineDefaults();
        ProbeSection::defineRules();
        resetToDefaults();
    }

protected:
    // Table holds a shared pointer, so the tests below can check whether defaults, stored values
    // and copies end up sharing one table.
    void defineDefaults() override {
        auto table = std::make_shared<SettingTable>();
        table->map["a"] = std::int64_t{1};
        table->map["b"] = std::int64_t{2};
        defaults["Table"] = table;
        defaults["Ratios"] = std::vector<double>{0.5};
        defaults["Count"] = std::int64_t{3};
    }
    // The Table rule sets only the type. Ratios accepts floats in [0, 1] and Count accepts
    // integers in [0, 10], which is the range quoted in the out-of-range message.
    void defineRules() override {
        SettingRule table;
        table.type = SettingType::Table;
        rules["Table"] = table;
        rules["Ratios"] = SettingRule::FloatList(0, 1, "");
        rules["Count"] = SettingRule::Int(0, 10, "");
    }
    void furtherCheck(ValidationReport&, SettingMap&) override {
        if (throwInCheck) throw std::runtime_error("boom");
    }
};

// std::get throws std::bad_variant_access if the value holds some other alternative than a table
// pointer.
const TablePtr& tableOf(const SettingValue& value) { return std::get<TablePtr>(value); }

std::vector<std::string> keysOf(const ValidationReport& report) {
    std::vector<std::string> keys;
    for (const auto& d : report.diagnostics) keys.push_back(d.key);
    return keys;
}

}  // namespace

TEST(ConfigBase, WrongKindIsRejectedAndOtherKeysStillStored) {
    LayerModelConfig layers;
    // N_sublayers gets a string where an int list is expected, an error of level 1, so the default
    // {1} stays. Density is still stored because the set is lenient.
    const auto report = layers.set({{"N_sublayers", std::string("two")}, {"Density", std::int64_t{2}}}, false);
    // The layer cross-check reads the stored list in its place and finds
    // nothing more to report.
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 1);
    EXPECT_EQ(report.diagnostics[0].section, "Layers");
    EXPECT_EQ(report.diagnostics[0].key, "N_sublayers");
    EXPECT_EQ(report.diagnostics[0].message, "Expected int list for key 'N_sublayers'.");
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(layers.get("N_sublayers")), std::vector<std::int64_t>{1});
    // An integer passes a float rule and is stored as the integer it was.
    EXPECT_EQ(std::get<std::int64_t>(layers.get("Density")), 2);

    LayerModelConfig strictLayers;
    // In a strict set, the N_sublayers error keeps Density out as well, so it stays at its default
    // of -1.0.
    strictLayers.set({{"N_sublayers", std::string("two")}, {"Density", std::int64_t{2}}}, true);
    EXPECT_EQ(std::get<double>(strictLayers.get("Density")), -1.0);
}

TEST(ConfigBase, UnknownKeyWarnsAndIsNeverStored) {
    FitConfig fit;
    // An unknown key gives only a level-0 warning, so even this strict set stores Nthreads.
    const auto report = fit.set({{"Nthreadz", std::int64_t{3}}, {"Nthreads", std::int64_t{3}}}, true);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].message, "Unknown key; will be ignored.");
    EXPECT_EQ(fit.getPtr("Nthreadz"), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(fit.get("Nthreads")), 3);
}

// The merge keeps a=1 from the old table, overwrites b with 20 and adds c=30. The result is a
// third table: the old table and the incoming one both stay as they were.
TEST(ConfigBase, TablesMergeIntoANewTableKeyByKey) {
    ProbeSection section;
    const TablePtr before = tableOf(section.get("Table"));
    // This copy, made before the set, must still see b=2, which shows that copying gives it a
    // table of its own.
    ProbeSection earlierCopy(section);

    auto incoming = std::make_shared<SettingTable>();
    incoming->map["b"] = std::int64_t{20};
    incoming->map["c"] = std::int64_t{30};
    EXPECT_TRUE(section.set({{"Table", incoming}}, false).diagnostics.empty());

    const TablePtr& after = tableOf(section.get("Table"));
    EXPECT_NE(after, before);
    EXPECT_NE(after, incoming);
    EXPECT_EQ(std::get<std::int64_t>(after->map.at("a")), 1);
    EXPECT_EQ(std::get<std::int64_t>(after->map.at("b")), 20);
    EXPECT_EQ(std::get<std::int64_t>(after->map.at("c")), 30);
    EXPECT_EQ(std::get<std::int64_t>(before->map.at("b")), 2);
    EXPECT_EQ(std::get<std::int64_t>(tableOf(earlierCopy.get("Table"))->map.at("b")), 2);
}

TEST(ConfigBase, MergeTreatsNullTablesAsEmpty) {
    auto base = std::make_shared<SettingTable>();
    base->map["x"] = true;
    // A null overlay returns the base pointer itself. A null base returns a new table with the
    // overlay's single entry, never the overlay pointer.
    EXPECT_EQ(mergeSettingTables(base, nullptr), base);
    auto overlay = std::make_shared<SettingTable>();
    overlay->map["y"] = false;
    const auto merged = mergeSettingTables(nullptr, overlay);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->map.size(), 1u);
    EXPECT_NE(merged, overlay);
}

TEST(ConfigBase, CopiesDoNotShareTables) {
    ProbeSection original;
    ProbeSection copy;
    // After the assignment, an edit made through the pointer that original's get returns must not
    // reach copy. The later reset restores a=1, so the stored table was never the defaults' own
    // table either.
    copy = original;
    tableOf(original.get("Table"))->map["a"] = std::int64_t{99};
    EXPECT_EQ(std::get<std::int64_t>(tableOf(copy.get("Table"))->map.at("a")), 1);
    original.resetToDefaults();
    EXPECT_EQ(std::get<std::int64_t>(tableOf(original.get("Table"))->map.at("a")), 1)
        << "editing a value in place must not reach the defaults";
}

TEST(ConfigBase, NestedListsAreCheckedElementByElement) {
    ProbeSection section;
    // 1.5 falls outside the Ratios range [0, 1] and 11 falls outside the Count range [0, 10]. The
    // order of the two findings is not fixed, so the keys are sorted before comparing.
    const auto report = section.set(
        {{"Ratios", std::vector<std::vector<double>>{{0.1, 0.2}, {1.5}}}, {"Count", std::int64_t{11}}}, false);
    // Both keys were examined: the nested list did not end the validation.
    ASSERT_EQ(report.diagnostics.size(), 2u);
    auto keys = keysOf(report);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Count", "Ratios"}));
    for (const auto& d : report.diagnostics) {
        if (d.key == "Ratios") {
            EXPECT_EQ(d.message, "List element out of range.");
        } else {
            EXPECT_EQ(d.message, "Value out of range [0, 10].");
        }
    }
    EXPECT_EQ(std::get<std::vector<double>>(section.get("Ratios")), std::vector<double>{0.5});
    EXPECT_EQ(std::get<std::int64_t>(section.get("Count")), 3) << "a value that failed its check is never stored";

    // Integer elements pass a float list rule one by one, as Density did. The stored value is
    // checked only by its variant index, 6.
    const auto fine = section.set({{"Ratios", std::vector<std::vector<std::int64_t>>{{0, 1}, {1}}}}, false);
    EXPECT_TRUE(fine.diagnostics.empty());
    EXPECT_EQ(section.get("Ratios").index(), 6u);
}

TEST(ConfigBase, ExceptionInCrossCheckBecomesAnError) {
    ProbeSection section;
    section.throwInCheck = true;
    // The message of the exception thrown by furtherCheck becomes a diagnostic under the key
    // "<exception>".
    auto report = section.set({{"Count", std::int64_t{5}}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].key, "<exception>");
    EXPECT_EQ(report.diagnostics[0].message, "boom");
    // The key passed its own check, so a lenient set keeps it ...
    EXPECT_EQ(std::get<std::int64_t>(section.get("Count")), 5);
    // ... while a strict one keeps nothing.
    report = section.set({{"Count", std::int64_t{6}}}, true);
    EXPECT_EQ(std::get<std::int64_t>(section.get("Count")), 5);
}

TEST(ConfigBase, ParameterRecordsStopAtTheFirstBadEntry) {
    AnalysisConfig analysis;
    // The fields are name, value, lower, upper and status, and the status is compared without
    // regard to letter case. p2 has lower 3 above upper 2 and is reported; p3 has the same fault
    // but is never reached.
    const std::vector<ParameterEntry> parameters{{"p1", 1, 0, 2, "free"},
                                                 {"p2", 1, 3, 2, "FREE"},
                                                 {"p3", 1, 5, 2, "FREE"}};
    const auto report = analysis.set({{"Parameters", parameters}}, false);
    std::vector<std::string> errors;
    for (const auto& d : report.diagnostics) {
        if (d.level == 1) errors.push_back(d.message);
    }
    EXPECT_EQ(errors, std::vector<std::string>{"Parameter p2 lower > upper."});

    // Any status other than FIXED or FREE is an error.
    const auto status = analysis.set({{"Parameters", std::vector<ParameterEntry>{{"p", 1, 0, 2, "loose"}}}}, false);
    ASSERT_EQ(status.diagnostics.size(), 1u);
    EXPECT_EQ(status.diagnostics[0].message, "Parameter p status must be FIXED or FREE.");
}

TEST(ConfigBase, ConstraintRecordChecks) {
    struct Case {
        std::vector<ParameterConstraint> constraints;
        std::vector<std::string> messages;
    };
    // The constraint fields are name, parameter names, ratios, value, lower, upper and status. The
    // first case reports both L1 and L2 in one call. A lowercase "fixed" passes.
    const std::vector<Case> cases{
        {{{"L1", {"a", ""}, {1, 1}, 1, 0, 2, "FREE"}, {"L2", {}, {}, 1, 0, 2, "FREE"}},
         {"Constraint L1 has empty parameter name.", "Constraint L2 has no parameters."}},
        {{{"", {"a"}, {1}, 1, 0, 2, "FREE"}}, {"Constraint name cannot be empty."}},
        {{{"L", {"a"}, {1}, 1, 3, 2, "FREE"}}, {"Constraint L lower > upper."}},
        {{{"L", {"a"}, {1}, 1, 0, 2, "open"}}, {"Constraint L status must be FIXED or FREE."}},
        {{{"L", {"a"}, {1}, 1, 0, 2, "fixed"}}, {}},
    };
    for (const auto& c : cases) {
        AnalysisConfig analysis;
        const auto report = analysis.set({{"Parameter_constraints", c.constraints}}, false);
        std::vector<std::string> messages;
        for (const auto& d : report.diagnostics) messages.push_back(d.message);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(ConfigBase, SelectionMethodsIgnoreLetterCase) {
    AnalysisConfig analysis;
    EXPECT_TRUE(analysis.set({{"Sample_selection_method", std::vector<SelectionMethodEntry>{{"Chi2", "maximum", 3}}}},
                             false)
                    .diagnostics.empty());
    // "maximum" passes in any letter case, but the abbreviations Min and Max do not, and the two
    // bad entries give one diagnostic between them.
    const auto report = analysis.set(
        {{"Sample_selection_method", std::vector<SelectionMethodEntry>{{"Chi2", "Min", 3}, {"Chi2", "Max", 3}}}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].message, "Selection method must be Minimum or Maximum.");
}

TEST(ConfigBase, MissingKeyLookups) {
    FitConfig fit;
    // A missing key gives a null pointer from getPtr and from ruleFor, while get throws
    // KeyNotFoundError naming the key.
    EXPECT_EQ(fit.getPtr("Nope"), nullptr);
    try {
        fit.get("Nope");
        FAIL() << "no exception";
    } catch (const KeyNotFoundError& error) {
        EXPECT_STREQ(error.what(), "Settings key not found: Nope");
    }
    EXPECT_EQ(fit.ruleFor("Nope"), nullptr);
    ASSERT_NE(fit.ruleFor("Nthreads"), nullptr);
    EXPECT_EQ(fit.sectionName(), "Fit");
}
