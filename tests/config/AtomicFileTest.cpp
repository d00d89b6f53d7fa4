#include "config/AtomicFile.h"
#include "config/InputConfig.h"

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(AtomicFile, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
    ScratchFolder scratch;
    const fs::path real = scratch.write("data/real.toml", "old\n");
    const fs::path relativeLink = scratch.path() / "relative.toml";
    const fs::path absoluteLink = scratch.path() / "absolute.toml";
    const fs::path chainedLink = scratch.path() / "chained.toml";
    fs::create_symlink("data/real.toml", relativeLink);
    fs::create_symlink(real, absoluteLink);
    fs::create_symlink("relative.toml", chainedLink);
    for (const fs::path& link : {relativeLink, absoluteLink, chainedLink}) {
        const std::string text = "saved through " + link.filename().string() + "\n";
        ASSERT_EQ(writeFileAtomically(link.string(), text), "") << link;
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(readFile(real), text) << link;
    }
    // A dangling link names the file to create.
    const fs::path dangling = scratch.path() / "dangling.toml";
    fs::create_symlink("data/new.toml", dangling);
    ASSERT_EQ(writeFileAtomically(dangling.string(), "new\n"), "");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(readFile(scratch.path() / "data" / "new.toml"), "new\n");
}

TEST(AtomicFile, LongestFileNameCanBeSaved) {
    ScratchFolder scratch;
    const fs::path target = scratch.path() / (std::string(249, 'n') + ".toml");
    ASSERT_EQ(target.filename().string().size(), 254u);
    EXPECT_EQ(writeFileAtomically(target.string(), "text\n"), "");
    EXPECT_EQ(readFile(target), "text\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailureSaysWhy) {
    ScratchFolder scratch;
    EXPECT_NE(writeFileAtomically((scratch.path() / "missing" / "file.toml").string(), "text\n"), "");
}

TEST(AtomicFile, ProjectSavedThroughALinkKeepsTheLink) {
    ScratchFolder scratch;
    const fs::path real = scratch.write("real.toml", "");
    const fs::path link = scratch.path() / "link.toml";
    fs::create_symlink("real.toml", link);
    InputConfig config;
    ::testing::internal::CaptureStdout();
    const bool saved = config.save(link.string());
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(readFile(real).find("[Layers]"), std::string::npos);
}
