// The live poll stamps the watched folder's files on a thread of its own,
// while the GUI thread's file dialogs read the time-zone state of the C
// library. Reading that state from both threads races under a lock of the
// library's own that thread checkers cannot see, so the poll must take no
// local time at all. This program defines the C library's tzset, which
// every conversion to local time calls first, to count the calls.
#include "gui/analysis/LiveFolderScan.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::atomic<int> g_timeZoneReads{0};

}  // namespace

extern "C" void tzset() {
    ++g_timeZoneReads;
    using Tzset = void (*)();
    static const auto next = reinterpret_cast<Tzset>(::dlsym(RTLD_NEXT, "tzset"));
    if (next) next();
}

namespace {

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Sets the file's modification time to the second and nanosecond given.
void setModified(const QString& path, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace

TEST(LiveFileStamp, TakesNoLocalTime) {
    QTemporaryDir folder;
    const QString path = folder.filePath("P1_RBS.txt");
    write(path, "1 2 3\n");
    // Converting a file's time to local time reads the time-zone state: the
    // count sees it.
    const int before = g_timeZoneReads;
    (void)QFileInfo(path).lastModified().toMSecsSinceEpoch();
    ASSERT_GT(g_timeZoneReads.load(), before);

    const int beforeStamp = g_timeZoneReads;
    const auto stamp = dorvane::liveFileStamp(path);
    EXPECT_EQ(g_timeZoneReads.load(), beforeStamp);
    EXPECT_EQ(stamp.size, 6);
}

// An instrument that rewrites a file with as many bytes within one
// millisecond changed it all the same: the stamp keeps the time as finely
// as the file system does.
TEST(LiveFileStamp, TellsRewritesWithinOneMillisecondApart) {
    QTemporaryDir folder;
    const QString path = folder.filePath("P1_RBS.txt");
    write(path, "1 2 3\n");
    setModified(path, 1700000000, 100000);
    const auto first = dorvane::liveFileStamp(path);
    write(path, "4 5 6\n");
    setModified(path, 1700000000, 300000);
    const auto second = dorvane::liveFileStamp(path);
    EXPECT_EQ(first.size, second.size);
    EXPECT_FALSE(first == second);
    EXPECT_EQ(dorvane::liveFileStamp(path), second);

    EXPECT_EQ(dorvane::liveFileStamp(folder.filePath("gone")).size, -1);
}
