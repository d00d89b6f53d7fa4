// What the batch programs print from several threads at once reaches the
// terminal in whole lines: standard output and standard error go to one file
// here, as they go to one terminal.
#include "core/WholeLineConsole.h"
#include "tests/config/ScratchFolder.h"
#include "tests/core/TakingTurns.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using dorvane::WholeLineConsole;
using dorvane::testing::allAtOnce;
using dorvane::testing::ScratchFolder;
using dorvane::testing::takeTurns;

namespace {

// The process's standard output and standard error both write to one file,
// opened for appending as a terminal takes both, until release().
class SharedTerminalFile {
public:
    explicit SharedTerminalFile(const std::filesystem::path& path) : m_path(path) {
        std::fflush(stdout);
        std::fflush(stderr);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        m_savedOutput = ::dup(STDOUT_FILENO);
        m_savedError = ::dup(STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~SharedTerminalFile() { release(); }

    // Puts the former targets back and returns what the file received.
    std::string release() {
        if (m_savedOutput >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_savedOutput, STDOUT_FILENO);
            ::dup2(m_savedError, STDERR_FILENO);
            ::close(m_savedOutput);
            ::close(m_savedError);
            m_savedOutput = m_savedError = -1;
        }
        std::ifstream file(m_path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_path;
    int m_savedOutput = -1;
    int m_savedError = -1;
};

}  // namespace

// Two threads take turns in the middle of their lines, on both streams; a
// thread ends in mid-line and the program's own thread leaves a line
// unfinished when the console goes: every line stays whole, nothing is lost,
// and the streams are as they were afterwards.
TEST(WholeLineConsole, LinesOfThreadsTakingTurnsInMidLineStayWholeOnTheTerminal) {
    ScratchFolder scratch;
    std::streambuf* const outputBefore = std::cout.rdbuf();
    std::streambuf* const errorBefore = std::cerr.rdbuf();
    ASSERT_NE(std::cerr.flags() & std::ios_base::unitbuf, 0);
    SharedTerminalFile terminal(scratch.path() / "terminal.txt");
    {
        const WholeLineConsole console;
        takeTurns(2, {
                         {0, [] { std::cout << "0: reason of " << "Pt_1"; }},
                         {1, [] { std::cerr << "1: " << "error" << "\n"; }},
                         {1, [] { std::cout << "1: " << 7 << std::endl; }},
                         {0, [] { std::cout << "\n"; }},
                         {0, [] { std::cerr << "0: first half"; }},
                         {1, [] { std::cerr << "1: second error\n"; }},
                         {0, [] { std::cerr << " and end" << std::endl; }},
                         {0, [] { std::cout << "0: no end"; }},
                     });
        std::cout << "main: unfinished";
    }
    const std::string shown = terminal.release();
    EXPECT_EQ(shown,
              "1: error\n1: 7\n0: reason of Pt_1\n1: second error\n0: first half and end\n0: no end\n"
              "main: unfinished");
    EXPECT_EQ(std::cout.rdbuf(), outputBefore);
    EXPECT_EQ(std::cerr.rdbuf(), errorBefore);
    EXPECT_NE(std::cerr.flags() & std::ios_base::unitbuf, 0);
}

// Many threads write many lines at once, in pieces, to both streams: every
// line reaches the terminal whole, once, in its thread's order.
TEST(WholeLineConsole, ManyThreadsWritingToBothStreamsAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    ScratchFolder scratch;
    SharedTerminalFile terminal(scratch.path() / "terminal.txt");
    {
        const WholeLineConsole console;
        allAtOnce(kThreads, [](int thread) {
            for (int line = 0; line < kLines; ++line) {
                std::ostream& stream = line % 2 == 0 ? std::cout : std::cerr;
                const char* name = line % 2 == 0 ? "output" : "error";
                stream << "thread " << thread << " line " << line << ": ";
                if (line % 3 == 0) {
                    stream << "on " << name << std::endl;
                } else {
                    stream << "on " << name << '\n';
                }
            }
        });
    }
    std::istringstream lines(terminal.release());
    std::vector<int> next(kThreads, 0);
    int count = 0;
    for (std::string text; std::getline(lines, text); ++count) {
        std::istringstream parts(text);
        std::string word;
        int thread = -1;
        parts >> word >> thread;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << text;
        const int line = next[thread]++;
        ASSERT_EQ(text, "thread " + std::to_string(thread) + " line " + std::to_string(line) + ": on " +
                            (line % 2 == 0 ? "output" : "error"));
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// A program that dies writes its last words first, though they end no line,
// on either stream and on any thread, and still dies as it would have: of
// the same signal.
TEST(WholeLineConsoleDeathTest, LastWordsWithoutALineEndReachTheTerminalWhenTheProgramDies) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Death {
        const char* name;
        std::function<void()> die;
        int signal;
        const char* shown;  // what standard error shows
    };
    const Death deaths[] = {
        {"an abort after standard error's unfinished line",
         [] { std::cerr << "fatal: " << "cannot go on"; std::abort(); }, SIGABRT, "fatal: cannot go on"},
        {"an abort after standard output's unfinished line",
         [] { std::cout << "half " << "a line"; std::abort(); }, SIGABRT, "half a line"},
        {"an exception nobody catches, before std::terminate's own report",
         [] {
             std::thread([] {
                 std::cerr << "about to " << "throw";
                 throw std::runtime_error("nobody catches this");
             }).join();
         },
         SIGABRT, "about to throw(.|\n)*nobody catches this"},
        {"an abort on a worker thread",
         [] { std::thread([] { std::cerr << "worker's last " << "words"; std::abort(); }).join(); }, SIGABRT,
         "worker's last words"},
        {"a request to end",
         [] { std::cerr << "stopping " << "now"; std::raise(SIGTERM); }, SIGTERM, "stopping now"},
        {"after whole lines",
         [] { std::cerr << "a whole line\n" << "and half " << "a line"; std::abort(); }, SIGABRT,
         "a whole line\n(.|\n)*and half a line"},
    };
    for (const Death& death : deaths) {
        SCOPED_TRACE(death.name);
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);  // one terminal for both streams
                const WholeLineConsole console;
                death.die();
            },
            ::testing::KilledBySignal(death.signal), death.shown);
    }
}
