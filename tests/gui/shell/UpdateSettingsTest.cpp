#include "gui/shell/UpdateSettings.h"
#include "tests/config/HangWatchdog.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

using dorvane::loadUpdateSettings;
using dorvane::UpdateSettings;
using dorvane::testing::ScratchFolder;

namespace fs = std::filesystem;

// The file holds a key: only the user's own private regular file is read,
// and never by waiting on a FIFO.
TEST(UpdateSettingsTest, OnlyAPrivateRegularFileIsRead) {
    ScratchFolder scratch;
    const std::string good = scratch.write("good.toml", "folder_link = \"https://x/drive/folders/abc\"\n").string();
    ::chmod(good.c_str(), 0600);
    const std::string fifo = (scratch.path() / "fifo.toml").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToGood = (scratch.path() / "link.toml").string();
    fs::create_symlink(good, linkToGood);
    const std::string folder = (scratch.path() / "folder.toml").string();
    fs::create_directory(folder);
    struct Case {
        std::string path;
        std::string problem;  // empty: read
    };
    const Case cases[] = {
        {good, ""},
        {fifo, "The update settings are not a regular file: " + fifo},
        {linkToGood, "The update settings are not a regular file: " + linkToGood},
        {folder, "The update settings are not a regular file: " + folder},
        {(scratch.path() / "none.toml").string(), "No update settings file: " + (scratch.path() / "none.toml").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string problem;
        std::optional<UpdateSettings> settings;
        ASSERT_TRUE(dorvane::testing::endsWithin(dorvane::testing::kHangBound, fifo,
                                                 [&] { settings = loadUpdateSettings(c.path, problem); }));
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(settings.has_value(), c.problem.empty());
        if (settings) {
            EXPECT_EQ(settings->folderLink, "https://x/drive/folders/abc");
        }
    }
}
