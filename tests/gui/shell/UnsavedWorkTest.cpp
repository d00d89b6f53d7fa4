#include "gui/shell/FileStamp.h"
#include "gui/shell/UnsavedWork.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <fcntl.h>

namespace dorvane {
namespace {

struct SummaryCase {
    bool projectEdited;
    bool resultsUnsaved;
    bool any;
    std::string summary;
};

TEST(UnsavedWork, NamesWhatWouldBeLost) {
    const std::vector<SummaryCase> cases = {
        {false, false, false, ""},
        {true, false, true, "The project \"map.dorv\" has changes that are not saved: edited settings or sample list."},
        {false, true, true, "The project \"map.dorv\" has changes that are not saved: fit results."},
        {true, true, true,
         "The project \"map.dorv\" has changes that are not saved: edited settings or sample list, fit results."},
    };
    for (const SummaryCase& c : cases) {
        const UnsavedWork work(c.projectEdited, c.resultsUnsaved);
        EXPECT_EQ(work.any(), c.any);
        if (c.any) {
            EXPECT_EQ(work.summary("map.dorv"), c.summary);
        }
    }
}

struct ChoiceCase {
    UnsavedChoice choice;
    bool saveSucceeds;
    bool saveCalled;
    bool mayDrop;
};

// Save goes on only when the project was written; a failed or cancelled save
// keeps the work, and only Save saves.
TEST(UnsavedWork, DropsOnlyAfterDiscardOrASuccessfulSave) {
    const std::vector<ChoiceCase> cases = {
        {UnsavedChoice::Save, true, true, true},       {UnsavedChoice::Save, false, true, false},
        {UnsavedChoice::Discard, false, false, true},  {UnsavedChoice::Cancel, true, false, false},
    };
    for (const ChoiceCase& c : cases) {
        bool called = false;
        const bool mayDrop = mayDropUnsavedWork(c.choice, [&] {
            called = true;
            return c.saveSucceeds;
        });
        EXPECT_EQ(called, c.saveCalled);
        EXPECT_EQ(mayDrop, c.mayDrop);
    }
}

class FileStampTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (m_folder.path() + "/" + name).toStdString(); }
    static void write(const std::string& file, const QByteArray& bytes) {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    // Puts the file's modification time back, as a rewrite within one tick of a coarse clock leaves it.
    static void setModified(const std::string& file, const struct stat& before) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }

    QTemporaryDir m_folder;
};

TEST_F(FileStampTest, TheContentDecides) {
    const std::string project = path("p.dorv");
    write(project, "Sample = \"a\"\n");
    const std::optional<FileStamp> stamp = takeFileStamp(project);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Unchanged);

    // The same bytes written again, also as a new file renamed over it: nothing to lose.
    write(path("copy"), "Sample = \"a\"\n");
    ASSERT_EQ(::rename(path("copy").c_str(), project.c_str()), 0);
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Unchanged);

    // Rewritten in place with as many bytes, within the same clock tick.
    struct stat before {};
    ASSERT_EQ(::stat(project.c_str(), &before), 0);
    write(project, "Sample = \"b\"\n");
    setModified(project, before);
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Changed);

    write(project, "Sample = \"a\"\n# a note\n");
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Changed);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(project)));
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Gone);
    EXPECT_FALSE(takeFileStamp(project));
}

// Neither a FIFO nor a folder put in the file's place is read or waited for.
TEST_F(FileStampTest, SomethingElseInItsPlaceCountsAsChanged) {
    const std::string project = path("p.dorv");
    write(project, "x");
    const std::optional<FileStamp> stamp = takeFileStamp(project);
    ASSERT_TRUE(stamp);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(project)));
    ASSERT_EQ(::mkfifo(project.c_str(), 0600), 0);
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Changed);
    EXPECT_FALSE(takeFileStamp(project));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(project)));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(project)));
    EXPECT_EQ(fileChangedSince(project, *stamp), FileChange::Changed);
    EXPECT_FALSE(takeFileStamp(project));
}

}  // namespace
}  // namespace dorvane
