/*
 * Checks how groupSampleFiles sorts file names into samples. A sample with a file for every method
 * suffix is complete; one with only some files is incomplete and lists the indices of its missing
 * methods; names that cannot be kept become refusal texts. It also checks the messages built for
 * incomplete and refused samples, and checks that methodFileSuffixes gathers sorted suffixes from
 * a method table however it was built.
 */
#include "gui/analysis/SampleFileSets.h"

#include "config/SettingTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using dorvane::IncompleteSample;
using dorvane::SampleFileSets;

namespace {

// Parallel lists: index i of an incomplete sample's missing list names kMethods[i] and
// kSuffixes[i].
const std::vector<std::string> kMethods{"ERDA", "NRA", "RBS"};
const std::vector<std::string> kSuffixes{"ERDA.dat", "NRA.dat", "RBS.dat"};

// Names of the incomplete samples, in the order the grouping reports them.
std::vector<std::string> incompleteNames(const SampleFileSets& sets) {
    std::vector<std::string> names;
    for (const IncompleteSample& sample : sets.incomplete) names.push_back(sample.name);
    return names;
}

}  // namespace

// A point with a file for some methods is named with the methods it lacks,
// in the methods' order; files of no method are no point at all.
TEST(SampleFileSets, APointWithoutEveryMethodsFileIsIncomplete) {
    // Matching is case-sensitive: B_rbs.dat does not count, so B has only RBS and lacks indices 0
    // and 1. A has all three files and is the one complete sample. Neither notes.txt nor _RBS.dat,
    // whose sample name would be empty, yields a sample.
    const SampleFileSets sets = dorvane::groupSampleFiles(
        {"B_RBS.dat", "A_NRA.dat", "A_RBS.dat", "A_ERDA.dat", "C_NRA.dat", "notes.txt", "_RBS.dat", "B_rbs.dat"},
        kSuffixes);
    EXPECT_EQ(sets.complete, std::vector<std::string>{"A"});
    ASSERT_EQ(incompleteNames(sets), (std::vector<std::string>{"B", "C"}));
    // Missing indices count into kSuffixes: 0 is ERDA.dat, 1 is NRA.dat.
    EXPECT_EQ(sets.incomplete[0].missing, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(sets.incomplete[1].missing, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(dorvane::incompleteSampleMessage(sets.incomplete[0], kMethods, kSuffixes),
              "Sample 'B' has no ERDA spectrum (B_ERDA.dat) and no NRA spectrum (B_NRA.dat); its files are left out.");
    EXPECT_EQ(dorvane::incompleteSampleMessage(sets.incomplete[1], kMethods, kSuffixes),
              "Sample 'C' has no ERDA spectrum (C_ERDA.dat) and no RBS spectrum (C_RBS.dat); its files are left out.");
}

// Files the caller turns down make no point, complete or not; names that
// cannot be kept are refused before the caller is asked.
TEST(SampleFileSets, FilesTurnedDownOrRefusedAreNoPoint) {
    std::vector<std::string> turnedDown;
    // The third argument is asked per sample name and file; returning false turns that file down.
    const SampleFileSets sets = dorvane::groupSampleFiles(
        {"Odd_RBS.dat", "Odd_NRA.dat", "P_1_X_2_Y_RBS.dat", "P\x01_RBS.dat"}, kSuffixes,
        [&turnedDown](const std::string& sample, const std::string& file) {
            // rfind at position 0 is a prefix test: only names starting with "Odd" are turned
            // down.
            if (sample.rfind("Odd", 0) != 0) return true;
            turnedDown.push_back(file);
            return false;
        });
    EXPECT_TRUE(sets.complete.empty());
    // P_1_X_2_Y keeps its underscores in the sample name; with only an RBS file it is incomplete.
    EXPECT_EQ(incompleteNames(sets), std::vector<std::string>{"P_1_X_2_Y"});
    EXPECT_EQ(turnedDown, (std::vector<std::string>{"Odd_RBS.dat", "Odd_NRA.dat"}));
    EXPECT_EQ(sets.refusals,
              std::vector<std::string>{"Sample name 'P\\u0001' refused: it contains the control character U+0001"});
    // The refused-name message is the stored refusal text with "; its files are left out."
    // appended.
    EXPECT_EQ(dorvane::refusedSampleMessage(sets.refusals.front()),
              "Sample name 'P\\u0001' refused: it contains the control character U+0001; its files are left out.");
}

// A point's files end in its methods' suffixes whatever the methods are
// called and however their table was built: the suffixes come sorted, from
// stored methods and from nested tables alike.
TEST(SampleFileSets, MethodFileSuffixesDependOnTheSuffixesAlone) {
    // Builds a table that maps each method name to a SettingIBAMethod holding only its
    // File_Suffix.
    const auto methods = [](const std::vector<std::pair<std::string, std::string>>& named) {
        auto table = std::make_shared<dorvane::SettingTable>();
        for (const auto& [name, suffix] : named) {
            dorvane::SettingIBAMethod method;
            method.map["File_Suffix"] = suffix;
            table->map[name] = method;
        }
        return dorvane::SettingValue(table);
    };
    const std::vector<std::string> sorted{"NRA.txt", "RBS.txt"};
    const dorvane::SettingValue named = methods({{"RBS", "RBS.txt"}, {"NRA", "NRA.txt"}});
    // Here the name order runs opposite to the suffix order (A holds RBS.txt, Z holds NRA.txt).
    // The same sorted result shows that the ordering follows the suffixes, not the keys.
    const dorvane::SettingValue renamed = methods({{"A", "RBS.txt"}, {"Z", "NRA.txt"}});
    EXPECT_EQ(dorvane::methodFileSuffixes(&named), sorted);
    EXPECT_EQ(dorvane::methodFileSuffixes(&renamed), sorted);

    // The mixed table holds a nested table with a suffix, a stored method copied from named, a
    // table without File_Suffix and a plain number. Only the two suffixes come back.
    auto mixed = std::make_shared<dorvane::SettingTable>();
    auto nested = std::make_shared<dorvane::SettingTable>();
    nested->map["File_Suffix"] = std::string("RBS.txt");
    mixed->map["RBS"] = nested;
    mixed->map["NRA"] = std::get<std::shared_ptr<dorvane::SettingTable>>(named)->map.at("NRA");
    auto withoutSuffix = std::make_shared<dorvane::SettingTable>();
    withoutSuffix->map["Simulator"] = std::string("Dummy");
    mixed->map["Unfinished"] = withoutSuffix;
    mixed->map["Number"] = 2.0;
    const dorvane::SettingValue mixedValue(mixed);
    EXPECT_EQ(dorvane::methodFileSuffixes(&mixedValue), sorted);

    const dorvane::SettingValue notATable(std::string("RBS.txt"));
    const dorvane::SettingValue noTable(std::shared_ptr<dorvane::SettingTable>{});
    // A null pointer, a value that is not a table and a null table pointer all yield no suffixes.
    EXPECT_TRUE(dorvane::methodFileSuffixes(nullptr).empty());
    EXPECT_TRUE(dorvane::methodFileSuffixes(&notATable).empty());
    EXPECT_TRUE(dorvane::methodFileSuffixes(&noTable).empty());
}
