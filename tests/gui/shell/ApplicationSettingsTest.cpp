/*
 * Tests how the application's preferences file is loaded and saved. Each test points APPDATA at
 * its own empty temporary folder, writes TOML text to the expected path, and then checks the
 * fields that load() fills or the text that save() writes. A table of small files drives one test,
 * so every load rule gets its own traced case. Other tests cover a missing, malformed or FIFO
 * file, a round trip, the choice of folder from the environment, and failed saves. The FIFO test
 * runs load() under a watchdog so that a blocking open fails the test instead of stalling it.
 */
#include "gui/shell/ApplicationSettings.h"
#include "tests/config/HangWatchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using dorvane::ApplicationSettings;

namespace {

// Reads the whole file through its stream buffer. It is used only after a successful save, so the
// file is expected to exist.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own configuration folder through APPDATA.
class ApplicationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests from sharing a
        // folder. remove_all first clears anything left by an earlier run that was cut short.
        m_root = fs::temp_directory_path() /
                 ("dorvane-prefs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // Clearing XDG_CONFIG_HOME keeps the outcome from depending on the developer's
        // environment, because a later test shows that variable is consulted when APPDATA is
        // absent.
        setenv("APPDATA", m_root.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // This is the location the settings class is expected to derive from APPDATA;
    // WithoutAppDataTheXdgFolderHoldsTheFile checks the same layout under other roots.
    fs::path file() const { return m_root / "Dorvane" / "config_gui.toml"; }
    void writeFile(const std::string& text) const {
        fs::create_directories(file().parent_path());
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and closed before any load() reads it.
        std::ofstream(file()) << text;
    }

    fs::path m_root;
};

// One table row: a label shown through SCOPED_TRACE, the exact file text, and the assertions run
// on the freshly loaded settings.
struct LoadCase {
    const char* name;
    const char* file;
    std::function<void(const ApplicationSettings&)> check;
};

// The rows together pin the defaults: darkMode true, scalingFactor 1.0, leftPane_ratio {1, 1},
// rightPane_ratio {2, 5}, viewer_gridSize 0. They also pin the scale range 0.5 to 4.0, where 0 is
// left untouched rather than clamped up.
const LoadCase kLoadCases[] = {
    {"integer flags read as not-zero", "darkMode = 0\nliveHeatmap = 0\ncheckBox_edp = 2\n",
     [](const ApplicationSettings& s) {
         EXPECT_FALSE(s.darkMode);
         EXPECT_FALSE(s.liveHeatmap);
         EXPECT_TRUE(s.checkBox_edp);
     }},
    {"a flag of another type keeps its default while other keys still load",
     "darkMode = 'no'\ndepthInNm = true\n",
     [](const ApplicationSettings& s) {
         // darkMode stays at its default of true because the value is a string, and depthInNm
         // still loads from the next line.
         EXPECT_TRUE(s.darkMode);
         EXPECT_TRUE(s.depthInNm);
     }},
    {"integer scale factor", "scalingFactor = 2\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 2.0); }},
    {"scale factor above the dialog's range is clamped", "scalingFactor = 10.0\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 4.0); }},
    {"scale factor below the dialog's range is clamped", "scalingFactor = 0.1\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 0.5); }},
    {"scale factor 0 keeps meaning 'leave the display alone'", "scalingFactor = 0\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 0.0); }},
    {"scale factor nan keeps the default", "scalingFactor = nan\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 1.0); }},
    {"scale factor inf is clamped", "scalingFactor = inf\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.scalingFactor, 4.0); }},
    {"folders fall back to lastFolder", "lastFolder = '/data/runs'\n",
     [](const ApplicationSettings& s) {
         EXPECT_EQ(s.lastOpenFolder, "/data/runs");
         EXPECT_EQ(s.lastSaveFolder, "/data/runs");
     }},
    {"recent projects keep only strings, in order", "recentProjects = ['a.dorv', 3, 'b.dorv']\n",
     [](const ApplicationSettings& s) {
         EXPECT_EQ(s.recentProjects, (std::vector<std::string>{"a.dorv", "b.dorv"}));
     }},
    {"recent projects keep the first ten, each once apart from ASCII letter case",
     "recentProjects = ['/p/A.dorv', '/p/a.dorv', '/p/b', '/p/c', '/p/d', '/p/e', '/p/B', '/p/f', '/p/g', "
     "'/p/h', '/p/i', '/p/j', '/p/k']\n",
     [](const ApplicationSettings& s) {
         // Trace: '/p/a.dorv' is dropped as a case-only repeat of '/p/A.dorv', and '/p/B' as a
         // repeat of '/p/b'. That leaves eleven distinct entries, and the eleventh, '/p/k', falls
         // past the limit of ten.
         EXPECT_EQ(s.recentProjects, (std::vector<std::string>{"/p/A.dorv", "/p/b", "/p/c", "/p/d", "/p/e", "/p/f",
                                                               "/p/g", "/p/h", "/p/i", "/p/j"}));
     }},
    {"lastProject seeds an empty recent list", "lastProject = 'c.dorv'\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.recentProjects, std::vector<std::string>{"c.dorv"}); }},
    {"ratio list with only strings keeps the default", "leftPane_ratio = ['x']\nrightPane_ratio = []\n",
     [](const ApplicationSettings& s) {
         // A list holding only strings and an empty list both leave the defaults in place rather
         // than storing an empty ratio.
         EXPECT_EQ(s.leftPane_ratio, (std::vector<int>{1, 1}));
         EXPECT_EQ(s.rightPane_ratio, (std::vector<int>{2, 5}));
     }},
    {"ratio list skips non-integers", "leftPane_ratio = [2, 'x', 3]\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.leftPane_ratio, (std::vector<int>{2, 3})); }},
    {"integral float grid size", "viewer_gridSize = 4.0\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.viewer_gridSize, 4); }},
    {"fractional float grid size is ignored", "viewer_gridSize = 4.5\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.viewer_gridSize, 0); }},
    {"boolean grid size", "viewer_gridSize = true\n",
     [](const ApplicationSettings& s) { EXPECT_EQ(s.viewer_gridSize, 1); }},
    {"strings load as written", "viewer_interpolation = 'Cubic'\niconFolder = '/opt/icons'\n",
     [](const ApplicationSettings& s) {
         EXPECT_EQ(s.viewer_interpolation, "Cubic");
         EXPECT_EQ(s.iconFolder, "/opt/icons");
     }},
};

TEST_F(ApplicationSettingsTest, LoadCases) {
    // All rows share one folder. Each writeFile overwrites the previous text, and a new
    // ApplicationSettings starts every row from defaults.
    for (const LoadCase& loadCase : kLoadCases) {
        SCOPED_TRACE(loadCase.name);
        writeFile(loadCase.file);
        ApplicationSettings settings;
        // ASSERT ends the whole loop at the first row that fails to load, and the trace names that
        // row.
        ASSERT_TRUE(settings.load());
        loadCase.check(settings);
    }
}

// A list grown to 200,000 entries by another program (or by hand) loads as
// the ten the list keeps, so the menu is built from those alone.
TEST_F(ApplicationSettingsTest, AHugeRecentListLoadsAsItsTenNewest) {
    std::ostringstream text;
    text << "recentProjects = [\n";
    for (int i = 0; i < 200000; ++i) text << "  '/data/run/project_" << i << ".dorv',\n";
    text << "]\n";
    writeFile(text.str());
    ApplicationSettings settings;
    ASSERT_TRUE(settings.load());
    ASSERT_EQ(settings.recentProjects.size(), 10u);
    // The first entries in the file are treated as the newest, so project_0 through project_9
    // survive.
    EXPECT_EQ(settings.recentProjects.front(), "/data/run/project_0.dorv");
    EXPECT_EQ(settings.recentProjects.back(), "/data/run/project_9.dorv");
}

TEST_F(ApplicationSettingsTest, MissingFileLeavesDefaults) {
    ApplicationSettings settings;
    settings.darkMode = false;
    // A missing file makes load() return false without resetting a field the caller already
    // changed.
    EXPECT_FALSE(settings.load());
    EXPECT_FALSE(settings.darkMode);
}

// The program reads its preferences before any window exists: a FIFO in the
// file's place must neither block it nor pass unsaid.
TEST_F(ApplicationSettingsTest, FifoInPlaceOfTheFileIsReportedAndLeavesDefaults) {
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    ApplicationSettings settings;
    settings.darkMode = false;
    bool loaded = true;
    std::string reason;
    // Opening a FIFO for reading blocks until a writer appears. This test therefore expects load()
    // to reject the non-regular file before opening it, and to do so within kHangBound.
    ASSERT_TRUE(dorvane::testing::endsWithin(dorvane::testing::kHangBound, file().string(),
                                             [&] { loaded = settings.load(&reason); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(reason, "Not a regular file: " + file().string());
    EXPECT_FALSE(settings.darkMode);

    // The sentinel shows that load() leaves the reason untouched when the file is simply absent,
    // unlike the FIFO case above.
    std::string noReason = "unchanged";
    fs::remove(file());
    EXPECT_FALSE(settings.load(&noReason));
    EXPECT_EQ(noReason, "unchanged") << "a first start without preferences is nothing to report";
}

TEST_F(ApplicationSettingsTest, MalformedFileChangesNothing) {
    // The valid first line is not applied, so a parse error leaves every field as it was.
    writeFile("darkMode = false\nthis is not toml\n");
    ApplicationSettings settings;
    EXPECT_FALSE(settings.load());
    EXPECT_TRUE(settings.darkMode);
}

TEST_F(ApplicationSettingsTest, SaveThenLoadGivesTheStoredFields) {
    ApplicationSettings written;
    written.darkMode = false;
    written.showDepthGrid = false;
    written.scalingFactor = 1.25;
    written.lastFolder = "/data";
    written.lastOpenFolder = "/data/open";
    written.recentProjects = {"/p/one.dorv", "/p/two.dorv"};
    written.Central_horizontal_ratio = {1, 2, 3};
    written.viewer_interpolation = "IDW";
    written.viewer_gridSize = 64;
    written.viewerExclusionVariable = "Chi2";
    written.viewerExcludedPoints = {"S_1"};
    std::string reason;
    // On failure, the reason is printed with the assertion message.
    ASSERT_TRUE(written.save(&reason)) << reason;

    ApplicationSettings read;
    ASSERT_TRUE(read.load());
    EXPECT_FALSE(read.darkMode);
    EXPECT_FALSE(read.showDepthGrid);
    EXPECT_EQ(read.scalingFactor, 1.25);
    EXPECT_EQ(read.lastOpenFolder, "/data/open");
    // lastSaveFolder was never set, so on reload it falls back to lastFolder, '/data'.
    EXPECT_EQ(read.lastSaveFolder, "/data");
    EXPECT_EQ(read.recentProjects, written.recentProjects);
    EXPECT_EQ(read.Central_horizontal_ratio, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(read.viewer_interpolation, "IDW");
    EXPECT_EQ(read.viewer_gridSize, 64);
    // The exclusion fields are set before saving but come back empty, so they are not carried
    // through a save and load.
    EXPECT_TRUE(read.viewerExclusionVariable.empty());
    EXPECT_TRUE(read.viewerExcludedPoints.empty());
}

TEST_F(ApplicationSettingsTest, SavedFileTypesAndOptionalKeys) {
    writeFile("scalingFactor = 2\nlastFolder = '/data'\n");
    ApplicationSettings settings;
    ASSERT_TRUE(settings.load());
    ASSERT_TRUE(settings.save());
    const std::string text = readText(file());
    // The integer 2 is written back as the float 2.0. lastOpenFolder is written from its
    // lastFolder fallback, empty or unset optional keys are omitted, and the default ratio is
    // written as an inline array.
    EXPECT_NE(text.find("scalingFactor = 2.0"), std::string::npos) << text;
    EXPECT_NE(text.find("lastOpenFolder = '/data'"), std::string::npos) << text;
    EXPECT_EQ(text.find("recentProjects"), std::string::npos);
    EXPECT_EQ(text.find("lastProject"), std::string::npos);
    EXPECT_EQ(text.find("iconFolder"), std::string::npos);
    EXPECT_EQ(text.find("viewerExclusion"), std::string::npos);
    EXPECT_NE(text.find("leftPane_ratio = [ 1, 1 ]"), std::string::npos) << text;
}

TEST_F(ApplicationSettingsTest, NonAsciiFolderWorks) {
    const fs::path folder = m_root / u8"Prüfungs Ordner ÄÖÜ";
    // The folder name contains non-ASCII letters, so creating the folders and opening the file
    // must work with that path.
    setenv("APPDATA", folder.c_str(), 1);
    ApplicationSettings written;
    written.lastFolder = u8"/data/Messung µ";
    ASSERT_TRUE(written.save());
    EXPECT_TRUE(fs::exists(folder / "Dorvane" / "config_gui.toml"));
    ApplicationSettings read;
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.lastFolder, u8"/data/Messung µ");
}

TEST_F(ApplicationSettingsTest, WithoutAppDataTheXdgFolderHoldsTheFile) {
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", (m_root / "xdg").c_str(), 1);
    // The lookup order is APPDATA, then XDG_CONFIG_HOME, then HOME with .config, each followed by
    // Dorvane/config_gui.toml.
    EXPECT_EQ(ApplicationSettings::filePath(), (m_root / "xdg" / "Dorvane" / "config_gui.toml").string());
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", m_root.c_str(), 1);
    EXPECT_EQ(ApplicationSettings::filePath(), (m_root / ".config" / "Dorvane" / "config_gui.toml").string());
    // HOME is restored so that later tests in the same process see the environment they started
    // with.
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ApplicationSettingsTest, FailedSaveSaysWhy) {
    // A folder standing where the file should be: the written text cannot
    // replace it.
    fs::create_directories(file() / "occupied");
    ApplicationSettings settings;
    std::string reason;
    // save() fails because a directory occupies the file's path, and it must fill in a non-empty
    // reason.
    EXPECT_FALSE(settings.save(&reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_directory(file()));
    // Exactly one entry, the blocking directory, remains in the Dorvane folder, so anything save()
    // wrote beside it was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // A file where the folder should be: the folder cannot be made.
    std::ofstream(file() / "occupied" / "x") << "x";
    // APPDATA now names a regular file, so the Dorvane folder cannot be created beneath it.
    setenv("APPDATA", (file() / "occupied" / "x").c_str(), 1);
    reason.clear();
    EXPECT_FALSE(settings.save(&reason));
    EXPECT_NE(reason.find("cannot create the folder"), std::string::npos) << reason;
    // With no folder there is no file, so load() also reports false.
    EXPECT_FALSE(settings.load());
}

}  // namespace
