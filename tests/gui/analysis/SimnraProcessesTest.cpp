#include "gui/analysis/SimnraProcesses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SimnraProcessNames, MatchOnlyTheSimulatorInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"simnra.exe", true},   {"SIMNRA.EXE", true},        {"Simnra.exe", true},
        {"/opt/x/SIMNRA.exe", true}, {"C:\\Program Files\\SIMNRA\\simnra.exe", true},
        {"simnra64.exe", false}, {"simnra.exe.bak", false},  {"simnra", false}, {"", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(dorvane::isSimnraExecutableName(name), expected) << name;
}

// Starts a harmless program under the given file name; returns its process id.
static pid_t startCopyOfSleepAs(const fs::path& executable) {
    fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(executable.c_str(), executable.filename().c_str(), "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

static bool listed(pid_t pid) {
    for (const auto& process : dorvane::findSimnraProcesses("/proc", ::getuid()))
        if (process.pid == pid) return true;
    return false;
}

TEST(SimnraProcesses, AreFoundByExecutableNameAndEnded) {
    const fs::path folder = fs::temp_directory_path() / ("dorvane-simnra-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const pid_t simulator = startCopyOfSleepAs(folder / "SIMNRA.exe");
    const pid_t other = startCopyOfSleepAs(folder / "simnra64.exe");
    ASSERT_GT(simulator, 0);
    ASSERT_GT(other, 0);

    // The child shows its new executable once exec has happened; wait for that, not for a time.
    while (fs::read_symlink(fs::path("/proc") / std::to_string(simulator) / "exe").filename() != "SIMNRA.exe") ::usleep(1000);
    while (fs::read_symlink(fs::path("/proc") / std::to_string(other) / "exe").filename() != "simnra64.exe") ::usleep(1000);

    EXPECT_TRUE(listed(simulator));
    EXPECT_FALSE(listed(other));

    EXPECT_EQ(dorvane::terminateProcess(simulator, 5000), "");
    int status = 0;
    ASSERT_EQ(::waitpid(simulator, &status, 0), simulator);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(listed(simulator));

    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
    fs::remove_all(folder);
}

TEST(SimnraProcesses, OtherUsersProcessesAreNotListed) {
    const fs::path folder = fs::temp_directory_path() / ("dorvane-simnra-owner-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const pid_t simulator = startCopyOfSleepAs(folder / "simnra.exe");
    while (fs::read_symlink(fs::path("/proc") / std::to_string(simulator) / "exe").filename() != "simnra.exe") ::usleep(1000);
    bool seenForAnotherUser = false;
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
    EXPECT_NE(dorvane::terminateProcess(std::numeric_limits<pid_t>::max(), 100), "");
}
