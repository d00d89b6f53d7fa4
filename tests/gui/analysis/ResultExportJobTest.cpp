/*
 * Tests the result export: how export names and folders are chosen, what runResultExport writes
 * and reports for a ResultExportJob, and how resultExportNotice turns a ResultExportOutcome and a
 * ResultExportWording into a box title, text and warning flag. Each job test builds its job inside
 * a QTemporaryDir, runs the export and checks the outcome's written and failed lists against the
 * files actually left in the folder. Tests that change the current folder save it first and
 * restore it before any expectation is checked, so later tests do not run from inside a folder
 * that QTemporaryDir deletes at the end of its scope.
 */
#include "gui/analysis/ResultExportJob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace {

using dorvane::ResultExportJob;
using dorvane::ResultExportOutcome;

// Joins with a literal '/', the same separator the export joins its own paths with, so expected
// paths built here compare equal to the ones in an outcome.
std::string pathIn(const QTemporaryDir& folder, const char* name) { return (folder.path() + "/" + name).toStdString(); }

// Creates an empty file, or empties an existing one; an ASSERT_TRUE inside a void helper only
// returns from the helper, so a failed open is recorded but the calling test goes on.
void touch(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A row whose entry finished with chi2 2.0; the tests below rely on it counting as a fitted point
// (noFittedPoint stays false) and on readProjectResults reading it back from the written file.
dorvane::ResultRow finishedRow(const std::string& sample) {
    dorvane::ResultEntry entry;
    entry.status = dorvane::FitStatus::Finished;
    entry.chi2 = 2.0;
    return {sample, entry};
}

TEST(ResultExportNames, AreTheStampAndGetASuffixWhenTaken) {
    QTemporaryDir folder;
    const std::string directory = folder.path().toStdString();
    // The base name is "Result_" followed by the stamp unchanged; resultExportPath joins folder,
    // name and suffix with '/' even when the folder already ends in one, which gives the doubled
    // separator.
    EXPECT_EQ(dorvane::resultExportBaseName("2025_03_07_14_05_09"), "Result_2025_03_07_14_05_09");
    EXPECT_EQ(dorvane::resultExportPath("out/", "Result_1", ".dorv"), "out//Result_1.dorv");

    // A second export in the same second, before the first one wrote anything.
    EXPECT_EQ(dorvane::reserveResultExportName(directory, "Result_A"), "Result_A");
    // Each reservation is remembered for the folder, so asking for the same base again yields the
    // next free suffix, starting at _2, although no file has been written yet.
    EXPECT_EQ(dorvane::reserveResultExportName(directory, "Result_A"), "Result_A_2");
    EXPECT_EQ(dorvane::reserveResultExportName(directory, "Result_A"), "Result_A_3");

    // Files already in the folder (from an earlier session) are never replaced,
    // whichever of the two kinds exists.
    touch(pathIn(folder, "Result_B.xlsx"));
    // Result_B is taken by its .xlsx and Result_B_2 by its .dorv, so a name counts as taken when a
    // file of either suffix exists, and the first free one is Result_B_3.
    touch(pathIn(folder, "Result_B_2.dorv"));
    EXPECT_EQ(dorvane::reserveResultExportName(directory, "Result_B"), "Result_B_3");
    // The same folder named differently is the same folder.
    EXPECT_EQ(dorvane::reserveResultExportName(directory + "/./", "Result_A"), "Result_A_4");
}

// One case of AbsoluteExportFolder: name becomes the instance's name, directory is the input, and
// expected is the result, where a leading "@" is filled in by the test.
struct ExportFolderCase {
    const char* name;
    std::string directory;
    std::string expected;  // below the current folder, which "@" stands for
};

// Without a PrintTo, gtest would print a failing parameter as the raw bytes of the struct; this
// shows the input folder instead.
void PrintTo(const ExportFolderCase& c, std::ostream* out) { *out << '"' << c.directory << '"'; }

class AbsoluteExportFolder : public ::testing::TestWithParam<ExportFolderCase> {};

// Fixed against the folder current when the run ends, without "." or a
// trailing "/"; an absolute folder is kept as the user wrote it.
TEST_P(AbsoluteExportFolder, IsFixedAgainstTheCurrentFolder) {
    QTemporaryDir folder;
    // The caller's folder is kept so it can be restored before the expectation, whatever the
    // result.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    std::string expected = GetParam().expected;
    // rfind at position 0 is a starts-with test. The "@" is filled in from QDir::currentPath after
    // the move, not from folder.path(), so the expectation uses the same spelling of the current
    // folder that absoluteExportFolder sees; "@/results" becomes that folder followed by
    // "/results".
    if (expected.rfind('@', 0) == 0) expected = QDir::currentPath().toStdString() + expected.substr(1);
    const std::string fixed = dorvane::absoluteExportFolder(GetParam().directory);
    QDir::setCurrent(before);
    EXPECT_EQ(fixed, expected);
}

// The last argument names each instance after its case, so a failure reads as
// Cases/AbsoluteExportFolder.IsFixedAgainstTheCurrentFolder/DotDot; the absolute cases have no "@"
// and must come back verbatim, "." and trailing "/" included.
INSTANTIATE_TEST_SUITE_P(Cases, AbsoluteExportFolder,
                         ::testing::Values(ExportFolderCase{"Dot", ".", "@"},
                                           ExportFolderCase{"Relative", "results", "@/results"},
                                           ExportFolderCase{"TrailingSeparator", "results/", "@/results"},
                                           ExportFolderCase{"DotDot", "./a/../results", "@/results"},
                                           ExportFolderCase{"AbsoluteWithSeparator", "/data/out/", "/data/out/"},
                                           ExportFolderCase{"AbsoluteWithDot", "/data/./out", "/data/./out"}),
                         [](const ::testing::TestParamInfo<ExportFolderCase>& info) { return info.param.name; });

// The configuration's relative paths are rebased from the folder the job was
// given, whatever folder is current when it writes.
TEST(ResultExportJob, RebasesTheConfigurationFromItsOwnFolder) {
    QTemporaryDir folder;
    const QDir root(folder.path());
    // Three folders are involved: the configuration's folder (project), the export folder
    // (project/results) and the current folder (elsewhere), so rebasing from the wrong one gives a
    // different path.
    ASSERT_TRUE(root.mkpath("project/results") && root.mkpath("elsewhere"));
    toml::table analysis;
    analysis.insert("Spectrum_dir", "spectra");
    toml::table config;
    config.insert("Analysis", analysis);
    ResultExportJob job;
    job.directory = root.filePath("project/results").toStdString();
    // u8path reads the std::string as UTF-8, which is what toStdString produces, so a temporary
    // path with non-ASCII characters survives the conversion.
    job.configFolder = std::filesystem::u8path(root.filePath("project").toStdString());
    job.exportDorv = true;
    job.baseName = "Result_R";
    // The job has a configuration but no rows; Spectrum_dir "spectra" is relative to the project
    // folder.
    job.configTable = std::make_shared<const toml::table>(config);
    const QString before = QDir::currentPath();
    // Standing in elsewhere is what the test turns on: rebasing against the current folder would
    // not give the path checked below.
    ASSERT_TRUE(QDir::setCurrent(root.filePath("elsewhere")));
    const ResultExportOutcome outcome = dorvane::runResultExport(job);
    QDir::setCurrent(before);
    ASSERT_EQ(outcome.written.size(), 1u);
    const toml::table written = toml::parse_file(outcome.written.front());
    // spectra, relative to project, seen from project/results is ../spectra.
    EXPECT_EQ(written["Config"]["Analysis"]["Spectrum_dir"].value_or(std::string()), "../spectra");
}

TEST(ResultExportJob, WritesTheProjectAndNamesAWorkbookItCannotBuild) {
    QTemporaryDir folder;
    ResultExportJob job;
    // Neither a nor a/b exists yet, so the export has to create both levels before writing.
    job.directory = pathIn(folder, "a/b");
    job.exportDorv = true;
    job.exportXlsx = true;
    job.baseName = "Result_X";
    job.rows = {finishedRow("s_1")};
    const ResultExportOutcome outcome = dorvane::runResultExport(job);
    const std::string dorv = job.directory + "/Result_X.dorv";
    const std::string xlsx = job.directory + "/Result_X.xlsx";
    // Only the .dorv is written: the job has no configTable, so the workbook is reported in failed
    // with the path it would have had and the reason.
    ASSERT_EQ(outcome.written, std::vector<std::string>{dorv});
    EXPECT_FALSE(outcome.noFittedPoint);
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].path, xlsx);
    EXPECT_EQ(outcome.failed[0].reason, "No configuration to build the depth profiles from.");
    EXPECT_EQ(dorvane::readProjectResults(dorv, {"s_1"}).size(), 1u);
    // A failed workbook leaves no file behind, not even a partly written one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(xlsx)));
    // Nothing but the two targets' outcome is left in the folder (no temporary files).
    EXPECT_EQ(QDir(QString::fromStdString(job.directory)).entryList(QDir::Files), QStringList({"Result_X.dorv"}));
}

// Links planted under the export's names, one at an existing file and one
// at a file still to be made, are replaced; neither target is written.
TEST(ResultExportJob, ReplacesLinksAtItsNamesInsteadOfWritingThroughThem) {
    QTemporaryDir folder;
    const std::string victim = pathIn(folder, "victim.txt");
    {
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim\n");
    }
    ResultExportJob job;
    job.directory = pathIn(folder, "results");
    job.exportDorv = true;
    job.baseName = "Result_X";
    job.rows = {finishedRow("s_1")};
    // Two passes: the first link points at an existing file whose content must survive, the second
    // at a path that does not exist and must not be created through the link.
    for (const char* pointsTo : {"victim.txt", "made-through-the-link.dorv"}) {
        SCOPED_TRACE(pointsTo);
        // The folder is made before the first export so the link can be planted in it; the
        // previous pass's file is removed because QFile::link does not overwrite an existing file.
        QDir().mkpath(QString::fromStdString(job.directory));
        const QString dorv = QString::fromStdString(job.directory + "/Result_X.dorv");
        QFile::remove(dorv);
        ASSERT_TRUE(QFile::link(QString::fromStdString(pathIn(folder, pointsTo)), dorv));
        const ResultExportOutcome outcome = dorvane::runResultExport(job);
        // The reported path is the link's own name, which after the export is a regular file
        // holding the project.
        ASSERT_EQ(outcome.written, std::vector<std::string>{dorv.toStdString()});
        EXPECT_FALSE(QFileInfo(dorv).isSymLink());
        EXPECT_EQ(dorvane::readProjectResults(dorv.toStdString(), {"s_1"}).size(), 1u);
    }
    QFile kept(QString::fromStdString(victim));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("victim\n"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pathIn(folder, "made-through-the-link.dorv"))));
}

TEST(ResultExportJob, AFolderThatCannotBeCreatedFailsEveryFile) {
    QTemporaryDir folder;
    touch(pathIn(folder, "blocked"));  // a regular file where the folder should be
    ResultExportJob job;
    // blocked is a regular file, so no folder can be created below it.
    job.directory = pathIn(folder, "blocked/results");
    job.exportDorv = true;
    job.exportXlsx = true;
    job.baseName = "Result_Y";
    job.rows = {finishedRow("s_1")};
    const ResultExportOutcome outcome = dorvane::runResultExport(job);
    EXPECT_TRUE(outcome.written.empty());
    // Both targets fail with the same folder reason, listed in the order .dorv then .xlsx.
    ASSERT_EQ(outcome.failed.size(), 2u);
    for (const dorvane::ExportFileFailure& failure : outcome.failed) {
        EXPECT_EQ(failure.reason, "Could not create the folder " + job.directory + ".");
    }
    EXPECT_EQ(outcome.failed[0].path, job.directory + "/Result_Y.dorv");
    EXPECT_EQ(outcome.failed[1].path, job.directory + "/Result_Y.xlsx");
}

// No point of the sample list is fitted: the workbook has nothing to show,
// which is said, not counted as a failure, whatever the settings lack (here
// the configuration). The project file still holds the results the project
// has of points the list does not name.
TEST(ResultExportJob, MakesNoWorkbookWithoutAFittedPointOfTheList) {
    // The first pass has no rows at all; the second has one finished row of a sample the list does
    // not name.
    for (const bool unlistedResult : {false, true}) {
        QTemporaryDir folder;
        ResultExportJob job;
        job.directory = pathIn(folder, "results");
        job.exportDorv = true;
        job.exportXlsx = true;
        job.baseName = "Result_Z";
        if (unlistedResult) {
            job.rows = {finishedRow("of_another_list")};
            // With rowsWithoutListedFit at 1 the only row is not a fit of the list, and the
            // workbook is expected to be skipped just as in the rowless pass.
            job.rowsWithoutListedFit = 1;
        }
        const ResultExportOutcome outcome = dorvane::runResultExport(job);
        const std::string dorv = job.directory + "/Result_Z.dorv";
        EXPECT_EQ(outcome.written, std::vector<std::string>{dorv}) << unlistedResult;
        // failed stays empty although configTable is unset, which made the workbook fail in the
        // test above: the missing fitted point is what is reported.
        EXPECT_TRUE(outcome.failed.empty()) << unlistedResult;
        EXPECT_TRUE(outcome.noFittedPoint) << unlistedResult;
        EXPECT_TRUE(outcome.noFittedPointForWorkbook) << unlistedResult;
        EXPECT_EQ(QDir(QString::fromStdString(job.directory)).entryList(QDir::Files), QStringList({"Result_Z.dorv"}));
        // The unlisted row still reaches the project file: one result in the second pass, none in
        // the first.
        EXPECT_EQ(dorvane::readProjectResults(dorv, {"of_another_list"}).size(), unlistedResult ? 1u : 0u);
    }
}

TEST(ResultExportNotice, ListsWrittenFilesAndNamesFailures) {
    ResultExportOutcome both;
    both.written = {"r/a.dorv", "r/a.xlsx"};
    ResultExportOutcome partly;
    partly.written = {"r/a.dorv"};
    partly.failed = {{"r/a.xlsx", "No depth profiles are available."}};
    ResultExportOutcome none;
    none.failed = {{"r/a.dorv", "disk full"}};
    // Nothing fitted: the project file holds no fit result.
    ResultExportOutcome unfitted;
    // Setting both flags gives messageWithoutFit (or "The run is saved in") plus the closing "No
    // point was fitted, so there is no workbook." line; unfittedProject sets only noFittedPoint
    // and gets the first without that line.
    unfitted.written = {"r/a.dorv"};
    unfitted.noFittedPoint = true;
    unfitted.noFittedPointForWorkbook = true;
    ResultExportOutcome unfittedOnly;
    unfittedOnly.noFittedPoint = true;
    unfittedOnly.noFittedPointForWorkbook = true;
    ResultExportOutcome unfittedProject;
    unfittedProject.written = {"r/a.dorv"};
    unfittedProject.noFittedPoint = true;
    // The default wording gives the title "Analysis finished" and messages that start with it;
    // aborted changes "finished" to "aborted" in both the title and the message.
    dorvane::ResultExportWording aborted;
    aborted.aborted = true;
    dorvane::ResultExportWording live;
    live.title = "Live analysis finished";
    // live supplies its own title and messages, and they are used as given: its aborted flag does
    // not change them to "aborted".
    live.message = "Live analysis finished. Fit results are saved in:\n%1";
    live.messageWithoutFit = "Live analysis finished. The session is saved in:\n%1";
    live.aborted = true;
    // A failed run's notice: its verdict leads, whatever was written.
    dorvane::ResultExportWording failed;
    failed.title = "Analysis failed";
    // The summary leads the text, then a blank line, then the message; pointsFailed makes the box
    // a warning even when every file was written.
    failed.summary = "Analysis failed: every one of the 2 sample points ended in Error.\nSee why.";
    failed.message = "The run is saved in:\n%1";
    failed.pointsFailed = true;
    // A run that fitted some points and not others: the count leads, and the box warns.
    dorvane::ResultExportWording partlyFailed;
    partlyFailed.summary = "Analysis finished: 1 of 4 sample points ended in Error.\nSee why.";
    // No title is set, so the default "Analysis finished" is kept.
    partlyFailed.pointsFailed = true;
    struct Case {
        dorvane::ResultExportWording wording;
        const ResultExportOutcome* outcome;
        QString expectedTitle;
        QString expectedText;
        bool warning;
    };
    const Case cases[] = {
        {{}, &both, "Analysis finished", "Analysis finished. Fit results are saved in:\nr/a.dorv\nr/a.xlsx", false},
        {aborted, &both, "Analysis aborted", "Analysis aborted. Fit results are saved in:\nr/a.dorv\nr/a.xlsx", false},
        {live, &partly, "Live analysis finished",
         "Live analysis finished. Fit results are saved in:\nr/a.dorv\n\nNot written:\nr/a.xlsx: No depth profiles "
         "are available.",
         true},
        {{}, &none, "Analysis finished", "The fit results could not be saved.\n\nNot written:\nr/a.dorv: disk full",
         true},
        {live, &unfitted, "Live analysis finished",
         "Live analysis finished. The session is saved in:\nr/a.dorv\n\nNo point was fitted, so there is no workbook.",
         false},
        {aborted, &unfittedProject, "Analysis aborted", "Analysis aborted. The run is saved in:\nr/a.dorv", false},
        {{}, &unfittedProject, "Analysis finished", "Analysis finished. The run is saved in:\nr/a.dorv", false},
        {failed, &unfittedProject, "Analysis failed",
         "Analysis failed: every one of the 2 sample points ended in Error.\nSee why.\n\n"
         "The run is saved in:\nr/a.dorv",
         true},
        {partlyFailed, &both, "Analysis finished",
         "Analysis finished: 1 of 4 sample points ended in Error.\nSee why.\n\n"
         "Analysis finished. Fit results are saved in:\nr/a.dorv\nr/a.xlsx",
         true},
        {live, &unfittedOnly, "Live analysis finished", "No point was fitted, so there is no workbook.", false},
        {failed, &both, "Analysis failed",
         "Analysis failed: every one of the 2 sample points ended in Error.\nSee why.\n\n"
         "The run is saved in:\nr/a.dorv\nr/a.xlsx",
         true},
        {failed, &partly, "Analysis failed",
         "Analysis failed: every one of the 2 sample points ended in Error.\nSee why.\n\n"
         "The run is saved in:\nr/a.dorv\n\nNot written:\nr/a.xlsx: No depth profiles are available.",
         true},
        {failed, &none, "Analysis failed",
         "Analysis failed: every one of the 2 sample points ended in Error.\nSee why.\n\n"
         "The fit results could not be saved.\n\nNot written:\nr/a.dorv: disk full",
         true},
    };
    for (const Case& c : cases) {
        const dorvane::ResultExportNotice notice = dorvane::resultExportNotice(c.wording, *c.outcome);
        // Compared as std::string so a mismatch prints readable text.
        EXPECT_EQ(notice.title.toStdString(), c.expectedTitle.toStdString());
        EXPECT_EQ(notice.text.toStdString(), c.expectedText.toStdString());
        EXPECT_EQ(notice.warning, c.warning);
    }
}

}  // namespace
