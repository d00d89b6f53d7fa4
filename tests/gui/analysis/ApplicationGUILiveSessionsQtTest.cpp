// Live sessions of a project opened in the window, one after the other: a
// session lists and exports what its own folder gave, the results of the
// points it does not list stay the project's, and a session whose points the
// project could not fit says so at its end.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/MapViewChecks.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

using Rows = std::vector<std::pair<std::string, FitStatus>>;

// Sample and status of every row of a project file, in file order.
Rows resultRowsIn(const QString& path) {
    dorvane::ProjectResults file = dorvane::readProjectFile(path.toStdString());
    Rows rows;
    for (const dorvane::ResultRow& row : dorvane::projectResults(file)) rows.emplace_back(row.first, row.second.status);
    return rows;
}

// The result projects of the window's exports, oldest first.
QStringList exportedProjects(const QString& results) {
    QStringList paths;
    for (const QString& name : QDir(results).entryList({"Result_*.dorv"}, QDir::Files, QDir::Name)) {
        paths << results + "/" + name;
    }
    return paths;
}

// Live analysis as the user starts it: the Live action, then the folder.
void startLiveOn(ApplicationGUI& window, ModalDriver& driver, const QString& folder) {
    driver.chooseNextFile(folder);
    action(window, "actionLive_Analysis")->trigger();
    QVERIFY(driver.allAnswered());
    QVERIFY(RunsProbe::liveMode(window));
}

// Abort, as the user ends the session, and the end it tells: its box is
// shown and its export, when there is one, has ended.
void stopSession(ApplicationGUI& window, ModalDriver& driver) {
    action(window, "actionAbort_Analysis")->trigger();
    QVERIFY(!RunsProbe::liveMode(window));
    QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::boxTexts(driver).isEmpty() &&
                                 statusLine(window) != QStringLiteral("Exporting results..."),
                             kBoundMs);
}

QStringList names(const std::vector<std::string>& samples) {
    QStringList list;
    for (const std::string& sample : samples) list << QString::fromStdString(sample);
    return list;
}

}  // namespace

class ApplicationGUILiveSessionsQtTest : public QObject {
    Q_OBJECT

private slots:
    // Session A on folder liveA fits three points; session B on liveB is
    // stopped before its first scan, or finds and fits one point. B lists
    // and exports only what liveB gave; A's fits stay the project's, in the
    // window and in what Save writes, and no Run fits them from liveB.
    // Nothing selects one of them behind the user's back: switching the
    // interpolation modes of the map asks nothing.
    void aSessionListsAndExportsOnlyWhatItFoundAndFitted_data() {
        QTest::addColumn<bool>("secondFindsAPoint");
        QTest::newRow("the second session is stopped before its first scan") << false;
        QTest::newRow("the second session finds and fits a point") << true;
    }
    void aSessionListsAndExportsOnlyWhatItFoundAndFitted() {
        QFETCH(bool, secondFindsAPoint);
        ProjectOptions options;
        options.exportDorv = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        const QString results = projects.firstFolder() + "/results";
        const std::vector<std::string> pointsOfA(kDemoSamples.begin(), kDemoSamples.begin() + 3);

        const QString liveA = projects.scratch() + "/liveA";
        QVERIFY(QDir().mkpath(liveA));
        for (const std::string& point : pointsOfA) addLivePoint(liveA, point);
        startLiveOn(*window, driver, liveA);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, pointsOfA[0]) && finished(*window, pointsOfA[1]) &&
                                     finished(*window, pointsOfA[2]) && !RunsProbe::running(*window),
                                 kBoundMs);
        QCOMPARE(listedSamples(*window).size(), 3);
        // The user looks at a point: the list has the keyboard focus.
        auto* list = widget<QListWidget>(*window, "listWidget_samples");
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(list->currentRow(), 1);
        std::map<std::string, double> fitsOfA;
        for (const std::string& point : pointsOfA) fitsOfA[point] = RunsProbe::entry(*window, point)->chi2;
        stopSession(*window, driver);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(exportedProjects(results).size(), 1);
        Rows exportedByA;
        for (const QString& point : listedSamples(*window)) {
            exportedByA.emplace_back(point.toStdString(), FitStatus::Finished);
        }
        QCOMPARE(resultRowsIn(exportedProjects(results).front()), exportedByA);
        driver.clearSeen();

        const QString liveB = projects.scratch() + "/liveB";
        QVERIFY(QDir().mkpath(liveB));
        const std::string pointOfB = kDemoSamples[3];
        if (secondFindsAPoint) addLivePoint(liveB, pointOfB);
        startLiveOn(*window, driver, liveB);
        if (QTest::currentTestFailed()) return;
        // Its first scan is read aside and handed over by the event loop,
        // which has not run since the session started.
        QCOMPARE(listedSamples(*window), QStringList());
        if (secondFindsAPoint) {
            QTRY_VERIFY_WITH_TIMEOUT(finished(*window, pointOfB) && !RunsProbe::running(*window), kBoundMs);
        }
        stopSession(*window, driver);
        if (QTest::currentTestFailed()) return;

        const QStringList listedByB = secondFindsAPoint ? names({pointOfB}) : QStringList();
        QCOMPARE(listedSamples(*window), listedByB);
        const QStringList exported = exportedProjects(results);
        QCOMPARE(exported.size(), 2);
        const Rows exportedByB = secondFindsAPoint ? Rows{{pointOfB, FitStatus::Finished}} : Rows{};
        QCOMPARE(resultRowsIn(exported.back()), exportedByB);
        QCOMPARE(RunsProbe::boxTexts(driver),
                 QStringList{"Live analysis finished: Live analysis finished. " +
                             QString(secondFindsAPoint ? "Fit results are saved in:\n" : "The session is saved in:\n") +
                             exported.back()});
        QCOMPARE(statusLine(*window), QStringLiteral("Live analysis stopped."));
        driver.clearSeen();

        // The maps in every interpolation mode: nothing picks a point.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        widget<QComboBox>(*window, "comboBox")->setCurrentText("Cross Section (2D)");
        pickInSelector(widget<QComboBox>(*window, "comboBox_2"), "Chi2");
        const int current = list->currentRow();
        for (const QString& mode : kInterpolationModes) {
            chooseInterpolation(maps(*window).value(0), mode);
            if (QTest::currentTestFailed()) return;
            QVERIFY(QThreadPool::globalInstance()->waitForDone(kBoundMs));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(list->currentRow(), current);
        }
        QCOMPARE(RunsProbe::boxTexts(driver), QStringList());

        // A's fits are the project's still, and no Run fits them from liveB.
        for (const std::string& point : pointsOfA) {
            QCOMPARE(RunsProbe::status(*window, point), std::optional<FitStatus>(FitStatus::Finished));
            QCOMPARE(RunsProbe::entry(*window, point)->chi2, fitsOfA.at(point));
        }
        if (!secondFindsAPoint) {
            action(*window, "actionRun_Analysis")->trigger();
            QCOMPARE(RunsProbe::boxTexts(driver), QStringList{"Info: No samples to analyze."});
        }
        action(*window, "actionSave")->trigger();
        Rows saved = resultRowsIn(projects.first());
        // The listed point first, then the others by name.
        Rows expected;
        if (secondFindsAPoint) expected.emplace_back(pointOfB, FitStatus::Finished);
        for (const auto& [point, chi2] : fitsOfA) expected.emplace_back(point, FitStatus::Finished);
        QCOMPARE(saved, expected);
    }

    // A live session's end says what it did, as a run's end does, alike in
    // the status line, its box and the Message view: how many points of its
    // list were fitted, failed and not fitted; "stopped" while points were
    // left, "finished" once every point's fit had ended.
    void aSessionsEndSaysWhatItFittedFailedAndLeft_data() {
        QTest::addColumn<bool>("stopMidFit");
        QTest::newRow("stopped while its first point is fitted") << true;
        QTest::newRow("one point failed, the others were fitted") << false;
    }
    void aSessionsEndSaysWhatItFittedFailedAndLeft() {
        QFETCH(bool, stopMidFit);
        ProjectOptions options;
        options.exportDorv = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        const QString live = projects.scratch() + "/live";
        QVERIFY(QDir().mkpath(live));
        for (const std::string& point : kDemoSamples) addLivePoint(live, point);
        if (!stopMidFit) {
            QFile broken(live + "/" + QString::fromStdString(kDemoSamples[1]) + "_RBS.txt");
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("no counts in here\n");
        }
        std::optional<BatchHold> hold;
        if (stopMidFit) hold.emplace();
        startLiveOn(*window, driver, live);
        if (QTest::currentTestFailed()) return;
        QString verdict;
        if (stopMidFit) {
            QTRY_VERIFY_WITH_TIMEOUT(hold->entered() > 0, kBoundMs);
            QCOMPARE(listedSamples(*window).size(), 4);
            // Let go once the stop waits for the fit it cut off.
            QTimer::singleShot(0, window.get(), [&hold] { hold->release(); });
            verdict = "Live analysis stopped: 0 of 4 sample points fitted, 4 not fitted.";
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(finished(*window, kDemoSamples[0]) && finished(*window, kDemoSamples[2]) &&
                                         finished(*window, kDemoSamples[3]) &&
                                         RunsProbe::status(*window, kDemoSamples[1]) == FitStatus::Error &&
                                         !RunsProbe::running(*window),
                                     kBoundMs);
            verdict = "Live analysis finished: 3 of 4 sample points fitted, 1 failed.";
        }
        stopSession(*window, driver);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(statusLine(*window), verdict);
        const QStringList exported = exportedProjects(projects.firstFolder() + "/results");
        QCOMPARE(exported.size(), 1);
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        const ModalRecord box = boxes(driver).front();
        QCOMPARE(box.title, verdict.left(verdict.indexOf(':')));
        const QString reasons = stopMidFit ? QString() : "\nThe Message view shows the reason for each point that failed.";
        const QString saved = stopMidFit ? "The session is saved in:\n" : "Fit results are saved in:\n";
        QCOMPARE(box.text, verdict + reasons + "\n\n" + saved + exported.front());
        QCOMPARE(box.icon, stopMidFit ? QMessageBox::Information : QMessageBox::Warning);
        const QString logged = "[Live analysis] " + verdict.mid(QStringLiteral("Live analysis ").size());
        QTRY_VERIFY2_WITH_TIMEOUT(widget<QTextEdit>(*window, "textEdit_status")->toPlainText().contains(logged),
                                  qPrintable(logged), kBoundMs);
        QCOMPARE(statusDots(*window, "Finished"), stopMidFit ? 0 : 3);
    }

    // A live session of a project that cannot be fitted (every parameter
    // FIXED): its points wait, and its end says that they were never fitted
    // and why, in the words a Run of the project has, whether or not an
    // export tells where the session is saved.
    void aSessionWhosePointsWereNeverFittedSaysSo_data() {
        QTest::addColumn<bool>("exportDorv");
        QTest::newRow("with an export") << true;
        QTest::newRow("without an export") << false;
    }
    void aSessionWhosePointsWereNeverFittedSaysSo() {
        QFETCH(bool, exportDorv);
        ProjectOptions options;
        options.exportDorv = exportDorv;
        TwoProjects projects(options);
        {
            // The statuses as the project file writes them: 'FREE'.
            const QString text = fileText(projects.first());
            QVERIFY(text.contains("'FREE'"));
            QFile file(projects.first());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QString(text).replace("'FREE'", "'FIXED'").toUtf8());
        }
        auto window = windowWithProject(projects.first());
        ModalDriver driver;

        // What a Run of the project says.
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(boxes(driver).size(), std::size_t(1), kBoundMs);
        const ModalRecord refusal = boxes(driver).front();
        QCOMPARE(refusal.title, QStringLiteral("Validation"));
        QVERIFY2(refusal.text.contains("No free parameters to fit"), qPrintable(refusal.text));
        driver.clearSeen();

        const QString live = projects.scratch() + "/live";
        QVERIFY(QDir().mkpath(live));
        addLivePoint(live, kDemoSamples[0]);
        addLivePoint(live, kDemoSamples[1]);
        startLiveOn(*window, driver, live);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window),
                                  QStringLiteral("Live analysis: 2 samples wait until the project can be fitted."),
                                  kBoundMs);
        QCOMPARE(RunsProbe::boxTexts(driver), QStringList{"Validation: " + refusal.text});
        driver.clearSeen();

        stopSession(*window, driver);
        if (QTest::currentTestFailed()) return;
        const QString verdict = "Live analysis stopped: 0 of 2 sample points fitted, 2 not fitted.";
        const QString never = "2 sample points were never fitted: the project cannot be fitted.\n" + refusal.text;
        QString told = verdict + "\n" + never;
        if (exportDorv) {
            const QStringList exported = exportedProjects(projects.firstFolder() + "/results");
            QCOMPARE(exported.size(), 1);
            QCOMPARE(resultRowsIn(exported.front()), Rows{});
            told += "\n\nThe session is saved in:\n" + exported.front();
        }
        QCOMPARE(RunsProbe::boxTexts(driver), QStringList{"Live analysis stopped: " + told});
        QCOMPARE(boxes(driver).front().icon, QMessageBox::Warning);
        QCOMPARE(statusLine(*window), verdict);
        QCOMPARE(statusDots(*window, "In Queue"), 2);
    }

    // A session fits three points and one fails; then the files of a fitted
    // point are deleted from the folder, which takes it off the list. The
    // end counts the list as it then stands, once: the box, the status line
    // and the Message view say the same count, and no batch's end states
    // another one.
    void aSessionWhosePointLostItsFilesSaysOneCountOnce() {
        ProjectOptions options;
        options.exportDorv = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        const QString live = projects.scratch() + "/live";
        QVERIFY(QDir().mkpath(live));
        for (const std::string& point : kDemoSamples) addLivePoint(live, point);
        {
            QFile broken(live + "/" + QString::fromStdString(kDemoSamples[1]) + "_RBS.txt");
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("no counts in here\n");
        }
        startLiveOn(*window, driver, live);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, kDemoSamples[0]) && finished(*window, kDemoSamples[2]) &&
                                     finished(*window, kDemoSamples[3]) &&
                                     RunsProbe::status(*window, kDemoSamples[1]) == FitStatus::Error &&
                                     !RunsProbe::running(*window),
                                 kBoundMs);
        for (const char* method : {"RBS", "NRA"}) {
            QVERIFY(QFile::remove(live + "/" + QString::fromStdString(kDemoSamples[3]) + "_" + method + ".txt"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(listedSamples(*window).size(), 3, kBoundMs);
        stopSession(*window, driver);
        if (QTest::currentTestFailed()) return;

        const QString verdict = "Live analysis finished: 2 of 3 sample points fitted, 1 failed.";
        QCOMPARE(statusLine(*window), verdict);
        QCOMPARE(boxes(driver).size(), std::size_t(1));
        QVERIFY2(boxes(driver).front().text.startsWith(verdict + "\n"), qPrintable(boxes(driver).front().text));
        const QString logged = "[Live analysis] " + verdict.mid(QStringLiteral("Live analysis ").size());
        QTRY_VERIFY2_WITH_TIMEOUT(widget<QTextEdit>(*window, "textEdit_status")->toPlainText().contains(logged),
                                  qPrintable(logged), kBoundMs);
        QStringList counts;
        for (const QString& line : widget<QTextEdit>(*window, "textEdit_status")->toPlainText().split('\n')) {
            if (line.contains(QStringLiteral("sample point"))) counts << line;
        }
        QCOMPARE(counts, QStringList{logged});
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUILiveSessionsQtTest)
#include "ApplicationGUILiveSessionsQtTest.moc"
