#include "gui/analysis/LiveFolderScan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

using dorvane::LiveFileStability;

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

    auto scan = dorvane::scanLiveFolder(folder.path(), suffixes, stampOf, stability);
    EXPECT_TRUE(scan.folderFound);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1-", "P2-"}));  // P3 lacks a method's file

    stamps["P2_NRA.txt"] = {10, 7};
    scan = dorvane::scanLiveFolder(folder.path(), suffixes, stampOf, stability);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1+", "P2-"}));
    ASSERT_EQ(scan.samples[1].stamps.size(), 2u);
    EXPECT_EQ(scan.samples[1].stamps[1], (LiveFileStability::FileState{10, 7}));  // in suffix order

    stamps["P1_RBS.txt"] = {0, 1};  // rewritten: same size, later stamp
    scan = dorvane::scanLiveFolder(folder.path(), suffixes, stampOf, stability);
    EXPECT_EQ(names(scan), (std::vector<std::string>{"P1-", "P2+"}));

    bool found = true;
    EXPECT_TRUE(dorvane::listLiveSamples(folder.filePath("gone"), suffixes, found).empty());
    EXPECT_FALSE(found);
    EXPECT_FALSE(dorvane::scanLiveFolder(folder.filePath("gone"), suffixes, stampOf, stability).folderFound);
}
