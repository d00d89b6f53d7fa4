// While the window asks a question, nothing changes under it: a live folder
// that gains points starts no batch and rebuilds no list, and a run that ends
// is not shown as ended, until the box is answered; opening a project keeps the current folder until it is opened
// and is not offered during live analysis.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <toml++/toml.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

// Only turns a hang into a failure: the live folder is polled every 500 ms.
constexpr int kBoundMs = 120000;

// Writes a point's spectra into the live folder as the instrument does.
void addLivePoint(const QString& folder, const std::string& sample) {
    for (const char* method : {"RBS", "NRA"}) {
        const QString from = RunsProbe::demoPath() + "/spectra/" + QString::fromStdString(sample) + "_" + method + ".txt";
        QVERIFY(QFile::copy(from, folder + "/" + QString::fromStdString(sample) + "_" + method + ".txt"));
    }
}

bool finished(const ApplicationGUI& window, const std::string& sample) {
    return RunsProbe::status(window, sample) == std::optional<FitStatus>(FitStatus::Finished);
}

QStringList names(const std::vector<std::string>& samples) {
    QStringList list;
    for (const std::string& sample : samples) list << QString::fromStdString(sample);
    return list;
}

// Starts live analysis as the user does: the Live action, then the folder.
void startLive(ApplicationGUI& window, const QString& folder) {
    ModalDriver driver;
    driver.chooseNextFile(folder);
    action(window, "actionLive_Analysis")->trigger();
    QVERIFY(driver.allAnswered());
    QVERIFY(RunsProbe::liveMode(window));
}

// The first project open, live analysis on a folder whose two points are
// fitted, the window waiting for more.
struct LiveSession {
    TwoProjects projects;
    std::unique_ptr<ApplicationGUI> window;
    QString folder;

    LiveSession() {
        folder = projects.scratch() + "/live";
        QDir().mkpath(folder);
        addLivePoint(folder, kDemoSamples[0]);
        addLivePoint(folder, kDemoSamples[1]);
        window = windowWithProject(projects.first());
        startLive(*window, folder);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, kDemoSamples[0]) && finished(*window, kDemoSamples[1]) &&
                                     !RunsProbe::running(*window),
                                 kBoundMs);
        QCOMPARE(listedSamples(*window), names({kDemoSamples[0], kDemoSamples[1]}));
    }
};

// A user's step that opens a box, and the answer that closes it.
struct QuestionStep {
    std::function<void(ApplicationGUI&)> ask;
    std::function<void(QWidget*)> answer;
};

void press(QWidget* widget, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    QVERIFY(box != nullptr);
    QVERIFY(box->button(button) != nullptr);
    box->button(button)->click();
}

QuestionStep questionStep(const QString& name) {
    if (name == "Delete key, Yes") {
        return {[](ApplicationGUI& window) {
                    auto* list = widget<QListWidget>(window, "listWidget_samples");
                    list->setFocus();
                    list->setCurrentRow(0);
                    QTest::keyClick(list, Qt::Key_Delete);
                },
                [](QWidget* box) { press(box, QMessageBox::Yes); }};
    }
    if (name == "quit, No") {
        return {[](ApplicationGUI& window) { window.close(); }, [](QWidget* box) { press(box, QMessageBox::No); }};
    }
    if (name == "Save project as, cancelled") {
        return {[](ApplicationGUI& window) { action(window, "actionSave_project_as")->trigger(); },
                [](QWidget* dialog) {
                    QVERIFY(qobject_cast<QFileDialog*>(dialog) != nullptr);
                    static_cast<QDialog*>(dialog)->reject();
                }};
    }
    const auto close = [](QWidget* dialog) {
        QVERIFY(qobject_cast<QDialog*>(dialog) != nullptr);
        static_cast<QDialog*>(dialog)->reject();
    };
    // The settings dialog does not block the window's own code, but it shows
    // the sample list and may write it back.
    if (name == "Dorvane Settings, closed") {
        return {[](ApplicationGUI& window) { action(window, "actionDorvane_Settings")->trigger(); }, close};
    }
    // "Viewer Settings, cancelled"
    return {[](ApplicationGUI& window) { action(window, "actionViewer_Settings")->trigger(); }, close};
}

// Sets a value of the second project's configuration in its file: `table`
// names the table below Config, `key` the value in it.
void setInSecondProject(const TwoProjects& projects, const std::vector<std::string>& table, const std::string& key,
                        toml::node&& value) {
    toml::table document = toml::parse_file(projects.second().toStdString());
    toml::node_view<toml::node> at = document["Config"];
    for (const std::string& name : table) at = at[name];
    QVERIFY(at.as_table() != nullptr);
    at.as_table()->insert_or_assign(key, std::move(value));
    std::ofstream file(projects.second().toStdString(), std::ios::trunc);
    file << document;
    QVERIFY(file.good());
}

}  // namespace

class ApplicationGUIQuestionsConcurrencyQtTest : public QObject {
    Q_OBJECT

    // Opening a project makes its folder current; each test starts outside
    // the folders an earlier one removed.
    QTemporaryDir m_start;

private slots:
    void init() { QVERIFY(QDir::setCurrent(m_start.path())); }

    void aLiveFolderWaitsForTheAnswer_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"Delete key, Yes", "quit, No", "Save project as, cancelled", "Viewer Settings, cancelled",
                                 "Dorvane Settings, closed"}) {
            QTest::newRow(step) << QString::fromLatin1(step);
        }
    }

    // A third point arrives while the box is open: the folder is read, but the
    // list and the results stay as the box found them, and no batch starts.
    // Once the box is answered, the point is listed and fitted.
    void aLiveFolderWaitsForTheAnswer() {
        QFETCH(QString, step);
        LiveSession live;
        ApplicationGUI& window = *live.window;
        const QuestionStep question = questionStep(step);
        const std::string third = kDemoSamples[2];

        QStringList listedUnderTheBox;
        bool ranUnderTheBox = true;
        ModalDriver driver;
        driver.answerNext([&](QWidget* box) {
            addLivePoint(live.folder, third);
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldLiveScanSamples(window).size() == 3, kBoundMs);
            listedUnderTheBox = listedSamples(window);
            ranUnderTheBox = RunsProbe::running(window) || RunsProbe::status(window, third).has_value();
            question.answer(box);
        });
        question.ask(window);
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QCOMPARE(listedUnderTheBox, names({kDemoSamples[0], kDemoSamples[1]}));
        QVERIFY(!ranUnderTheBox);

        QVERIFY(window.isVisible());
        QVERIFY(RunsProbe::liveMode(window));
        QTRY_VERIFY_WITH_TIMEOUT(finished(window, third) && !RunsProbe::running(window), kBoundMs);
        // The live list is the folder's: a deleted point whose files are there is listed again.
        QCOMPARE(listedSamples(window), names({kDemoSamples[0], third, kDemoSamples[1]}));
        if (step == "Delete key, Yes") {
            QVERIFY(!RunsProbe::status(window, kDemoSamples[0]).has_value());
            QVERIFY(finished(window, kDemoSamples[1]));
        }
        action(window, "actionAbort_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::liveMode(window), kBoundMs);
    }

    void aRunThatEndsUnderABoxLeavesTheWindowWhole_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"quit, No", "Save project as, cancelled", "Viewer Settings, cancelled"}) {
            QTest::newRow(step) << QString::fromLatin1(step);
        }
    }

    // The run is held in mid-fit while the box opens, then let go: its
    // thread ends while the box is still open, and its end waits for the
    // answer. Once the box is answered the window shows the run as ended,
    // with every point fitted.
    void aRunThatEndsUnderABoxLeavesTheWindowWhole() {
        QFETCH(QString, step);
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        const QuestionStep question = questionStep(step);
        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);
        QVERIFY(RunsProbe::running(*window));

        QString statusBeforeTheEnd;
        QString statusUnderTheBox;
        bool runningUnderTheBox = false;
        ModalDriver driver;
        driver.answerNext([&](QWidget* box) {
            statusBeforeTheEnd = statusLine(*window);
            hold.release();
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kRunEnd), kBoundMs);
            statusUnderTheBox = statusLine(*window);
            runningUnderTheBox = RunsProbe::running(*window);
            question.answer(box);
        });
        question.ask(*window);
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QCOMPARE(statusUnderTheBox, statusBeforeTheEnd);
        QVERIFY(runningUnderTheBox);

        QVERIFY(window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
        QVERIFY(action(*window, "actionOpen_File")->isEnabled());
        QVERIFY(!action(*window, "actionAbort_Analysis")->isEnabled());
        for (const std::string& sample : kDemoSamples) QVERIFY2(finished(*window, sample), sample.c_str());
        // The views of the current point show its fit.
        auto* results = widget<QTableWidget>(*window, "tableWidget_2");
        QStringList shown;
        for (int row = 0; row < results->rowCount(); ++row) {
            if (results->item(row, 0) && results->item(row, 1)) {
                shown << results->item(row, 0)->text() + "=" + results->item(row, 1)->text();
            }
        }
        QVERIFY2(shown.contains("Fit Status=Finished"), qPrintable(shown.join(", ")));
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), 100);
    }

    // Recent projects opens a project as Files > Open does, so it is offered
    // when Open is; an entry reached anyway opens nothing under a live session.
    void recentProjectsAreOfferedWhenOpenIs() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first(), {projects.second()});
        QAction* open = action(*window, "actionOpen_File");
        QAction* recent = action(*window, "actionRecent_Project");
        QVERIFY(open->isEnabled());
        QVERIFY(recent->isEnabled());

        action(*window, "actionRun_Analysis")->trigger();
        QVERIFY(RunsProbe::running(*window));
        QVERIFY(!open->isEnabled());
        QVERIFY(!recent->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(*window), kBoundMs);
        QVERIFY(open->isEnabled());
        QVERIFY(recent->isEnabled());

        const QString folder = projects.scratch() + "/live";
        QDir().mkpath(folder);
        addLivePoint(folder, kDemoSamples[0]);
        startLive(*window, folder);
        QVERIFY(!open->isEnabled());
        QVERIFY(!recent->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, kDemoSamples[0]) && !RunsProbe::running(*window), kBoundMs);
        QVERIFY(!recent->isEnabled());

        // A menu entry reached anyway: the session's results are unsaved, and
        // the user would throw them away for the other project.
        QAction* entry = nullptr;
        for (QAction* item : recent->menu()->actions()) {
            if (item->text() == kSecondName) entry = item;
        }
        QVERIFY(entry != nullptr);
        {
            ModalDriver driver;
            driver.pressNext(QMessageBox::Discard);
            entry->trigger();
            QVERIFY(driver.seen().empty());
        }
        QCOMPARE(window->windowTitle().section(' ', 0, 0), kFirstName);
        QVERIFY(RunsProbe::liveMode(*window));
        QCOMPARE(QDir::currentPath(), projects.firstFolder());

        action(*window, "actionAbort_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::liveMode(*window), kBoundMs);
        QVERIFY(open->isEnabled());
        QVERIFY(recent->isEnabled());
    }

    void theCurrentFolderChangesOnlyWithTheProject_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a finding, then opened") << "missing reference file" << "Validation" << true;
        QTest::newRow("a refused sample name") << "control character in a name" << "Open Config" << false;
    }

    // The box that reports on the project being opened runs the event loop;
    // whatever runs in it still finds the open project's folder current.
    void theCurrentFolderChangesOnlyWithTheProject() {
        QFETCH(QString, fault);
        QFETCH(QString, boxTitle);
        QFETCH(bool, opens);
        TwoProjects projects;
        if (fault == "missing reference file") {
            setInSecondProject(projects, {"IBA", "Methods", "RBS"}, "Reference_file",
                               toml::value<std::string>("no_such_reference.txt"));
        } else {
            setInSecondProject(projects, {"Analysis"}, "Sample_list", toml::array{kDemoSamples[0], "Bell\a"});
        }
        auto window = windowWithProject(projects.first());
        QCOMPARE(QDir::currentPath(), projects.firstFolder());

        QString folderUnderTheBox;
        QString titleOfTheBox;
        ModalDriver driver;
        driver.chooseNextFile(projects.second());
        driver.answerNext([&](QWidget* box) {
            folderUnderTheBox = QDir::currentPath();
            titleOfTheBox = box->windowTitle();
            press(box, QMessageBox::Ok);
        });
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(titleOfTheBox, boxTitle);
        QCOMPARE(folderUnderTheBox, projects.firstFolder());
        QCOMPARE(QDir::currentPath(), opens ? projects.secondFolder() : projects.firstFolder());
        QCOMPARE(window->windowTitle().section(' ', 0, 0), opens ? kSecondName : kFirstName);
    }

    // A project named on the command line, with a finding and without its
    // spectra: every box that speaks once it is open finds it titled and listed.
    void aProjectFromTheCommandLineIsTitledBeforeItsViewsSpeak() {
        TwoProjects projects;
        setInSecondProject(projects, {"IBA", "Methods", "RBS"}, "Reference_file",
                           toml::value<std::string>("no_such_reference.txt"));
        QVERIFY(QDir(projects.secondFolder() + "/spectra").removeRecursively());
        auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), dorvane::ApplicationSettings{}, nullptr);
        window->show();

        struct Seen {
            QString box;
            QString title;
            QStringList listed;
        };
        std::vector<Seen> seen;
        const auto record = [&](QWidget* box) {
            seen.push_back({box->windowTitle(), window->windowTitle(), listedSamples(*window)});
            press(box, QMessageBox::Ok);
        };
        ModalDriver driver;
        driver.answerNext(record);
        driver.answerNext(record);
        window->openProjectLater(projects.second());
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(seen[0].box, QStringLiteral("Validation"));
        QCOMPARE(seen[0].title, QStringLiteral("Untitled -- Dorvane"));
        QVERIFY(seen[0].listed.isEmpty());
        QCOMPARE(seen[1].box, QStringLiteral("Spectrum Viewer"));
        QCOMPARE(seen[1].title, kSecondName + " -- Dorvane");
        QCOMPARE(seen[1].listed, names({kDemoSamples[0], kDemoSamples[1]}));
        QCOMPARE(window->windowTitle(), kSecondName + " -- Dorvane");
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIQuestionsConcurrencyQtTest)
#include "ApplicationGUIQuestionsConcurrencyQtTest.moc"
