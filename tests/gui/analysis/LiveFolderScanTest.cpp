#include "gui/analysis/LiveFolderScan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

using dorvane::LiveFileStability;
using State = dorvane::LiveFolderListing::State;

namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

std::vector<std::string> names(const dorvane::LiveFolderScan& scan) {
    std::vector<std::string> result;
    for (const auto& sample : scan.samples) result.push_back(sample.name + (sample.settled ? "+" : "-"));
    return result;
}

}  // namespace

// The files' stamps come from the test, so a change needs no clock.
TEST(LiveFolderScan, SamplesSettleWhenEveryFileKeepsItsStampOverTwoScans) {
    QTemporaryDir folder;
    for (const char* file : {"P1_RBS.txt", "P1_NRA.txt", "P2_RBS.txt", "P2_NRA.txt", "P3_RBS.txt"}) touch(folder.filePath(file));
    std::map<std::string, LiveFileStability::FileState> stamps;
    const dorvane::LiveFileStampSource stampOf = [&](const QString& path) {
        return stamps[QFileInfo(path).fileName().toStdString()];
    };
    const std::vector<std::string> suffixes{"RBS.txt", "NRA.txt"};
    LiveFileStability stability;

    auto scan = dorvane::scanLiveFolder(folder.path(), suffixes, dorvane::listLiveFolder, stampOf, stability);
    EXPECT_EQ(scan.folder, State::Read);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1-", "P2-"}));  // P3 lacks a method's file

    stamps["P2_NRA.txt"] = {10, 7};
    scan = dorvane::scanLiveFolder(folder.path(), suffixes, dorvane::listLiveFolder, stampOf, stability);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1+", "P2-"}));
    ASSERT_EQ(scan.samples[1].stamps.size(), 2u);
    EXPECT_EQ(scan.samples[1].stamps[1], (LiveFileStability::FileState{10, 7}));  // in suffix order

    stamps["P1_RBS.txt"] = {0, 1};  // rewritten: same size, later stamp
    scan = dorvane::scanLiveFolder(folder.path(), suffixes, dorvane::listLiveFolder, stampOf, stability);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1-", "P2+"}));

    EXPECT_EQ(dorvane::scanLiveFolder(folder.filePath("gone"), suffixes, dorvane::listLiveFolder, stampOf, stability).folder,
              State::Missing);
}

namespace {

// A file whose name is given as bytes, as an instrument may write it.
void touchBytes(const QString& folder, const std::string& name) {
    std::ofstream(QFile::encodeName(folder).toStdString() + "/" + name) << "1 2\n";
}

}  // namespace

// Regular files by the bytes of their names; not links, folders or hidden files.
TEST(LiveFolderScan, ListsRegularFilesByTheBytesOfTheirNames) {
    QTemporaryDir folder;
    touch(folder.filePath("P1_RBS.txt"));
    touch(folder.filePath(".P2_RBS.txt"));
    touchBytes(folder.path(), "P\xE9_RBS.txt");
    ASSERT_TRUE(QDir(folder.path()).mkdir("P3_RBS.txt"));
    ASSERT_TRUE(QFile::link(folder.filePath("P1_RBS.txt"), folder.filePath("P4_RBS.txt")));
    dorvane::LiveFolderListing listing = dorvane::listLiveFolder(folder.path());
    EXPECT_EQ(listing.state, State::Read);
    std::sort(listing.files.begin(), listing.files.end());
    EXPECT_EQ(listing.files, (std::vector<std::string>{"P1_RBS.txt", "P\xE9_RBS.txt"}));

    // A file where the folder was is no folder either.
    EXPECT_EQ(dorvane::listLiveFolder(folder.filePath("P1_RBS.txt")).state, State::Missing);
    EXPECT_EQ(dorvane::listLiveFolder(folder.filePath("gone")).state, State::Missing);
}

// An unreadable folder is told apart from an empty one. The superuser reads
// any folder, so there the case cannot be made.
TEST(LiveFolderScan, AFolderThatCannotBeReadIsNotAnEmptyOne) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("live");
    ASSERT_TRUE(QDir().mkpath(folder));
    touch(folder + "/P1_RBS.txt");
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
    const bool stillReadable = !QDir(folder).entryList(QDir::Files).isEmpty();
    const dorvane::LiveFolderListing listing = dorvane::listLiveFolder(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (stillReadable) GTEST_SKIP() << "this user reads folders without read permission";
    EXPECT_EQ(listing.state, State::Unreadable);
    EXPECT_EQ(listing.error, std::error_code(EACCES, std::generic_category()).message());
    EXPECT_TRUE(listing.files.empty());
}

// Names the program cannot keep are left out and counted; the rest are listed once.
TEST(LiveFolderScan, NamesThatCannotBeKeptAreLeftOutAndCounted) {
    const std::vector<std::string> suffixes{"RBS.txt", "NRA.txt"};
    const std::vector<std::string> files{
        "P1_RBS.txt",          "P1_NRA.txt",
        // Qt would list this twin as P1.
        "\xEF\xBB\xBFP1_RBS.txt", "\xEF\xBB\xBFP1_NRA.txt",
        "P\x01_RBS.txt",
        "P\xE9_RBS.txt",       "P\xE9_NRA.txt",
        "notes\xE9.doc",       // no method's file: not counted
        "P\xC2\x85_NRA.txt"};
    const dorvane::LiveSampleNames found = dorvane::findLiveSamples(files, suffixes);
    EXPECT_EQ(found.names, std::vector<std::string>{"P1"});
    EXPECT_EQ(found.leftOut.filesNotUtf8, 2u);
    EXPECT_EQ(found.leftOut.refusals,
              (std::vector<std::string>{
                  "Sample name 'P\\u0001' refused: it contains the control character U+0001",
                  "Sample name 'P\\u0085' refused: it contains the control character U+0085",
                  "Sample name '\\uFEFFP1' refused: it starts with the invisible character U+FEFF (byte-order mark), "
                  "which would be dropped from the name"}));
}

// The user is told of left-out files once, and again only when that changes.
TEST(LiveFolderScan, LeftOutFilesAreToldOncePerChange) {
    using dorvane::LiveLeftOutFiles;
    const LiveLeftOutFiles none;
    const LiveLeftOutFiles two{2, {"Sample name 'a\\u0001' refused: x"}};
    EXPECT_EQ(dorvane::leftOutFileMessages(none, two),
              (std::vector<std::string>{
                  "2 spectrum files of the live folder are left out: their names are not valid UTF-8.",
                  "Sample name 'a\\u0001' refused: x; its files are left out."}));
    EXPECT_TRUE(dorvane::leftOutFileMessages(two, two).empty());
    const LiveLeftOutFiles more{1, {"Sample name 'a\\u0001' refused: x", "Sample name 'b\\u0001' refused: y"}};
    EXPECT_EQ(dorvane::leftOutFileMessages(two, more),
              (std::vector<std::string>{
                  "1 spectrum file of the live folder is left out: its name is not valid UTF-8.",
                  "Sample name 'b\\u0001' refused: y; its files are left out."}));
    EXPECT_TRUE(dorvane::leftOutFileMessages(more, none).empty());
}

// A point the user deleted stays out while its files keep the stamps they had
// then; once one of them changed it is listed again, and stays listed.
TEST(LiveFolderScan, DeletedPointsStayOutUntilTheirFilesChange) {
    using FileState = LiveFileStability::FileState;
    const std::vector<FileState> first{{10, 1}, {20, 1}};
    // The folder's three points, P1's files with the stamps given.
    const auto scanned = [&first](const std::vector<FileState>& p1) {
        return std::vector<dorvane::LiveSample>{{"P1", p1, true}, {"P2", first, true}, {"P3", first, true}};
    };
    const auto listed = [](const std::vector<dorvane::LiveSample>& samples) {
        std::vector<std::string> names;
        for (const dorvane::LiveSample& sample : samples) names.push_back(sample.name);
        return names;
    };
    dorvane::DeletedLivePoints deleted{{"P1", first}, {"P3", first}, {"P9", {{1, 1}}}};

    auto samples = scanned(first);
    dorvane::leaveOutDeletedPoints(samples, deleted);
    EXPECT_EQ(listed(samples), std::vector<std::string>{"P2"});
    EXPECT_EQ(deleted.size(), 3u);  // a deleted point that is not in the folder is kept in mind

    // Written again: same size, later time; the other method's file alone.
    samples = scanned({{10, 1}, {20, 2}});
    dorvane::leaveOutDeletedPoints(samples, deleted);
    EXPECT_EQ(listed(samples), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(deleted.count("P1"), 0u);

    // Back to the stamps it had when deleted: a new measurement all the same.
    samples = scanned(first);
    dorvane::leaveOutDeletedPoints(samples, deleted);
    EXPECT_EQ(listed(samples), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(deleted.size(), 2u);
}
