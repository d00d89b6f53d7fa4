/*
 * Checks the update logic: version text split into numeric parts and compared at any size, version
 * and date read from installer file names, the newest installer chosen from a listing and weighed
 * against the running program, .version files read, and a folder identifier taken from a share
 * link. Installer names are checked against a std::regex reference on thousands of random short
 * names, and against a byte limit on long ones, where the regex ran out of stack.
 */
#include "gui/shell/InstallerVersions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <unistd.h>

using dorvane::VersionInfo;

TEST(VersionParts, SkipEmptyPartsAndCountNonNumbersAsZero) {
    using Parts = std::vector<std::string>;
    // Empty parts vanish ("1..2.x" keeps no part between the dots), leading zeros go ("007" gives
    // "7"), a lone "-" or anything not plain digits, such as "+5", "1e3" or " 1", becomes "0", and
    // digit runs too long for any integer are kept whole.
    const std::pair<const char*, Parts> cases[] = {
        {"1.4.2", {"1", "4", "2"}},
        {"1..2.x", {"1", "2", "0"}},
        {"", {}},
        {"10", {"10"}},
        {"2.0.", {"2", "0"}},
        {"007.000", {"7", "0"}},
        {"-3.-0.-", {"-3", "0", "0"}},
        {"+5.1e3. 1", {"0", "0", "0"}},
        {"2147483648.99999999999999999999999", {"2147483648", "99999999999999999999999"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dorvane::parseVersionParts(text), expected) << text;
}

// Parts beyond what an int (2^31 - 1) or any machine integer holds compare
// as the numbers they are.
TEST(VersionParts, LargePartsCompareAsNumbers) {
    struct Case {
        const char* installer;
        const char* running;
        bool newer;
    };
    // "1.2147483648" against "1.0002147483648" ties once leading zeros go, and a version below
    // zero ("-2147483649") loses to "0".
    const Case cases[] = {
        {"2147483648", "2147483647", true},
        {"2147483647", "2147483648", false},
        {"1.4294967296", "1.4294967295", true},
        {"1.2147483648", "1.2147483649", false},
        {"9223372036854775808", "9223372036854775807", true},
        {"18446744073709551616", "18446744073709551615", true},
        {"100000000000000000000000", "99999999999999999999999", true},
        {"99999999999999999999999", "100000000000000000000000", false},
        {"1.2147483648", "1.0002147483648", false},  // equal parts: the dates decide
        {"1", "0.2147483648", true},
        {"1.0", "1.-2147483649", true},
    };
    for (const auto& c : cases) {
        // Every name carries the date 2024/01/01 that the running program also has, so the dates
        // tie and only the versions can make a case newer.
        const std::string name = std::string("Dorvane_v") + c.installer + "_20240101.exe";
        // The second argument is the identifier the candidate carries back, as
        // chooseNewestInstaller's result shows with "b".
        const auto candidate = dorvane::parseInstallerName(name, "i");
        ASSERT_TRUE(candidate) << name;
        EXPECT_EQ(dorvane::isNewerThanRunning(*candidate, {c.running, "2024/01/01"}), c.newer)
            << c.installer << " against " << c.running;
    }
    EXPECT_LT(dorvane::compareVersionParts("-5", "-4"), 0);
    EXPECT_GT(dorvane::compareVersionParts("-4", "-5"), 0);
    EXPECT_LT(dorvane::compareVersionParts("-1", "0"), 0);
    EXPECT_EQ(dorvane::compareVersionParts("12", "12"), 0);
}

TEST(InstallerNames, GiveVersionAndDate) {
    struct Case {
        const char* name;
        bool matches;
        const char* version;
        const char* date;
    };
    // "Dorvane" matches in any case and anywhere in the name, the separators and the "v" and "d"
    // markers may be left out, and month and day need two digits each ("2024-1-31" fails).
    const Case cases[] = {
        {"Dorvane_v1.4.2_2024-01-31.exe", true, "1.4.2", "2024/01/31"},
        {"dorvane-2.0d20231105.dvxe", true, "2.0", "2023/11/05"},
        {"dorvane_V1.2_D2024_01_31.EXE", true, "1.2", "2024/01/31"},
        {"Dorvane_v1.2.10_20240101.exe", true, "1.2.10", "2024/01/01"},
        {"Dorvane_20240101.exe", false, "", ""},
        {"Dorvane_v1.2_2024-1-31.exe", false, "", ""},
        {"Dorvane_v1.2_2024-01-31.zip", false, "", ""},
        {"Other_v1.2_2024-01-31.exe", false, "", ""},
        // The version gives back digits until a date follows; a "." cannot
        // stand between them.
        {"Dorvane_1.220240131.exe", true, "1.2", "2024/01/31"},
        {"Dorvane_v1.2.20240131.exe", false, "", ""},
        {"Dorvane_v1.2.2024.01.31.exe", false, "", ""},
        {"dorvane dorvane_v3_20250101.exe", true, "3", "2025/01/01"},
        {"x_Dorvane-V2.1-d2024.02.03_setup.exe", true, "2.1", "2024/02/03"},
    };
    // "Dorvane_1.220240131.exe" gives "1.2": the version yields its trailing digits so eight date
    // digits follow, while "1.2.20240131" cannot end the version on a dot.
    for (const auto& c : cases) {
        const auto candidate = dorvane::parseInstallerName(c.name, "id");
        ASSERT_EQ(candidate.has_value(), c.matches) << c.name;
        if (!candidate) continue;
        EXPECT_EQ(candidate->version, c.version) << c.name;
        EXPECT_EQ(candidate->dateText, c.date) << c.name;
    }
    // The date stamp is the date's digits as one number, 20240131.
    EXPECT_EQ(dorvane::parseInstallerName("Dorvane_v1.4.2_2024-01-31.exe", "x")->dateStamp, 20240131.0);
}

// The listing rule as a backtracking expression: the reference for names too
// short to strain it.
std::optional<std::pair<std::string, std::string>> referenceMatch(const std::string& name) {
    // The date's separators are removed and slashes put in, so "2024.02.03" becomes "20240203" and
    // then "2024/02/03"; the separators need not agree with each other.
    static const std::regex installer(R"(Dorvane[_-]?v?([0-9]+(?:\.[0-9]+)*)[_-]?d?(\d{4}[\.\-_]?\d{2}[\.\-_]?\d{2}))",
                                      std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_search(name, match, installer)) return std::nullopt;
    std::string digits = match[2].str();
    digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c == '.' || c == '-' || c == '_'; }), digits.end());
    return std::make_pair(match[1].str(), digits.substr(0, 4) + "/" + digits.substr(4, 2) + "/" + digits.substr(6, 2));
}

TEST(InstallerNames, AgreeWithTheListingExpressionOnShortNames) {
    const std::vector<std::string> pieces = {"Dorvane", "dORVANE", "_", "-", "v", "V", "d", "D", ".", "1", "2", "0", "2024", "01", "31", "x"};
    // The fixed seed makes every run build the same 20000 names, each "Dorvane", 1 to 12 random
    // pieces and ".exe".
    std::mt19937 random(26);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string name = "Dorvane";
        for (int i = length(random); i > 0; --i) name += pieces[pick(random)];
        name += ".exe";
        const auto expected = referenceMatch(name);
        const auto candidate = dorvane::parseInstallerName(name, "id");
        ASSERT_EQ(candidate.has_value(), expected.has_value()) << name;
        if (!candidate) continue;
        ++matched;
        EXPECT_EQ(candidate->version, expected->first) << name;
        EXPECT_EQ(candidate->dateText, expected->second) << name;
    }
    // At least 100 matches show that the random names reach real version and date cases and do not
    // mostly fail.
    EXPECT_GT(matched, 100);  // the names reach the interesting cases
}

TEST(InstallerNames, LongNamesAreParsedWithoutRecursionAndOverlongOnesRefused) {
    // A name at the limit with a version of hundreds of parts.
    std::string version = "1";
    while (version.size() + 32 < dorvane::kMaximumInstallerNameBytes) version += ".2";
    // The 32 bytes held back cover "Dorvane_v" (9) and "_20240131.exe" (13), so the name stays at
    // or under the limit.
    const std::string longest = "Dorvane_v" + version + "_20240131.exe";
    ASSERT_LE(longest.size(), dorvane::kMaximumInstallerNameBytes);
    const auto candidate = dorvane::parseInstallerName(longest, "id");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->version, version);
    EXPECT_EQ(candidate->dateText, "2024/01/31");

    // About 40 KB: the backtracking expression ran out of stack on it.
    std::string huge = "Dorvane_v1";
    while (huge.size() < 40000) huge += ".1";
    huge += "_20240131.exe";
    EXPECT_FALSE(dorvane::parseInstallerName(huge, "id"));
    // A name over the limit is refused as a candidate, so a listing that holds only it yields no
    // choice.
    EXPECT_FALSE(dorvane::chooseNewestInstaller({{huge, "a"}}));
    // Valid version and date text does not help a name whose trailing bytes alone exceed the
    // limit.
    EXPECT_FALSE(dorvane::parseInstallerName("Dorvane_v1_20240131" + std::string(dorvane::kMaximumInstallerNameBytes, 'x') + ".exe", "id"));
}

TEST(InstallerChoice, LatestDateWinsThenVersionsDecide) {
    // The newest date wins the choice even with an older version, and is then not newer than 1.3.
    const auto chosen = dorvane::chooseNewestInstaller({{"Dorvane_v1.4_20240101.exe", "a"},
                                                        {"Dorvane_v1.1_20240301.exe", "b"},
                                                        {"Dorvane_v1.2_20240301.exe", "c"},
                                                        {"readme.txt", "d"}});
    ASSERT_TRUE(chosen);
    // Both March names beat January's 1.4, and "b", listed first, is chosen over "c" despite c's
    // higher version.
    EXPECT_EQ(chosen->id, "b");
    // The chosen 1.1 is not newer than a running 1.3, although its date is later, so versions are
    // weighed before dates.
    EXPECT_FALSE(dorvane::isNewerThanRunning(*chosen, {"1.3", "2023/01/01"}));
    EXPECT_FALSE(dorvane::chooseNewestInstaller({{"notes.exe", "x"}}));

    struct Case {
        const char* installer;
        VersionInfo running;
        bool newer;
    };
    // 1.2.10 beats 1.2.9 as numbers whatever the dates; "1.2.0" equals "1.2", so the date decides
    // (a later date is newer, the same or an earlier one is not), and an empty running date counts
    // as older.
    const Case cases[] = {
        {"Dorvane_v1.2.10_20240101.exe", {"1.2.9", "2024/06/01"}, true},
        {"Dorvane_v1.2.0_20240101.exe", {"1.2", "2024/01/01"}, false},
        {"Dorvane_v1.2.0_20240102.exe", {"1.2", "2024/01/01"}, true},
        {"Dorvane_v1.2.0_20231231.exe", {"1.2", "2024/01/01"}, false},
        {"Dorvane_v1.2_20200101.exe", {"1.2", ""}, true},
        {"Dorvane_v1.1_20250101.exe", {"1.2", "2024/01/01"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dorvane::isNewerThanRunning(*dorvane::parseInstallerName(c.installer, "i"), c.running), c.newer) << c.installer;
}

TEST(VersionFile, LastValueWinsAndMissingKeysKeepDefaults) {
    // Lines are trimmed, a line without "=" is skipped, and the later "version" line replaces the
    // earlier one.
    std::istringstream both("  version=1.4.2 \nother\ndate=2024/01/31\nversion=1.5\n");
    const auto info = dorvane::parseVersionFile(both);
    EXPECT_EQ(info.version, "1.5");
    EXPECT_EQ(info.date, "2024/01/31");
    // The key is matched case for case, so "Version" is ignored and both defaults stay; the second
    // read finds the stream already used up and still gives the defaults.
    std::istringstream none("Version=9\n");
    EXPECT_EQ(dorvane::parseVersionFile(none).version, "0.0.0");
    EXPECT_EQ(dorvane::parseVersionFile(none).date, "2022/10/01");
}

TEST(VersionFile, ProgramFolderFirstThenItsParent) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("dorvane-version-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    EXPECT_EQ(dorvane::readVersionInfo((root / "bin").string()).version, "0.0.0");
    std::ofstream(root / ".version") << "version=2.0\n";
    EXPECT_EQ(dorvane::readVersionInfo((root / "bin").string()).version, "2.0");
    // Once bin has its own .version, the parent's file is not read at all, so the version falls
    // back to its default instead of taking 2.0 from the parent.
    std::ofstream(root / "bin" / ".version") << "date=2025/01/01\n";
    const auto info = dorvane::readVersionInfo((root / "bin").string());
    EXPECT_EQ(info.version, "0.0.0");  // the first file found is the answer
    EXPECT_EQ(info.date, "2025/01/01");
    fs::remove_all(root);
}

TEST(UpdateFolderLink, GivesTheIdentifier) {
    // The identifier is the text after "/folders/" up to "?"; it is empty when there is none or
    // the link is empty.
    EXPECT_EQ(dorvane::updateFolderId("https://drive.example/drive/folders/abc_DEF-123?usp=sharing"), "abc_DEF-123");
    EXPECT_EQ(dorvane::updateFolderId("https://drive.example/drive/folders/?usp=sharing"), "");
    EXPECT_EQ(dorvane::updateFolderId(""), "");
}
