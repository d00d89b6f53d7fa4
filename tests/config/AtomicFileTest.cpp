/*
 * Checks what writeFileAtomically, appendToFile and AtomicFile do with whatever already sits at
 * the target path. A link there is replaced by a regular file rather than followed. The replaced
 * file's permission bits carry over, or the umask decides them for a new file. A read-only file, a
 * FIFO or a folder is refused. Each case runs in its own ScratchFolder, so a folder that holds
 * exactly one entry shows that no temporary file was left behind. The last test shows that the
 * same rules hold when an InputConfig save goes through this path.
 */
#include "config/AtomicFile.h"
#include "config/InputConfig.h"

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

// A link planted where a file is saved must not send the content elsewhere:
// the link is replaced by the file, and what it pointed to is left alone.
TEST(AtomicFile, ALinkAtThePathIsReplacedAndWhatItPointsToIsKept) {
    // The victim file is written first so that each save can be checked against its unchanged
    // content. The four links cover a relative target, an absolute one, a link to a link, and a
    // target that does not exist yet.
    ScratchFolder scratch;
    const fs::path victim = scratch.write("data/victim.toml", "victim\n");
    const struct {
        const char* name;
        fs::path pointsTo;
    } links[] = {
        {"relative.toml", "data/victim.toml"},
        {"absolute.toml", victim},
        {"chained.toml", "relative-for-chain.toml"},
        {"dangling.toml", "data/created-through-the-link.toml"},
    };
    // The chained case needs this intermediate link to exist before the loop creates chained.toml
    // pointing at it.
    fs::create_symlink("data/victim.toml", scratch.path() / "relative-for-chain.toml");
    for (const auto& link : links) {
        const fs::path path = scratch.path() / link.name;
        // A relative pointsTo is resolved against the folder that holds the link, which here is
        // the scratch root, so "data/victim.toml" reaches the victim file.
        fs::create_symlink(link.pointsTo, path);
        const std::string text = std::string("saved as ") + link.name + "\n";
        ASSERT_EQ(writeFileAtomically(path.string(), text), "") << link.name;
        // symlink_status inspects the path itself rather than what it leads to, so this passes
        // only if the link was swapped for a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << link.name;
        EXPECT_EQ(readWholeFile(path), text) << link.name;
        EXPECT_EQ(readWholeFile(victim), "victim\n") << link.name;
    }
    // Writing through the dangling link would have created this file; only the link path may
    // change.
    EXPECT_FALSE(fs::exists(scratch.path() / "data" / "created-through-the-link.toml"));
    // Only the named path is replaced, so the intermediate link of the chain must still be a link.
    EXPECT_TRUE(fs::is_symlink(scratch.path() / "relative-for-chain.toml"));
}

// lstat reads the path itself, so a link reports its own mode and not its target's. The mask 07777
// keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. If lstat
// fails, the failure is recorded and the zero-initialised status gives 0.
mode_t permissionBits(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the process's umask for one scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces, and that mask is kept so the destructor can restore it.
    // Copying is deleted so the mask is restored exactly once.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// What an existing file's bits become after a save; -1: the file is new.
TEST(AtomicFile, AFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
    // existing is an int rather than a mode_t so that -1 can mark a new file. A new file gets 0666
    // masked by the umask: 0666 & ~022 = 0644 and 0666 & ~077 = 0600. An existing file keeps its
    // bits even where the umask would clear them, as 0666 under 022 or the write-only 0200.
    const struct {
        int existing;
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0755, 077, 0755}, {0666, 022, 0666},
        {0200, 022, 0200}, {-1, 022, 0644},   {-1, 077, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "existing " << c.existing << ", umask " << c.umask);
        ScratchFolder scratch;
        const fs::path path = scratch.path() / "project.dorv";
        if (c.existing >= 0) {
            scratch.write("project.dorv", "old\n");
            // chmod runs after the write, because the write creates the file with the bits the
            // umask allows.
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        // The umask is set only after the old file's bits are fixed, so it can affect nothing but
        // the save. It is restored at the end of each iteration.
        const ScopedUmask umask(c.umask);
        ASSERT_EQ(writeFileAtomically(path.string(), "new\n"), "");
        EXPECT_EQ(permissionBits(path), c.expected);
        EXPECT_EQ(readWholeFile(path), "new\n");
    }
}

// A file that replaces a link is as private as the file the link led to;
// what the link led to is neither written nor changed. -1: no regular file
// behind the link, so the bits of a new file (umask 022).
TEST(AtomicFile, AFileThatReplacesALinkTakesTheBitsOfTheFileItLedTo) {
    // A regular file behind the link passes its bits on, even through a chain of two links. A
    // missing target, a FIFO or a folder is not a regular file, so the result gets the new-file
    // bits, 0666 & ~022 = 0644.
    enum class Target { File, ChainedFile, Missing, Fifo, Folder };
    const struct {
        Target target;
        int targetMode;
        mode_t expected;
    } cases[] = {
        {Target::File, 0600, 0600},        {Target::File, 0640, 0640},       {Target::File, 0755, 0755},
        {Target::ChainedFile, 0600, 0600}, {Target::Missing, -1, 0644},      {Target::Fifo, 0600, 0644},
        {Target::Folder, 0700, 0644},
    };
    // One umask of 022 for all cases is what makes 0644 the expected bits of a new file.
    const ScopedUmask umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << static_cast<int>(c.target) << std::oct << ", mode "
                                          << c.targetMode);
        ScratchFolder scratch;
        const fs::path target = scratch.path() / "private" / "target";
        fs::create_directories(target.parent_path());
        switch (c.target) {
        case Target::File:
        case Target::ChainedFile: scratch.write("private/target", "private\n"); break;
        case Target::Missing: break;
        case Target::Fifo: ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); break;
        case Target::Folder: fs::create_directory(target); break;
        }
        if (c.targetMode >= 0) {
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.targetMode)), 0);
        }
        const fs::path link = scratch.path() / "project.dorv";
        // ChainedFile builds project.dorv -> chain -> target, so the bits must be found by
        // following more than one link.
        if (c.target == Target::ChainedFile) {
            fs::create_symlink(target, scratch.path() / "chain");
            fs::create_symlink("chain", link);
        } else {
            fs::create_symlink(target, link);
        }

        // AtomicFile is used directly instead of writeFileAtomically so that its temporary file
        // can be inspected through descriptor() before commit() puts it in place.
        AtomicFile file(link.string());
        ASSERT_EQ(file.problem(), "");
        // The content is never more readable than the file it replaces, not
        // even while it is written.
        struct stat temporary {};
        ASSERT_EQ(::fstat(file.descriptor(), &temporary), 0);
        EXPECT_EQ(temporary.st_mode & 07777, c.expected);
        ASSERT_EQ(file.write("saved\n"), "");
        ASSERT_EQ(file.commit(), "");

        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
        EXPECT_EQ(permissionBits(link), c.expected);
        EXPECT_EQ(readWholeFile(link), "saved\n");
        // The file behind the link keeps its own bits; only the link path receives new ones.
        if (c.targetMode >= 0) {
            EXPECT_EQ(permissionBits(target), static_cast<mode_t>(c.targetMode));
        }
        if (c.target == Target::File || c.target == Target::ChainedFile) {
            EXPECT_EQ(readWholeFile(target), "private\n");
        }
        if (c.target == Target::Missing) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
    }
}

// Whoever runs the program (root may write any file), a file its owner may
// not write is left as it is, and nothing else is left behind.
TEST(AtomicFile, AFileItsOwnerMayNotWriteIsRefused) {
    // None of these modes has the owner write bit 0200; 0555 adds execute bits and 0000 has no
    // bits at all.
    for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0555}, mode_t{0000}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        ScratchFolder scratch;
        const fs::path path = scratch.write("project.dorv", "kept\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(writeFileAtomically(path.string(), "new\n"), "the file is read-only");
        // Appending is refused as well; only the fact that some reason is returned is checked, not
        // its wording.
        EXPECT_NE(appendToFile(path.string(), "more\n"), "");
        EXPECT_EQ(permissionBits(path), mode);
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
        // Owner read is restored so that the content can be read back even from modes such as
        // 0000.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(readWholeFile(path), "kept\n");
    }
}

// A FIFO or a folder at the path is neither written into nor replaced.
TEST(AtomicFile, WhatIsNotARegularFileIsRefused) {
    ScratchFolder scratch;
    const fs::path fifo = scratch.path() / "fifo.dorv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO is refused by its kind, before anything could open it and wait for a reader.
    EXPECT_EQ(writeFileAtomically(fifo.string(), "new\n"), "it is not a regular file");
    EXPECT_NE(appendToFile(fifo.string(), "new\n"), "");  // without a reader, and without waiting for one
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    const fs::path folder = scratch.path() / "folder.dorv";
    fs::create_directory(folder);
    EXPECT_EQ(writeFileAtomically(folder.string(), "new\n"), "it is a folder, not a file");
    EXPECT_TRUE(fs::is_directory(folder));
}

// appendToFile creates the file when it is absent and adds to the end when it exists. A link at
// the path is refused with a reason instead of being followed.
TEST(AtomicFile, AppendingAddsToTheFileButNeverThroughALink) {
    ScratchFolder scratch;
    const fs::path log = scratch.path() / "dorvane_log.txt";
    EXPECT_EQ(appendToFile(log.string(), "first\n"), "");
    EXPECT_EQ(appendToFile(log.string(), "second\n"), "");
    EXPECT_EQ(readWholeFile(log), "first\nsecond\n");

    const fs::path victim = scratch.write("victim.txt", "victim\n");
    const fs::path link = scratch.path() / "linked_log.txt";
    fs::create_symlink(victim, link);
    EXPECT_EQ(appendToFile(link.string(), "appended\n"), "it is a symbolic link");
    EXPECT_EQ(readWholeFile(victim), "victim\n");
}

TEST(AtomicFile, LongestFileNameCanBeSaved) {
    ScratchFolder scratch;
    // 249 characters plus ".toml" make a 254-byte name, one byte under the usual 255-byte name
    // limit. Whatever temporary name the save uses in the same folder must therefore still fit.
    const fs::path target = scratch.path() / (std::string(249, 'n') + ".toml");
    ASSERT_EQ(target.filename().string().size(), 254u);
    EXPECT_EQ(writeFileAtomically(target.string(), "text\n"), "");
    EXPECT_EQ(readWholeFile(target), "text\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailureSaysWhy) {
    ScratchFolder scratch;
    // The parent folder does not exist, so the save fails; only the presence of a reason is
    // checked.
    EXPECT_NE(writeFileAtomically((scratch.path() / "missing" / "file.toml").string(), "text\n"), "");
}

// InputConfig::save takes the same path: the link is replaced by a file that holds a [Layers]
// section header, and the file it pointed to is untouched. Standard output is captured and
// discarded.
TEST(AtomicFile, ConfigurationSavedOverALinkReplacesTheLink) {
    ScratchFolder scratch;
    const fs::path victim = scratch.write("victim.toml", "victim\n");
    const fs::path link = scratch.path() / "link.toml";
    fs::create_symlink("victim.toml", link);
    InputConfig config;
    ::testing::internal::CaptureStdout();
    const bool saved = config.save(link.string());
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_NE(readWholeFile(link).find("[Layers]"), std::string::npos);
    EXPECT_EQ(readWholeFile(victim), "victim\n");
}
