// What a save asks of the disk, in which order: this program defines fsync
// and rename itself (tests/config/DiskCallRecorder.h), so it sees every such
// call of the libraries and can make one fail.
#include "config/AtomicFile.h"
#include "config/InputConfig.h"

#include "tests/config/DiskCallRecorder.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The calls that put one file on the disk: its content (complete, under a
// temporary name in the same folder) before the rename, the folder after it.
void expectDurableReplacement(const std::vector<DiskCall>& calls, const fs::path& target, std::size_t size) {
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, DiskCall::Kind::FileSync);
    EXPECT_EQ(fs::path(calls[0].path).parent_path(), fs::canonical(target.parent_path()));
    EXPECT_NE(fs::path(calls[0].path).filename(), target.filename());
    EXPECT_EQ(calls[0].size, static_cast<off_t>(size));
    EXPECT_EQ(calls[1].kind, DiskCall::Kind::Rename);
    EXPECT_EQ(calls[1].path, (fs::canonical(target.parent_path()) / target.filename()).string());
    EXPECT_EQ(calls[2].kind, DiskCall::Kind::FolderSync);
    EXPECT_EQ(calls[2].path, fs::canonical(target.parent_path()).string());
}

}  // namespace

TEST(AtomicFileDurability, TheContentReachesTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        ScratchFolder scratch;
        const fs::path target = scratch.path() / "project.dorv";
        if (existing) scratch.write("project.dorv", "old\n");
        const std::string content(100000, 'x');
        DiskCallRecording recording;
        ASSERT_EQ(writeFileAtomically(target.string(), content), "");
        expectDurableReplacement(recording.callsBelow(scratch.path().string()), target, content.size());
        EXPECT_EQ(readWholeFile(target), content);
    }
}

// A file whose content cannot be put on the disk is not saved: the path keeps
// the old file and nothing else is left behind.
TEST(AtomicFileDurability, AFailingFlushOfTheContentIsAFailedSave) {
    const struct {
        int error;
        const char* reason;
    } cases[] = {{EIO, "Input/output error"}, {ENOSPC, "the disk is full"}, {EDQUOT, "Disk quota exceeded"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchFolder scratch;
        const fs::path target = scratch.write("project.dorv", "old\n");
        DiskCallRecording recording;
        recording.failFileSyncWith(c.error);
        EXPECT_EQ(writeFileAtomically(target.string(), "new\n"), c.reason);
        const std::vector<DiskCall> calls = recording.callsBelow(scratch.path().string());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, DiskCall::Kind::FileSync);
        EXPECT_EQ(readWholeFile(target), "old\n");
        EXPECT_EQ(entriesIn(scratch.path()), 1u);
    }
}

// Some file systems cannot sync a folder at all: the save stands. A folder
// that fails to reach a failing disk is reported, though the path already
// holds the new file.
TEST(AtomicFileDurability, TheFolderFlushFailsTheSaveOnlyWhenTheDiskFails) {
    const struct {
        int error;
        std::string expected;
    } cases[] = {
        {EINVAL, ""},
        {EOPNOTSUPP, ""},
        {EIO, "the file was replaced, but its folder could not be written to the disk: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ScratchFolder scratch;
        const fs::path target = scratch.write("project.dorv", "old\n");
        DiskCallRecording recording;
        recording.failFolderSyncWith(c.error);
        EXPECT_EQ(writeFileAtomically(target.string(), "new\n"), c.expected);
        EXPECT_EQ(readWholeFile(target), "new\n");
        EXPECT_EQ(entriesIn(scratch.path()), 1u);
    }
}

// A folder the user may write but not list still takes the save, although
// it cannot be opened to be synced (root opens any folder).
TEST(AtomicFileDurability, AFolderThatCannotBeReadStillTakesTheSave) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "drop";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
    const fs::path target = folder / "project.dorv";
    DiskCallRecording recording;
    EXPECT_EQ(writeFileAtomically(target.string(), "new\n"), "");
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(readWholeFile(target), "new\n");
}

TEST(AtomicFileDurability, ASavedProjectReachesTheDisk) {
    ScratchFolder scratch;
    const fs::path target = scratch.path() / "project.toml";
    InputConfig config;
    DiskCallRecording recording;
    ::testing::internal::CaptureStdout();
    const bool saved = config.save(target.string());
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    expectDurableReplacement(recording.callsBelow(scratch.path().string()), target, fs::file_size(target));
}
