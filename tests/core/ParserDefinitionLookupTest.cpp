#include "core/ParserDefinitionLookup.h"

#include "core/SpectrumReader.h"
#include "tests/config/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Definitions are installed into a private user folder (APPDATA) and a
// private current folder two levels below a scratch folder, so that the
// lookup sees only what the test puts there.
class ParserDefinitionLookupTest : public ::testing::Test {
protected:
    ParserDefinitionLookupTest()
    {
        fs::create_directories(work_);
        current_.emplace(work_);
    }

    void writeFile(const fs::path& path, const std::string& content) const
    {
        scratch_.write(fs::relative(path, scratch_.path()), content);
    }

    fs::path userDefinitions() const { return user_ / "Dorvane" / "formats"; }
    fs::path workDefinitions() const { return work_ / "formats"; }

    testing::ScratchFolder scratch_;
    fs::path root_ = scratch_.path();
    fs::path user_ = root_ / "user";
    fs::path work_ = root_ / "parent" / "work";
    testing::ScopedEnvironment appData_{"APPDATA", user_.string()};
    std::optional<testing::ScopedCurrentFolder> current_;
};

TEST_F(ParserDefinitionLookupTest, FindsTheDefinitionByIdAndReadsSpectraWithIt)
{
    writeFile(userDefinitions() / "lab.toml", "id = \"lab_a\"\nname = \"Lab A\"\n"
                                              "[data]\nlayout = \"count-only\"\nstart_value = \"DATA\"\n");
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("lab_a");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["name"].value_or(std::string()), "Lab A");

    writeFile(root_ / "sample_A.txt", "header\nDATA\n4\n5\n");
    const SpectrumData data = SpectrumReader::readWithDefinition((root_ / "sample_A.txt").string(), *definition);
    EXPECT_THAT(data.counts, ElementsAre(4.0, 5.0));
}

TEST_F(ParserDefinitionLookupTest, IdsCompareExactly)
{
    writeFile(userDefinitions() / "lab.toml", "id = \"lab_a\"\n[data]\nlayout = \"pairs\"\n");
    EXPECT_FALSE(ParserDefinitions::loadTableById("LAB_A").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("lab").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("").has_value());
}

TEST_F(ParserDefinitionLookupTest, FileWithoutIdIsFoundByItsStem)
{
    writeFile(workDefinitions() / "plain_columns.toml", "[data]\nlayout = \"pairs\"\n");
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("plain_columns");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["data"]["layout"].value_or(std::string()), "pairs");
}

TEST_F(ParserDefinitionLookupTest, TheUserFolderWinsOverTheCurrentFolder)
{
    writeFile(userDefinitions() / "mine.toml", "id = \"shared\"\nname = \"user copy\"\n");
    writeFile(workDefinitions() / "theirs.toml", "id = \"shared\"\nname = \"working copy\"\n");
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("shared");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["name"].value_or(std::string()), "user copy");
}

TEST_F(ParserDefinitionLookupTest, BrokenDefinitionsAreNotFound)
{
    writeFile(userDefinitions() / "broken.toml", "id = \"broken\"\n[data\n");
    writeFile(userDefinitions() / "empty_id.toml", "id = \"\"\n[data]\nlayout = \"pairs\"\n");
    EXPECT_FALSE(ParserDefinitions::loadTableById("broken").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("empty_id").has_value());
}

} // namespace
} // namespace dorvane
