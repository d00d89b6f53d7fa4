/*
 * Checks that RegularFile and readRegularFile read a regular file whole, with its status, and
 * refuse anything else with a FileReadError that carries a reason and a fixed message. The fixture
 * gives each test a fresh ScratchFolder, plus helpers that name paths inside it and make FIFOs
 * there. refusalOf turns each attempt into an optional reason and message pair, so cases can be
 * compared as data. Attempts that might wait on a FIFO run inside endsWithin with kHangBound, and
 * its result is asserted.
 */
#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "tests/config/HangWatchdog.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

using dorvane::FileReadError;
using dorvane::RegularFile;
using dorvane::readRegularFile;
using dorvane::testing::endsWithin;
using dorvane::testing::kHangBound;
using dorvane::testing::ScratchFolder;

namespace fs = std::filesystem;

namespace {

// The reason and the what() text of one FileReadError, kept together so a test can check both.
struct Refusal {
    FileReadError::Reason reason;
    std::string message;
};

// What readRegularFile says of path, or nothing when it reads it.
std::optional<Refusal> refusalOf(const std::string& path, RegularFile::Links links = RegularFile::Links::Follow,
                                 std::uintmax_t maxBytes = RegularFile::kNoLimit) {
    // Construction and readAll sit in one try, so a refusal while opening and one while reading
    // both come back as a Refusal; the content that was read is thrown away.
    try {
        RegularFile(path, links).readAll(maxBytes);
        return std::nullopt;
    } catch (const FileReadError& error) {
        return Refusal{error.reason(), error.what()};
    }
}

class RegularFileTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    std::string path(const std::string& name) const { return (scratch.path() / name).string(); }
    std::string fifo(const std::string& name) const {
        const std::string made = path(name);
        // EXPECT rather than ASSERT, so the path is still returned when mkfifo fails and the later
        // checks report the failure.
        EXPECT_EQ(::mkfifo(made.c_str(), 0600), 0);
        return made;
    }
};

}  // namespace

TEST_F(RegularFileTest, ReadsTheWholeFileWithItsStatus) {
    // The text holds 100000 bytes and an embedded NUL, so the content must be compared as bytes
    // and not cut at the NUL.
    const std::string text = std::string("first line\n") + std::string(100000, 'x') + '\0' + "tail";
    const std::string file = scratch.write("data.txt", text).string();
    ::chmod(file.c_str(), 0640);
    RegularFile opened(file);
    EXPECT_EQ(opened.path(), file);
    EXPECT_EQ(opened.size(), text.size());
    EXPECT_EQ(opened.ownerId(), ::getuid());
    // The mode was set by chmod just above, so 0640 is expected whatever umask the file was
    // written under.
    EXPECT_EQ(opened.permissionBits(), 0640u);
    EXPECT_GT(opened.modifiedNanoseconds(), 0);
    EXPECT_EQ(opened.readAll(), text);
    EXPECT_EQ(readRegularFile(scratch.write("empty.txt", "").string()), "");
}

// The kernel's own files report size 0 and still have content.
TEST_F(RegularFileTest, FileWhoseSizeSaysNothingIsReadToItsEnd) {
    RegularFile status("/proc/self/status");
    // A size of 0 here does not mean the file is empty: readAll has to keep reading until it
    // reaches the end.
    EXPECT_EQ(status.size(), 0u);
    EXPECT_NE(status.readAll().find("Pid:"), std::string::npos);
}

TEST_F(RegularFileTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
    const std::string pipe = fifo("pipe");
    const std::string folder = path("folder");
    fs::create_directory(folder);
    const std::string linkToPipe = path("link-to-pipe");
    fs::create_symlink(pipe, linkToPipe);
    const std::string dangling = path("dangling");
    fs::create_symlink(path("nowhere"), dangling);
    struct Case {
        std::string path;
        FileReadError::Reason reason;
        std::string message;
    };
    // A folder gets its own message. A path whose parent is missing, and a link to nowhere, both
    // count as Missing, because links are followed by default.
    const Case cases[] = {
        {pipe, FileReadError::Reason::NotRegular, "Not a regular file: " + pipe},
        {linkToPipe, FileReadError::Reason::NotRegular, "Not a regular file: " + linkToPipe},
        {folder, FileReadError::Reason::NotRegular, "A folder, not a file: " + folder},
        {"/dev/null", FileReadError::Reason::NotRegular, "Not a regular file: /dev/null"},
        {path("missing"), FileReadError::Reason::Missing, "File not found: " + path("missing")},
        {path("missing/inner"), FileReadError::Reason::Missing, "File not found: " + path("missing/inner")},
        {dangling, FileReadError::Reason::Missing, "File not found: " + dangling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<Refusal> refusal;
        // pipe is passed for every case, not only the FIFO ones, so each case is checked under the
        // same hang bound.
        ASSERT_TRUE(endsWithin(kHangBound, pipe, [&] { refusal = refusalOf(c.path); }));
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->reason, c.reason);
        EXPECT_EQ(refusal->message, c.message);
    }
}

TEST_F(RegularFileTest, LinksAreFollowedUnlessRefused) {
    const std::string target = scratch.write("target.txt", "content").string();
    const std::string link = path("link.txt");
    fs::create_symlink(target, link);
    EXPECT_EQ(readRegularFile(link), "content");
    const std::optional<Refusal> refusal = refusalOf(link, RegularFile::Links::Refuse);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, FileReadError::Reason::NotRegular);
    EXPECT_EQ(refusal->message, "A link, not a regular file: " + link);
    EXPECT_EQ(RegularFile(target, RegularFile::Links::Refuse).readAll(), "content");
}

TEST_F(RegularFileTest, LimitRefusesALargerFile) {
    const std::string file = scratch.write("big.txt", std::string(2 * 1024 * 1024 + 1, 'x')).string();
    // A file one byte over 2 MiB is refused at a limit of 2 MiB and accepted at a limit one byte
    // higher. The limit is shown as "2 MiB" in one message and as "1000 bytes" in the other.
    const std::optional<Refusal> refusal = refusalOf(file, RegularFile::Links::Follow, 2 * 1024 * 1024);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, FileReadError::Reason::TooLarge);
    EXPECT_EQ(refusal->message, "File larger than 2 MiB: " + file);
    EXPECT_EQ(refusalOf(file, RegularFile::Links::Follow, 2 * 1024 * 1024 + 1), std::nullopt);
    EXPECT_EQ(refusalOf(file, RegularFile::Links::Follow, 1000)->message, "File larger than 1000 bytes: " + file);
}

TEST_F(RegularFileTest, FileWithoutReadPermissionNamesTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
    const std::string file = scratch.write("secret.txt", "x").string();
    ::chmod(file.c_str(), 0);
    const std::optional<Refusal> refusal = refusalOf(file);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, FileReadError::Reason::CannotOpen);
    // Only the prefix is checked, because the rest of the message holds the system's error text.
    EXPECT_EQ(refusal->message.rfind("Cannot open " + file + ": ", 0), 0u) << refusal->message;
}
