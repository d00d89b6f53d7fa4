#include "gui/shell/SessionMessageFile.h"

#include "config/AppendingFile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using dorvane::SessionMessageFile;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 2024-03-05 12:00:00 local time.
std::time_t noonOfADay() {
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class SessionMessageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 ("dorvane-messages-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

TEST_F(SessionMessageFileTest, KeepsEverythingWrittenInAFileNamedAfterTheSession) {
    const fs::path folder = m_root / "Dorvane" / "messages";
    SessionMessageFile file(folder.u8string(), noonOfADay());
    EXPECT_EQ(file.problem(), "");
    EXPECT_EQ(file.path(), (folder / ("messages-2024-03-05_12-00-00-" + std::to_string(::getpid()) + ".log")).u8string());
    file.append("[BatchIBASolver] solver error for sample Pt_1: ");
    file.append("cannot be read\n");
    file.append(std::string(1 << 20, 'x') + "\n");
    EXPECT_EQ(file.problem(), "");
    EXPECT_EQ(readText(file.path()),
              "[BatchIBASolver] solver error for sample Pt_1: cannot be read\n" + std::string(1 << 20, 'x') + "\n");
}

// A new session makes room among the last sessions' files and leaves
// everything else in the folder alone: other files, folders, and links,
// whatever their names and wherever they lead.
TEST_F(SessionMessageFileTest, ANewSessionRemovesOnlyTheOldestSessionsFiles) {
    const fs::path folder = m_root / "messages";
    fs::create_directories(folder);
    const auto sessionName = [](int day, int process) {
        return "messages-2023-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "_08-30-00-" +
               std::to_string(process) + ".log";
    };
    constexpr int kOld = 25;
    for (int day = 1; day <= kOld; ++day) std::ofstream(folder / sessionName(day, 100 + day)) << "day " << day << "\n";
    std::ofstream(folder / "notes.txt") << "the user's notes\n";
    fs::create_directory(folder / sessionName(1, 7));
    const fs::path outside = m_root / "outside.log";
    std::ofstream(outside) << "not the program's\n";
    fs::create_symlink(outside, folder / sessionName(1, 8));

    SessionMessageFile file(folder.u8string(), noonOfADay());
    ASSERT_EQ(file.problem(), "");

    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    std::set<std::string> expected{"notes.txt", sessionName(1, 7), sessionName(1, 8),
                                   fs::path(file.path()).filename().string()};
    const int removed = kOld - static_cast<int>(SessionMessageFile::kKeptSessions - 1);
    for (int day = removed + 1; day <= kOld; ++day) expected.insert(sessionName(day, 100 + day));
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readText(outside), "not the program's\n");
    EXPECT_EQ(readText(folder / "notes.txt"), "the user's notes\n");
}

// The session's name is taken, by a link planted there or by a file: the
// session keeps no file rather than write through the link or into the file.
TEST_F(SessionMessageFileTest, ATakenNameIsRefusedAndNothingIsWrittenThroughIt) {
    const fs::path folder = m_root / "messages";
    fs::create_directories(folder);
    const std::string name = "messages-2024-03-05_12-00-00-" + std::to_string(::getpid()) + ".log";
    const fs::path target = m_root / "target.txt";
    std::ofstream(target) << "kept\n";

    fs::create_symlink(target, folder / name);
    SessionMessageFile throughALink(folder.u8string(), noonOfADay());
    EXPECT_NE(throughALink.problem(), "");
    throughALink.append("never written\n");
    EXPECT_EQ(readText(target), "kept\n");

    fs::remove(folder / name);
    std::ofstream(folder / name) << "another session's\n";
    SessionMessageFile intoAFile(folder.u8string(), noonOfADay());
    EXPECT_NE(intoAFile.problem(), "");
    intoAFile.append("never written\n");
    EXPECT_EQ(readText(folder / name), "another session's\n");
}

TEST_F(SessionMessageFileTest, AFolderThatCannotBeMadeIsReported) {
    std::ofstream(m_root / "a file") << "in the way\n";
    SessionMessageFile file((m_root / "a file" / "messages").u8string(), noonOfADay());
    EXPECT_NE(file.problem().find("cannot create the folder"), std::string::npos) << file.problem();
    file.append("nowhere\n");
    EXPECT_EQ(readText(m_root / "a file"), "in the way\n");
}

// A session whose file could not be made names no file: none is its own.
TEST_F(SessionMessageFileTest, AFileThatCouldNotBeMadeIsNotNamed) {
    const fs::path folder = m_root / "messages";
    fs::create_directories(folder);
    const std::string name = "messages-2024-03-05_12-00-00-" + std::to_string(::getpid()) + ".log";
    std::ofstream(folder / name) << "another session's\n";
    std::ofstream(m_root / "a file") << "in the way\n";
    struct Case {
        const char* name;
        fs::path folder;
    };
    for (const Case& c : {Case{"name taken", folder}, Case{"a file in the folder's place", m_root / "a file"}}) {
        SCOPED_TRACE(c.name);
        SessionMessageFile file(c.folder.u8string(), noonOfADay());
        EXPECT_EQ(file.path(), "");
        EXPECT_NE(file.problem(), "");
        EXPECT_EQ(file.problem().find("messages-2024"), std::string::npos) << file.problem();
    }
}

// However old, the file of a session that still runs stays: its program
// holds it. That of a session whose program has ended goes, whatever
// process now has its number; so does the oldest file once its session ends.
TEST_F(SessionMessageFileTest, TheFileOfASessionThatStillRunsIsKept) {
    const fs::path folder = m_root / "messages";
    fs::create_directories(folder);
    const auto sessionName = [](int day) {
        // Every name carries this process's number: a number tells nothing.
        return "messages-2023-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "_08-30-00-" +
               std::to_string(::getpid()) + ".log";
    };
    constexpr int kOld = 25;
    for (int day = 1; day <= kOld; ++day) std::ofstream(folder / sessionName(day)) << "day " << day << "\n";
    // Day 1's session runs still; day 2's ran in a program that has ended.
    dorvane::AppendingFile running((folder / sessionName(1)).u8string(), dorvane::AppendingFile::Opening::AppendOrCreate);
    ASSERT_EQ(running.hold(), "");
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        dorvane::AppendingFile held((folder / sessionName(2)).u8string(), dorvane::AppendingFile::Opening::AppendOrCreate);
        ::_exit(held.hold().empty() && dorvane::isHeldByAWriter((folder / sessionName(2)).u8string()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(dorvane::isHeldByAWriter((folder / sessionName(1)).u8string()));
    EXPECT_FALSE(dorvane::isHeldByAWriter((folder / sessionName(2)).u8string()));

    const auto left = [&] {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    };
    std::set<std::string> expected;
    {
        SessionMessageFile file(folder.u8string(), noonOfADay());
        ASSERT_EQ(file.problem(), "");
        EXPECT_TRUE(dorvane::isHeldByAWriter(file.path()));
        // The six oldest make room, but the running session's stays.
        const int removed = kOld - static_cast<int>(SessionMessageFile::kKeptSessions - 1);
        expected = {sessionName(1), fs::path(file.path()).filename().string()};
        for (int day = removed + 1; day <= kOld; ++day) expected.insert(sessionName(day));
        EXPECT_EQ(left(), expected);
        EXPECT_EQ(readText(folder / sessionName(1)), "day 1\n");
    }
    // Its session has ended: the next one removes it.
    EXPECT_EQ(running.close(), "");
    SessionMessageFile next(folder.u8string(), noonOfADay() + 60);
    ASSERT_EQ(next.problem(), "");
    EXPECT_EQ(left().count(sessionName(1)), 0u);
    EXPECT_EQ(left().size(), SessionMessageFile::kKeptSessions);
}

}  // namespace
