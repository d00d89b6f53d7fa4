/*
 * Exercises the static Logger, which keeps logged messages in a process-wide list, and the
 * simulator evaluation counter. Each fixture test starts and ends with Logger::clear() in a fresh
 * per-process temporary folder, so no test sees another's messages or files. The tests pin down
 * that flushToFile rewrites the file with the whole list on every call and leaves the list
 * untouched. They also check that it returns false, keeping every entry, when the path cannot be
 * opened or written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/Logger.h"
#include "core/SimulatorEvalCounter.h"

using dorvane::Logger;

namespace {

class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        Logger::clear();
        // The process id in the folder name keeps test binaries run at the same time from sharing
        // or deleting each other's files.
        directory = std::filesystem::temp_directory_path() /
                    ("dorvane_logger_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        Logger::clear();
        std::filesystem::remove_all(directory);
    }
    static std::string read(const std::filesystem::path& path) {
        // Binary mode reads the bytes unchanged, so the comparisons below see exactly the newlines
        // flushToFile wrote.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path directory;
};

}  // namespace

TEST_F(LoggerTest, FlushWritesEveryMessageOnceAndKeepsTheList) {
    const auto path = directory / "dorvane.log";
    Logger::log("first");
    Logger::log("two\nlines");
    ASSERT_TRUE(Logger::flushToFile(path.string()));
    Logger::log("third");
    // The second flush rewrites the file rather than appending to it: had it appended, "first" and
    // the two lines would appear twice.
    ASSERT_TRUE(Logger::flushToFile(path.string()));
    EXPECT_EQ(read(path), "first\ntwo\nlines\nthird\n");
    EXPECT_EQ(Logger::entries().size(), 3u);
}

// What a reader got stays as it was while others go on logging.
TEST_F(LoggerTest, EntriesAreASnapshot) {
    Logger::log("first");
    const std::vector<std::string>& held = Logger::entries();
    Logger::log("second");
    Logger::clear();
    EXPECT_EQ(held, std::vector<std::string>{"first"});
}

TEST_F(LoggerTest, FlushOfEmptyListTruncatesTheFile) {
    const auto path = directory / "dorvane.log";
    std::ofstream(path) << "old content\n";
    ASSERT_TRUE(Logger::flushToFile(path.string()));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(LoggerTest, FlushReportsAFileThatCannotBeWritten) {
    Logger::log("message");
    const auto missingFolder = directory / "missing" / "dorvane.log";
    EXPECT_FALSE(Logger::flushToFile(missingFolder.string()));
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    // A folder in place of the file cannot be opened for writing either.
    EXPECT_FALSE(Logger::flushToFile(directory.string()));
    // /dev/full opens but fails every write, so this checks that a failed write, not only a failed
    // open, makes flushToFile return false; systems without it skip the check.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(Logger::flushToFile("/dev/full"));
    }
    EXPECT_EQ(Logger::entries().size(), 1u);
}

TEST(SimulatorEvalCounter, ResetIncrementAndRead) {
    dorvane::resetSimulatorEvalCounter();
    EXPECT_EQ(dorvane::getSimulatorEvalCount(), 0u);
    dorvane::incrementSimulatorEvalCounter(0);
    // Adding 0 leaves the count at 0; 5 and then 7 add up to 12.
    EXPECT_EQ(dorvane::getSimulatorEvalCount(), 0u);
    dorvane::incrementSimulatorEvalCounter(5);
    dorvane::incrementSimulatorEvalCounter(7);
    EXPECT_EQ(dorvane::getSimulatorEvalCount(), 12u);
    // Each call returns the same counter object.
    EXPECT_EQ(&dorvane::simulatorEvalCounter(), &dorvane::simulatorEvalCounter());
    dorvane::resetSimulatorEvalCounter();
    EXPECT_EQ(dorvane::getSimulatorEvalCount(), 0u);
}
