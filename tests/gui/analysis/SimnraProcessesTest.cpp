/*
 * Checks how processes of the simulator are recognised by name, found under /proc for one user,
 * asked to end, and watched until they are gone. The real-process tests copy /bin/sleep under a
 * chosen file name and exec it, so the /proc scan sees that name as the executable. Each of these
 * tests waits until the child's /proc exe link shows the new name before scanning, then kills and
 * reaps its children and removes its folder. The last test drives ProcessEndWatch with made-up
 * times and a fake end check, so its deadline logic runs without real processes.
 */
#include "gui/analysis/SimnraProcesses.h"

#include "gui/analysis/ProcessEndWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Matching ignores case and looks only at the last path component, after either a slash or a
// backslash. The name must be exact: another stem, an extra suffix, no extension or an empty
// string does not match.
TEST(SimnraProcessNames, MatchOnlyTheSimulatorInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"simnra.exe", true},   {"SIMNRA.EXE", true},        {"Simnra.exe", true},
        {"/opt/x/SIMNRA.exe", true}, {"C:\\Program Files\\SIMNRA\\simnra.exe", true},
        {"simnra64.exe", false}, {"simnra.exe.bak", false},  {"simnra", false}, {"", false},
    };
    // The name is streamed into the failure message so a failing case can be told apart from the
    // others.
    for (const auto& [name, expected] : cases) EXPECT_EQ(dorvane::isSimnraExecutableName(name), expected) << name;
}

// Starts a harmless program under the given file name; returns its process id.
static pid_t startCopyOfSleepAs(const fs::path& executable) {
    // Overwriting lets a file left behind by an earlier run be replaced instead of making the copy
    // throw.
    fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
    const pid_t child = ::fork();
    // In the child, argv[0] is the bare file name and "300" keeps sleep alive well past the test.
    // If exec fails, _exit(127) ends the child without running the parent's exit handlers.
    if (child == 0) {
        ::execl(executable.c_str(), executable.filename().c_str(), "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Returns -1 if fork failed, which is why the callers check for a value above 0.
    return child;
}

static bool listed(pid_t pid) {
    // Scans only processes of the current user, which is enough to see this test's own children.
    for (const auto& process : dorvane::findSimnraProcesses("/proc", ::getuid()))
        if (process.pid == pid) return true;
    return false;
}

TEST(SimnraProcesses, AreFoundByExecutableNameAndEnded) {
    // The process id in the folder name keeps runs that happen at the same time from sharing
    // files.
    const fs::path folder = fs::temp_directory_path() / ("dorvane-simnra-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const pid_t simulator = startCopyOfSleepAs(folder / "SIMNRA.exe");
    // This name differs from the simulator's only by a suffix on the stem, so it must not be
    // listed.
    const pid_t other = startCopyOfSleepAs(folder / "simnra64.exe");
    ASSERT_GT(simulator, 0);
    ASSERT_GT(other, 0);

    // The child shows its new executable once exec has happened; wait for that, not for a time.
    while (fs::read_symlink(fs::path("/proc") / std::to_string(simulator) / "exe").filename() != "SIMNRA.exe") ::usleep(1000);
    while (fs::read_symlink(fs::path("/proc") / std::to_string(other) / "exe").filename() != "simnra64.exe") ::usleep(1000);

    EXPECT_TRUE(listed(simulator));
    EXPECT_FALSE(listed(other));

    // An empty string means the signal was sent. A non-empty string carries the reason it could
    // not be sent.
    EXPECT_EQ(dorvane::signalTermination(simulator), "");
    int status = 0;
    // Reaping the child removes its /proc entry, so the check after this looks for a process that
    // no longer exists.
    ASSERT_EQ(::waitpid(simulator, &status, 0), simulator);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(listed(simulator));

    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
    // The second child is still running, so it is killed and reaped before its executable's folder
    // is removed.
    fs::remove_all(folder);
}

// The child belongs to the caller, so asking for another user's processes must leave it out.
TEST(SimnraProcesses, OtherUsersProcessesAreNotListed) {
    const fs::path folder = fs::temp_directory_path() / ("dorvane-simnra-owner-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const pid_t simulator = startCopyOfSleepAs(folder / "simnra.exe");
    while (fs::read_symlink(fs::path("/proc") / std::to_string(simulator) / "exe").filename() != "simnra.exe") ::usleep(1000);
    bool seenForAnotherUser = false;
    // Adding an offset to the caller's uid gives a uid that differs from it, so the owner filter
    // rejects the child.
    for (const auto& process : dorvane::findSimnraProcesses("/proc", ::getuid() + 4242))
        seenForAnotherUser = seenForAnotherUser || process.pid == simulator;
    EXPECT_FALSE(seenForAnotherUser);
    ::kill(simulator, SIGKILL);
    int status = 0;
    ::waitpid(simulator, &status, 0);
    fs::remove_all(folder);
}

TEST(SimnraProcesses, EndingAProcessThatIsGoneSaysWhy) {
    // No process id reaches the largest int.
    EXPECT_NE(dorvane::signalTermination(std::numeric_limits<pid_t>::max()), "");
    // A pid with no process behind it is reported as ended.
    EXPECT_TRUE(dorvane::processHasEnded(std::numeric_limits<pid_t>::max()));
}

TEST(SimnraProcesses, AProcessIgnoringTheRequestIsReportedStillRunning) {
    // Such a process was once counted as ended after the wait.
    const fs::path folder = fs::temp_directory_path() / ("dorvane-simnra-ignore-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", folder / "simnra.exe", fs::copy_options::overwrite_existing);
    // This child keeps running after the termination request, while the other child dies of it. At
    // the deadline the watch must list the first as running and the second as ended.
    const pid_t stubborn = ::fork();
    if (stubborn == 0) {
        ::signal(SIGTERM, SIG_IGN);  // an ignored signal stays ignored across exec
        ::execl((folder / "simnra.exe").c_str(), "simnra.exe", "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const pid_t obliging = startCopyOfSleepAs(folder / "SIMNRA.exe");
    ASSERT_GT(stubborn, 0);
    ASSERT_GT(obliging, 0);
    while (fs::read_symlink(fs::path("/proc") / std::to_string(stubborn) / "exe").filename() != "simnra.exe") ::usleep(1000);
    while (fs::read_symlink(fs::path("/proc") / std::to_string(obliging) / "exe").filename() != "SIMNRA.exe") ::usleep(1000);

    // The start time is taken before signalling. An update at start is before the deadline, so it
    // returns false even though one child has already ended. An update at start plus 5 s reaches
    // the deadline and returns true while the other child is still running.
    const auto start = dorvane::ProcessEndWatch::Clock::now();
    dorvane::ProcessEndWatch watch({{stubborn, "simnra.exe"}, {obliging, "SIMNRA.exe"}}, dorvane::processHasEnded,
                                   start + std::chrono::seconds(5));
    EXPECT_EQ(dorvane::signalTermination(stubborn), "");
    EXPECT_EQ(dorvane::signalTermination(obliging), "");
    int status = 0;
    // Reaping here makes processHasEnded see the child as gone at the next update.
    ASSERT_EQ(::waitpid(obliging, &status, 0), obliging);  // ended by the request
    EXPECT_FALSE(watch.update(start));
    EXPECT_TRUE(watch.update(start + std::chrono::seconds(5)));
    ASSERT_EQ(watch.ended().size(), 1u);
    EXPECT_EQ(watch.ended()[0].pid, obliging);
    ASSERT_EQ(watch.running().size(), 1u);
    EXPECT_EQ(watch.running()[0].pid, stubborn);
    // The child that ignores the request is still alive after the watch has given up on it.
    EXPECT_FALSE(dorvane::processHasEnded(stubborn));

    ::kill(stubborn, SIGKILL);
    ::waitpid(stubborn, &status, 0);
    fs::remove_all(folder);
}

TEST(ProcessEndWatch, EndsWhenAllAreGoneOrAtTheDeadline) {
    using dorvane::ProcessEndWatch;
    // A default time point and a set-driven end check stand in for the clock and /proc, so the
    // whole test runs without waiting.
    const ProcessEndWatch::Clock::time_point start{};
    const auto deadline = start + std::chrono::seconds(5);
    std::set<pid_t> gone;
    // The end check is only consulted inside update. ended() keeps the order in which ends were
    // seen: 13 at 1 s, then 11 at 2 s, so it holds [13, 11] rather than pid order.
    ProcessEndWatch watch({{11, "a"}, {12, "b"}, {13, "c"}}, [&](pid_t pid) { return gone.count(pid) > 0; }, deadline);
    EXPECT_FALSE(watch.update(start));
    EXPECT_EQ(watch.running().size(), 3u);
    gone = {13};
    EXPECT_FALSE(watch.update(start + std::chrono::seconds(1)));
    gone = {11, 13};
    EXPECT_FALSE(watch.update(start + std::chrono::seconds(2)));
    ASSERT_EQ(watch.ended().size(), 2u);
    EXPECT_EQ(watch.ended()[0].pid, 13);
    EXPECT_EQ(watch.ended()[1].pid, 11);
    // At the deadline update returns true even though "b" has not ended, and "b" stays in
    // running().
    EXPECT_TRUE(watch.update(deadline));
    ASSERT_EQ(watch.running().size(), 1u);
    EXPECT_EQ(watch.running()[0].name, "b");

    ProcessEndWatch allGone({{21, "a"}}, [](pid_t) { return true; }, deadline);
    // When every process has ended, update returns true before the deadline. An empty list is done
    // at its first update.
    EXPECT_TRUE(allGone.update(start));
    EXPECT_EQ(allGone.ended().size(), 1u);
    EXPECT_TRUE(ProcessEndWatch({}, [](pid_t) { return false; }, deadline).update(start));
}
