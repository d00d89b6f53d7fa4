// The window's saves reach the disk as the configuration library's do: the
// project (Save and the autosave), the result project and the workbook each
// flush their content before the rename and their folder after it. This
// program defines fsync and rename itself (tests/config/DiskCallRecorder.h).
#include "config/InputConfig.h"
#include "gui/analysis/ResultExportJob.h"
#include "gui/analysis/XlsxWriter.h"
#include "gui/shell/ProjectFile.h"

#include "tests/config/DiskCallRecorder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dorvane::testing::DiskCall;
using dorvane::testing::DiskCallRecording;

namespace {

// A single finished fit row gives each writer a result to save.
std::vector<dorvane::ResultRow> oneFinishedRow() {
    dorvane::ResultEntry entry;
    entry.status = dorvane::FitStatus::Finished;
    entry.chi2 = 2.0;
    return {{"Demo_0_X_0_Y", entry}};
}

// The recorder must hold exactly three calls under the folder: a sync of a file in the target's
// folder whose size equals the final file's, then the rename onto the target, then a sync of the
// folder itself; canonical makes the folder path comparable with the recorded paths.
void expectFlushedAround(const std::vector<DiskCall>& calls, const fs::path& target) {
    const fs::path folder = fs::canonical(target.parent_path());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, DiskCall::Kind::FileSync);
    EXPECT_EQ(fs::path(calls[0].path).parent_path(), folder);
    EXPECT_EQ(calls[1].kind, DiskCall::Kind::Rename);
    EXPECT_EQ(calls[1].path, (folder / target.filename()).string());
    EXPECT_EQ(calls[2].kind, DiskCall::Kind::FolderSync);
    EXPECT_EQ(calls[2].path, folder.string());
    // Equal sizes show that the content was synced only after all of it had been written.
    EXPECT_EQ(calls[0].size, static_cast<off_t>(fs::file_size(target)));
}

}  // namespace

// writeProjectFile reports success with an empty message.
TEST(SavedFilesDurability, AProjectAsSavedAndAutosavedReachesTheDisk) {
    QTemporaryDir folder;
    const fs::path target = fs::path(folder.path().toStdString()) / "temp.dorv";
    const toml::table config = dorvane::InputConfig().toTomlTable();
    DiskCallRecording recording;
    ASSERT_EQ(dorvane::writeProjectFile(target.string(), &config, oneFinishedRow()), "");
    expectFlushedAround(recording.callsBelow(folder.path().toStdString()), target);
}

// The job asks for the result project; exactly one written path is expected, and that path is the
// one checked.
TEST(SavedFilesDurability, AResultProjectReachesTheDisk) {
    QTemporaryDir folder;
    dorvane::ResultExportJob job;
    job.directory = folder.path().toStdString();
    job.configFolder = job.directory;
    job.exportDorv = true;
    job.baseName = "Result_2025_03_07_14_05_09";
    job.rows = oneFinishedRow();
    job.configTable = std::make_shared<const toml::table>(dorvane::InputConfig().toTomlTable());
    DiskCallRecording recording;
    const dorvane::ResultExportOutcome outcome = dorvane::runResultExport(job);
    ASSERT_EQ(outcome.written.size(), 1u);
    expectFlushedAround(recording.callsBelow(job.directory), outcome.written.front());
}

TEST(SavedFilesDurability, AWorkbookReachesTheDisk) {
    QTemporaryDir folder;
    const fs::path target = fs::path(folder.path().toStdString()) / "profiles.xlsx";
    const std::vector<dorvane::XlsxSheet> sheets{{"Si", {{QString("Sample"), QString("X")}, {QString("p1"), 1.5}}}};
    DiskCallRecording recording;
    QString error;
    // writeXlsxPackage reports a failure through error, which the assertion prints.
    ASSERT_TRUE(dorvane::writeXlsxPackage(QString::fromStdString(target.string()), sheets, &error))
        << error.toStdString();
    expectFlushedAround(recording.callsBelow(folder.path().toStdString()), target);
}
