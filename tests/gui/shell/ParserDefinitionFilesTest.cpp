/*
 * Tests the parser-definition helpers: which ids pass as plain file names, that the generated
 * template is TOML carrying the given id and name, how a path is judged to lie inside a folder,
 * how a definition outside the user folder becomes an editable copy there, and which environment
 * variable sets the user folder. Each folder test works in its own scratch directory, removed when
 * the test ends.
 */
#include "gui/shell/ParserDefinitionFiles.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as text so tests can compare exact contents.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ScratchFolder {
    // The process id and test name keep concurrent runs and different tests out of each other's
    // folders.
    fs::path root = fs::temp_directory_path() / ("dorvane-parsers-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ScratchFolder() { fs::create_directories(root); }
    ~ScratchFolder() { fs::remove_all(root); }
};

}  // namespace

TEST(ParserIds, OnlyPlainFileNamesAreAccepted) {
    const std::pair<const char*, bool> cases[] = {
        {"my_parser", true}, {"RBS-2024.v2", true}, {"a..b", true},
        {"", false},         {"../evil", false},    {"a/b", false}, {"a\\b", false}, {".hidden", false}, {"..", false},
        {"with space", false}, {"quote\"d", false}, {"C:x", false}, {"\xc3\xa9t\xc3\xa9", false},
    };
    // An empty problem text means the id is accepted; streaming the id labels the failing case.
    for (const auto& [id, accepted] : cases) EXPECT_EQ(dorvane::parserIdProblem(id).empty(), accepted) << id;
}

TEST(ParserTemplate, IsValidTomlWithTheIdAndNameWhateverTheyHold) {
    const std::string text = dorvane::parserDefinitionTemplate("my_parser", "");
    // Pins the template at 25 lines; with an empty name the name falls back to the id, as checked
    // below.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    const auto table = toml::parse(text);
    EXPECT_EQ(table["id"].value<std::string>(), "my_parser");
    EXPECT_EQ(table["name"].value<std::string>(), "my_parser");
    EXPECT_EQ(table["data"]["counts_column"].value<int64_t>(), 1);
    EXPECT_EQ(table["time"]["live"]["label"].value<std::string>(), "Live time");

    // Quotes, a backslash and a newline in the name must be escaped so the parsed value matches
    // exactly.
    const auto odd = toml::parse(dorvane::parserDefinitionTemplate("id", "say \"hi\" \\ \n"));
    EXPECT_EQ(odd["name"].value<std::string>(), "say \"hi\" \\ \n");
}

TEST(ParserFolders, InsideIsDecidedOnCanonicalPaths) {
    ScratchFolder scratch;
    const fs::path user = scratch.root / "user" / "formats";
    fs::create_directories(user);
    fs::create_directories(scratch.root / "user" / "formats-other");
    std::ofstream(user / "a.toml") << "id = \"a\"\n";
    EXPECT_TRUE(dorvane::isInsideFolder(user / "a.toml", user));
    // The "sub" folder does not exist, yet "sub/.." still resolves back into the folder.
    EXPECT_TRUE(dorvane::isInsideFolder(user / "sub" / ".." / "a.toml", user));
    // Same leading text, another folder.
    EXPECT_FALSE(dorvane::isInsideFolder(scratch.root / "user" / "formats-other" / "a.toml", user));
    EXPECT_FALSE(dorvane::isInsideFolder(user / ".." / "a.toml", user));
    // The folder itself does not count as inside itself.
    EXPECT_FALSE(dorvane::isInsideFolder(user, user));
    fs::create_directory_symlink(user, scratch.root / "link");
    // A path through a link is resolved to its target, so it lands inside.
    EXPECT_TRUE(dorvane::isInsideFolder(scratch.root / "link" / "a.toml", user));
}

TEST(ParserFolders, OutsideDefinitionsAreEditedAsACopyThatIsNeverOverwritten) {
    ScratchFolder scratch;
    const fs::path user = scratch.root / "user";
    const fs::path shipped = scratch.root / "program" / "Formats" / "rbs.toml";
    fs::create_directories(shipped.parent_path());
    std::ofstream(shipped) << "id = \"rbs\"\n";

    // The first call copies the shipped file into the user folder.
    const fs::path first = dorvane::editableDefinitionPath(shipped, user);
    EXPECT_EQ(first, user / "rbs.toml");
    EXPECT_EQ(contentOf(first), "id = \"rbs\"\n");
    std::ofstream(first) << "id = \"rbs\"\nname = \"edited\"\n";

    // A second call returns the same copy and keeps its edits, leaving the shipped file untouched.
    EXPECT_EQ(dorvane::editableDefinitionPath(shipped, user), user / "rbs.toml");
    EXPECT_EQ(contentOf(user / "rbs.toml"), "id = \"rbs\"\nname = \"edited\"\n");
    EXPECT_EQ(contentOf(shipped), "id = \"rbs\"\n");
    // A file already in the user folder is its own editable path.
    EXPECT_EQ(dorvane::editableDefinitionPath(user / "rbs.toml", user), user / "rbs.toml");
}

TEST(ParserFolders, UserFolderFollowsTheConfigurationFolder) {
    ScratchFolder scratch;
    ::setenv("APPDATA", scratch.root.c_str(), 1);
    EXPECT_EQ(dorvane::userParserDefinitionDir(), scratch.root / "Dorvane" / "formats");
    ::unsetenv("APPDATA");
    ::setenv("XDG_CONFIG_HOME", scratch.root.c_str(), 1);
    // With APPDATA unset, XDG_CONFIG_HOME decides the same folder layout.
    EXPECT_EQ(dorvane::userParserDefinitionDir(), scratch.root / "Dorvane" / "formats");
}
