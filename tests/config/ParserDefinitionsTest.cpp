/*
 * Checks where parser definitions are looked for and how they are read and listed.
 * searchDirectories gives an ordered folder list built from APPDATA or the XDG and HOME variables,
 * the test program's own folder, and the current folder with its parent. loadDefinitionFromFile
 * reads one file's id and name, and listInstalled walks the folders in search order and merges
 * what it finds. Tests that touch folders first build a SearchSandbox, which puts the user folder
 * and the current folder inside a scratch folder so that files in the real ones stay out of the
 * expectations.
 */
#include "config/ParserDefinitions.h"

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

// The folder holding the running test program, read through the Linux /proc/self/exe link. The
// search is expected to list a Formats folder beside it, and that folder lies outside the sandbox.
fs::path programFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A current folder two levels deep inside a scratch folder, so that the
// parent-folder entries of the search stay inside it too.
struct SearchSandbox {
    // Declared first because members are built in declaration order, and the paths below are taken
    // from it.
    ScratchFolder root;
    fs::path user = root.path() / "user";
    fs::path work = root.path() / "parent" / "work";
    // Built after user, so the search's user folder lies under root/user.
    ScopedEnvironment appData{"APPDATA", user.string()};
    // Optional because a folder may become current only once it exists, and the constructor body
    // creates it first.
    std::optional<ScopedCurrentFolder> current;

    SearchSandbox() {
        fs::create_directories(work);
        current.emplace(work);
    }
};

// Keeps the ids in the listing's order, so a test can check sorting or look up a single id.
std::vector<std::string> idsOf(const std::vector<ParserDefinitions::ParserDefinition>& definitions) {
    std::vector<std::string> ids;
    for (const auto& d : definitions) ids.push_back(d.id);
    return ids;
}

}  // namespace

// Eight folders, in this order: the user folder, the folder beside the program, then formats,
// config/formats and Test_data/formats under the current folder, and the same three under its
// parent.
TEST(ParserDefinitions, SearchOrder) {
    SearchSandbox sandbox;
    const fs::path work = fs::current_path();
    const std::vector<fs::path> expected{sandbox.user / "Dorvane" / "formats",
                                         programFolder() / "Formats",
                                         work / "formats",
                                         work / "config" / "formats",
                                         work / "Test_data" / "formats",
                                         work.parent_path() / "formats",
                                         work.parent_path() / "config" / "formats",
                                         work.parent_path() / "Test_data" / "formats"};
    EXPECT_EQ(ParserDefinitions::searchDirectories(), expected);
}

// The project's folder, current while the project is open, may be removed
// meanwhile: the search then goes on in the folders it can still tell.
TEST(ParserDefinitions, ACurrentFolderThatIsGoneLeavesTheOtherFolders) {
    SearchSandbox sandbox;
    fs::create_directories(sandbox.user / "Dorvane" / "formats");
    std::ofstream(sandbox.user / "Dorvane" / "formats" / "mine.toml") << "id = \"mine\"\n";
    // Removes the folder while it is still current. From here on the current folder cannot be
    // told, so the six folders built from it and its parent are expected to drop out.
    fs::remove(sandbox.work);
    const std::vector<fs::path> expected{sandbox.user / "Dorvane" / "formats", programFolder() / "Formats"};
    EXPECT_EQ(ParserDefinitions::searchDirectories(), expected);
    // Listing still works, and it finds the definition written to the user folder before the
    // removal.
    const std::vector<std::string> ids = idsOf(ParserDefinitions::listInstalled());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "mine"), ids.end());
}

TEST(ParserDefinitions, UserFolderFallsBackToTheXdgConfigurationFolder) {
    // APPDATA stays cleared for the whole test, so each block below reaches a fallback.
    ScopedEnvironment noAppData("APPDATA", std::nullopt);
    {
        // XDG_CONFIG_HOME is used while HOME keeps whatever value the environment gives it.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", std::string("/xdg/config"));
        EXPECT_EQ(ParserDefinitions::searchDirectories().front(), fs::path("/xdg/config/Dorvane/formats"));
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
        // Without XDG_CONFIG_HOME, the user folder is HOME/.config followed by the same two folder
        // names.
        ScopedEnvironment home("HOME", std::string("/home/someone"));
        EXPECT_EQ(ParserDefinitions::searchDirectories().front(), fs::path("/home/someone/.config/Dorvane/formats"));
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnvironment home("HOME", std::nullopt);
        // With neither variable set there is no user folder, and the folder beside the program
        // moves to the front.
        EXPECT_EQ(ParserDefinitions::searchDirectories().front(), programFolder() / "Formats");
    }
}

TEST(ParserDefinitions, ReadsIdAndNameFromTheHead) {
    ScratchFolder folder;
    const auto named = ParserDefinitions::loadDefinitionFromFile(
        folder.write("a.toml", "id = \"two-col\"\nname = \"Two columns\"\nversion = \"1\"\n"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->id, "two-col");
    EXPECT_EQ(named->name, "Two columns");
    EXPECT_TRUE(named->path.is_absolute());
    EXPECT_FALSE(named->idFromFileName);

    // Without an id of its own the file's name is its id: a copy under
    // another name would be another definition.
    const auto fromStem = ParserDefinitions::loadDefinitionFromFile(folder.write("stem.toml", "[data]\n"));
    ASSERT_TRUE(fromStem);
    EXPECT_EQ(fromStem->id, "stem");
    EXPECT_EQ(fromStem->name, "stem");
    EXPECT_TRUE(fromStem->idFromFileName);

    // An id that is no string counts as no id, so the stem is used and the flag is set, as for a
    // missing id.
    const auto integerId = ParserDefinitions::loadDefinitionFromFile(folder.write("numbered.toml", "id = 4\n"));
    ASSERT_TRUE(integerId);
    EXPECT_EQ(integerId->id, "numbered");
    EXPECT_TRUE(integerId->idFromFileName);

    // An empty id, a file that does not parse because its string is never closed, and a file that
    // does not exist each give no definition. An empty id does not fall back to the stem.
    EXPECT_FALSE(ParserDefinitions::loadDefinitionFromFile(folder.write("empty.toml", "id = \"\"\n")));
    EXPECT_FALSE(ParserDefinitions::loadDefinitionFromFile(folder.write("broken.toml", "id = \"x\n")));
    EXPECT_FALSE(ParserDefinitions::loadDefinitionFromFile(folder.path() / "missing.toml"));
}

TEST(ParserDefinitions, ListingTakesTheFirstDefinitionOfAnIdAndSortsById) {
    SearchSandbox sandbox;
    const fs::path userFormats = sandbox.user / "Dorvane" / "formats";
    const fs::path workFormats = sandbox.work / "formats";
    // Two files give the id zeta. The user folder is searched before the current folder, so the
    // first file is expected to win.
    sandbox.root.write("user/Dorvane/formats/first.toml", "id = \"zeta\"\nname = \"from user folder\"\n");
    sandbox.root.write("parent/work/formats/second.toml", "id = \"zeta\"\nname = \"from current folder\"\n");
    sandbox.root.write("parent/work/formats/alpha.toml", "name = \"Alpha\"\n");
    // broken.toml and blank.toml give no definition, so neither is listed.
    sandbox.root.write("parent/work/formats/broken.toml", "id = [\n");
    sandbox.root.write("parent/work/formats/blank.toml", "id = \"\"\n");
    // As the expected ids show, a name ending in .TOML rather than .toml is not listed, nor a .txt
    // file, nor a file in a subfolder.
    sandbox.root.write("parent/work/formats/UPPER.TOML", "id = \"upper\"\n");
    sandbox.root.write("parent/work/formats/notes.txt", "id = \"notes\"\n");
    sandbox.root.write("parent/work/formats/nested/deep.toml", "id = \"deep\"\n");
    sandbox.root.write("parent/formats/middle.toml", "id = \"middle\"\n");

    const auto installed = ParserDefinitions::listInstalled();
    std::vector<std::string> ours;
    for (const auto& d : installed) {
        // Keeps only definitions under the sandbox root, since definitions beside the program may
        // be listed too. rfind at position 0 tests that the path starts with the root.
        if (d.path.string().rfind(sandbox.root.path().string(), 0) == 0) ours.push_back(d.id);
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"alpha", "middle", "zeta"}));
    for (const auto& d : installed) {
        if (d.id == "zeta") {
            EXPECT_EQ(d.name, "from user folder");
        }
    }
    // Over the whole listing, sorted order with no two equal neighbours means every id appears
    // once.
    const auto ids = idsOf(installed);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(ParserDefinitions, UnreadableFoldersAreSkippedWithAWarningNamingThem) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
    };
    // Both cases turn work/config/formats, the fourth folder searched, into a symbolic link loop
    // that cannot be opened as a folder.
    const Case cases[] = {
        {"a link to itself", [](const fs::path& folder) { fs::create_symlink(folder.filename(), folder); }},
        {"two links to each other",
         [](const fs::path& folder) {
             // Link targets are relative to the link's own folder, so formats points to
             // formats-other and formats-other points back.
             fs::create_symlink(folder.filename().string() + "-other", folder);
             fs::create_symlink(folder.filename(), folder.string() + "-other");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchSandbox sandbox;
        sandbox.root.write("parent/work/formats/good.toml", "id = \"good\"\n");
        // An entry named like a definition that links to itself, placed next to good.toml.
        fs::create_symlink("loop.toml", sandbox.work / "formats" / "loop.toml");
        const fs::path broken = sandbox.work / "config" / "formats";
        fs::create_directories(broken.parent_path());
        c.make(broken);

        ::testing::internal::CaptureStdout();
        std::vector<ParserDefinitions::ParserDefinition> installed;
        // Lists twice: the second call must neither throw nor print the warning again.
        EXPECT_NO_THROW(installed = ParserDefinitions::listInstalled());
        EXPECT_NO_THROW(ParserDefinitions::listInstalled());
        const std::string console = ::testing::internal::GetCapturedStdout();

        const auto ids = idsOf(installed);
        EXPECT_NE(std::find(ids.begin(), ids.end(), "good"), ids.end());
        // One line for the folder, however often the definitions are listed;
        // the looping entry of a readable folder is passed over silently.
        const std::string line = "[ParserDefinitions] Skipping the parser definition folder " + broken.string() + ": ";
        // The warning starts the captured output and occurs nowhere after position 0, and the
        // output holds a single newline, so it is the only line printed.
        EXPECT_EQ(console.find(line), 0u) << console;
        EXPECT_EQ(console.find(line, 1), std::string::npos) << console;
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    }
}
