/*
 * Checks how help files are located: `helpFolders` turns a program folder and a depth into an
 * ordered list of folders (the program folder, then that many parents, then the source tree's
 * resources), and `findHelpFile` returns the first folder's copy of a name, or nothing. Each
 * fixture test builds a fresh tree root/install/bin in the temp folder and places files at
 * different depths to show which one wins.
 */
#include "gui/shell/HelpFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class HelpFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs that share a temp folder apart, and the removal clears
        // whatever an earlier run with the same id left behind.
        root = fs::temp_directory_path() / ("dorvane_help_" + std::to_string(::getpid()));
        program = root / "install" / "bin";
        fs::remove_all(root);
        fs::create_directories(program);
    }
    void TearDown() override { fs::remove_all(root); }

    // Parent folders are created first, so a file can go into a folder that does not exist yet,
    // such as Documentations.
    static void touch(const fs::path& file, const std::string& text = "x") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path root;
    fs::path program;
};

TEST_F(HelpFilesTest, ProgramFolderWinsOverItsParent) {
    touch(program / "changelog.md");
    touch(program.parent_path() / "changelog.md");
    EXPECT_EQ(dorvane::findHelpFile("changelog.md", dorvane::helpFolders(program, 1)), program / "changelog.md");
}

TEST_F(HelpFilesTest, FoundOneFolderUpAndTheGuideTwoFoldersUp) {
    touch(program.parent_path() / "shortcuts.md");
    touch(root / "Documentations" / "User_guide.pdf");
    EXPECT_EQ(dorvane::findHelpFile("shortcuts.md", dorvane::helpFolders(program, 1)),
              program.parent_path() / "shortcuts.md");
    const fs::path guide = fs::path("Documentations") / "User_guide.pdf";
    EXPECT_EQ(dorvane::findHelpFile(guide, dorvane::helpFolders(program, 2)), root / guide);
    // With depth 1 the folders are only bin and install, so the guide under root is not reached;
    // depth 2 adds root.
    EXPECT_NE(dorvane::findHelpFile(guide, dorvane::helpFolders(program, 1)), root / guide);
}

TEST_F(HelpFilesTest, NeverTakenFromTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::create_directories(root / "elsewhere");
    touch(root / "elsewhere" / "stray_help.md");
    // The current folder is put back before any check, so the tests that follow start where they
    // began.
    fs::current_path(root / "elsewhere");
    const auto found = dorvane::findHelpFile("stray_help.md", dorvane::helpFolders(program, 1));
    // Even a folder given as "." finds nothing, so a relative folder never resolves against the
    // current folder.
    const auto relativeFolder = dorvane::findHelpFile("stray_help.md", {fs::path(".")});
    fs::current_path(previous);
    EXPECT_FALSE(found.has_value());
    EXPECT_FALSE(relativeFolder.has_value());
}

TEST_F(HelpFilesTest, AbsoluteNameIsUsedAsGiven) {
    touch(root / "notes.md");
    EXPECT_EQ(dorvane::findHelpFile(root / "notes.md", {}), root / "notes.md");
    EXPECT_FALSE(dorvane::findHelpFile(root / "missing.md", dorvane::helpFolders(program, 1)).has_value());
}

// For "/opt/dorvane/bin" and depth 2 the list is the program folder, its two parents and one more
// folder; that last one really holds changelog.md and shortcuts.md.
TEST(HelpFolders, EndWithTheSourceTreesResources) {
    const auto folders = dorvane::helpFolders("/opt/dorvane/bin", 2);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], fs::path("/opt/dorvane/bin"));
    EXPECT_EQ(folders[1], fs::path("/opt/dorvane"));
    EXPECT_EQ(folders[2], fs::path("/opt"));
    EXPECT_EQ(folders[3].filename(), "resources");
    EXPECT_TRUE(fs::exists(folders[3] / "changelog.md"));
    EXPECT_TRUE(fs::exists(folders[3] / "shortcuts.md"));
}

}  // namespace
