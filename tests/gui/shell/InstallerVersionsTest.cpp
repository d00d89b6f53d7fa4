#include "gui/shell/InstallerVersions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using dorvane::VersionInfo;

TEST(VersionParts, SkipEmptyPartsAndCountNonNumbersAsZero) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"1.4.2", {1, 4, 2}}, {"1..2.x", {1, 2, 0}}, {"", {}}, {"10", {10}}, {"2.0.", {2, 0}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dorvane::parseVersionParts(text), expected) << text;
}

TEST(InstallerNames, GiveVersionAndDate) {
    struct Case {
        const char* name;
        bool matches;
        const char* version;
        const char* date;
    };
    const Case cases[] = {
        {"Dorvane_v1.4.2_2024-01-31.exe", true, "1.4.2", "2024/01/31"},
        {"dorvane-2.0d20231105.dvxe", true, "2.0", "2023/11/05"},
        {"dorvane_V1.2_D2024_01_31.EXE", true, "1.2", "2024/01/31"},
        {"Dorvane_v1.2.10_20240101.exe", true, "1.2.10", "2024/01/01"},
        {"Dorvane_20240101.exe", false, "", ""},
        {"Dorvane_v1.2_2024-1-31.exe", false, "", ""},
        {"Dorvane_v1.2_2024-01-31.zip", false, "", ""},
        {"Other_v1.2_2024-01-31.exe", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto candidate = dorvane::parseInstallerName(c.name, "id");
        ASSERT_EQ(candidate.has_value(), c.matches) << c.name;
        if (!candidate) continue;
        EXPECT_EQ(candidate->version, c.version) << c.name;
        EXPECT_EQ(candidate->dateText, c.date) << c.name;
    }
    EXPECT_EQ(dorvane::parseInstallerName("Dorvane_v1.4.2_2024-01-31.exe", "x")->dateStamp, 20240131.0);
}

TEST(InstallerChoice, LatestDateWinsThenVersionsDecide) {
    // The newest date wins the choice even with an older version, and is then not newer than 1.3.
    const auto chosen = dorvane::chooseNewestInstaller({{"Dorvane_v1.4_20240101.exe", "a"},
                                                        {"Dorvane_v1.1_20240301.exe", "b"},
                                                        {"Dorvane_v1.2_20240301.exe", "c"},
                                                        {"readme.txt", "d"}});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "b");
    EXPECT_FALSE(dorvane::isNewerThanRunning(*chosen, {"1.3", "2023/01/01"}));
    EXPECT_FALSE(dorvane::chooseNewestInstaller({{"notes.exe", "x"}}));

    struct Case {
        const char* installer;
        VersionInfo running;
        bool newer;
    };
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
    std::istringstream both("  version=1.4.2 \nother\ndate=2024/01/31\nversion=1.5\n");
    const auto info = dorvane::parseVersionFile(both);
    EXPECT_EQ(info.version, "1.5");
    EXPECT_EQ(info.date, "2024/01/31");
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
    std::ofstream(root / "bin" / ".version") << "date=2025/01/01\n";
    const auto info = dorvane::readVersionInfo((root / "bin").string());
    EXPECT_EQ(info.version, "0.0.0");  // the first file found is the answer
    EXPECT_EQ(info.date, "2025/01/01");
    fs::remove_all(root);
}

TEST(UpdateFolderLink, GivesTheIdentifier) {
    EXPECT_EQ(dorvane::updateFolderId("https://drive.example/drive/folders/abc_DEF-123?usp=sharing"), "abc_DEF-123");
    EXPECT_EQ(dorvane::updateFolderId("https://drive.example/drive/folders/?usp=sharing"), "");
    EXPECT_EQ(dorvane::updateFolderId(""), "");
}
