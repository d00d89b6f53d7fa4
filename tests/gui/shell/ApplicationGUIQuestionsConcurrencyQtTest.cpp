// While the window asks a question, nothing changes under it: a live folder
// that gains points starts no batch and rebuilds no list, and a run that ends
// is not shown as ended, until the box is answered; opening a project keeps
// the current folder until it is opened and is not offered during live
// analysis; a question chain that is cancelled anywhere leaves everything as
// it was.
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

QStringList names(const std::vector<std::string>& samples) {
    QStringList list;
    for (const std::string& sample : samples) list << QString::fromStdString(sample);
    return list;
}

// The first project open, live analysis on a folder whose two points are
// fitted, the window waiting for more.
struct LiveSession {
    TwoProjects projects;
    std::unique_ptr<ApplicationGUI> window;
    QString folder;

    LiveSession() {
        folder = projects.scratch() + "/live";
        window = windowWithProject(projects.first());
        startLiveOnTwoPoints(*window, folder);
        if (QTest::currentTestFailed()) return;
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

// Cancels a file chooser.
void rejectFileDialog(QWidget* dialog) {
    QVERIFY(qobject_cast<QFileDialog*>(dialog) != nullptr);
    static_cast<QDialog*>(dialog)->reject();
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
        return {[](ApplicationGUI& window) { action(window, "actionSave_project_as")->trigger(); }, rejectFileDialog};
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

// ---- Question chains: each ends as one decision

// What the user is doing when the chain starts.
enum class Activity { None, LiveSession, Run };
// The step whose questions make the chain.
enum class Chain { ClearProject, Quit, FilesOpen, RecentProject, SaveProjectAs };
// Where the user cancels: the step's first question, the Save As chooser
// that saving an untitled project opens, or "Project Changed on Disk".
enum class CancelAt { FirstQuestion, SaveAsChooser, ChangedOnDisk };

struct ChainRow {
    const char* name;
    Chain chain;
    Activity activity;
    CancelAt cancelAt;
};

const std::vector<ChainRow>& chainRows() {
    static const std::vector<ChainRow> rows{
        {"Clear Project, No, live session", Chain::ClearProject, Activity::LiveSession, CancelAt::FirstQuestion},
        {"Clear Project, Save, changed on disk, Cancel, live session", Chain::ClearProject, Activity::LiveSession,
         CancelAt::ChangedOnDisk},
        {"Clear Project, Save, Save As cancelled, live session", Chain::ClearProject, Activity::LiveSession,
         CancelAt::SaveAsChooser},
        {"Clear Project, Save, changed on disk, Cancel, run", Chain::ClearProject, Activity::Run,
         CancelAt::ChangedOnDisk},
        {"quit, No, run", Chain::Quit, Activity::Run, CancelAt::FirstQuestion},
        {"quit, Save, changed on disk, Cancel, live session", Chain::Quit, Activity::LiveSession,
         CancelAt::ChangedOnDisk},
        {"quit, Save, changed on disk, Cancel, run", Chain::Quit, Activity::Run, CancelAt::ChangedOnDisk},
        {"quit, Save, Save As cancelled, run", Chain::Quit, Activity::Run, CancelAt::SaveAsChooser},
        {"Files > Open, Cancel", Chain::FilesOpen, Activity::None, CancelAt::FirstQuestion},
        {"Files > Open, Save, changed on disk, Cancel", Chain::FilesOpen, Activity::None, CancelAt::ChangedOnDisk},
        {"Files > Open, Save, Save As cancelled", Chain::FilesOpen, Activity::None, CancelAt::SaveAsChooser},
        {"Recent project, Save, changed on disk, Cancel", Chain::RecentProject, Activity::None,
         CancelAt::ChangedOnDisk},
        {"Save project as, cancelled, run", Chain::SaveProjectAs, Activity::Run, CancelAt::FirstQuestion},
        {"Save project as, own file changed on disk, Cancel, live session", Chain::SaveProjectAs,
         Activity::LiveSession, CancelAt::ChangedOnDisk},
    };
    return rows;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Another program writes into the project file.
void editElsewhere(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("# edited elsewhere\n") > 0);
}

// Deletes the first listed point with the Delete key: an edit not yet saved.
void deleteFirstSample(ApplicationGUI& window) {
    auto* list = widget<QListWidget>(window, "listWidget_samples");
    list->setFocus();
    list->setCurrentRow(0);
    ModalDriver driver;
    driver.pressNext(QMessageBox::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(driver.allAnswered());
}

// What a user sees of the window and its project; a cancelled chain leaves all of it.
struct WindowState {
    QString title;
    QStringList listed;
    QString status;
    bool liveMode = false;
    bool running = false;
    bool abortOffered = false;
    bool runOffered = false;

    static WindowState of(ApplicationGUI& window) {
        return {window.windowTitle(),
                listedSamples(window),
                statusLine(window),
                RunsProbe::liveMode(window),
                RunsProbe::running(window),
                action(window, "actionAbort_Analysis")->isEnabled(),
                action(window, "actionRun_Analysis")->isEnabled()};
    }
    bool operator==(const WindowState& other) const {
        return title == other.title && listed == other.listed && status == other.status &&
               liveMode == other.liveMode && running == other.running && abortOffered == other.abortOffered &&
               runOffered == other.runOffered;
    }
};

char* toString(const WindowState& state) {
    return QTest::toString(QStringLiteral("title \"%1\", listed [%2], status \"%3\", live %4, running %5, "
                                          "Abort %6, Run %7")
                               .arg(state.title, state.listed.join(", "), state.status)
                               .arg(state.liveMode)
                               .arg(state.running)
                               .arg(state.abortOffered)
                               .arg(state.runOffered));
}

// Queues the answers that walk the chain up to its Cancel.
void queueChainAnswers(ModalDriver& driver, const ChainRow& row, const TwoProjects& projects) {
    const bool dropsProject = row.chain == Chain::ClearProject || row.chain == Chain::Quit;
    if (row.chain == Chain::FilesOpen) driver.chooseNextFile(projects.second());
    if (row.chain == Chain::SaveProjectAs) {
        if (row.cancelAt == CancelAt::FirstQuestion) {
            driver.answerNext(rejectFileDialog);
            return;
        }
        // The project's own file, which someone else changed: the chooser
        // asks whether to replace it, then the window asks about the change.
        driver.chooseNextFile(projects.first());
        driver.pressNext(QMessageBox::Yes);
        driver.pressNext(QMessageBox::Cancel);
        return;
    }
    if (row.cancelAt == CancelAt::FirstQuestion) {
        driver.pressNext(dropsProject ? QMessageBox::No : QMessageBox::Cancel);
        return;
    }
    driver.pressNext(QMessageBox::Save);
    if (row.cancelAt == CancelAt::SaveAsChooser) {
        driver.answerNext(rejectFileDialog);
    } else {
        driver.pressNext(QMessageBox::Cancel);
    }
}

void takeChainStep(ApplicationGUI& window, Chain chain) {
    switch (chain) {
    case Chain::ClearProject:
        action(window, "actionClear_Project")->trigger();
        break;
    case Chain::Quit:
        window.close();
        break;
    case Chain::FilesOpen:
        action(window, "actionOpen_File")->trigger();
        break;
    case Chain::RecentProject: {
        QAction* entry = nullptr;
        for (QAction* item : action(window, "actionRecent_Project")->menu()->actions()) {
            if (item->text() == kSecondName) entry = item;
        }
        QVERIFY(entry != nullptr);
        entry->trigger();
        break;
    }
    case Chain::SaveProjectAs:
        action(window, "actionSave_project_as")->trigger();
        break;
    }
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
        // The live list is the folder's, less the point the user deleted while
        // its files stay as they were.
        if (step == "Delete key, Yes") {
            QCOMPARE(listedSamples(window), names({third, kDemoSamples[1]}));
            QVERIFY(!RunsProbe::status(window, kDemoSamples[0]).has_value());
            QVERIFY(finished(window, kDemoSamples[1]));
        } else {
            QCOMPARE(listedSamples(window), names({kDemoSamples[0], third, kDemoSamples[1]}));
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
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), 100);
    }

    void aCancelledChainLeavesEverythingAsItWas_data() {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < chainRows().size(); ++row) {
            QTest::newRow(chainRows()[row].name) << static_cast<int>(row);
        }
    }

    // Clear Project, quit, Open, Recent projects and Save As take effect only
    // once the last question of their chain is answered: a Cancel anywhere
    // in it leaves the window, the project file, the run and the live session
    // as they were, and the run and the session go on afterwards.
    void aCancelledChainLeavesEverythingAsItWas() {
        QFETCH(int, row);
        const ChainRow& step = chainRows()[static_cast<std::size_t>(row)];
        ProjectOptions options;
        // A run that refits finished points leaves results the file does not hold.
        options.fitted = step.activity == Activity::Run;
        TwoProjects projects(options);
        // Saving a project without a file goes through Save As.
        const bool untitled = step.cancelAt == CancelAt::SaveAsChooser;
        QTemporaryDir untitledFolder;
        std::unique_ptr<ApplicationGUI> window;
        if (untitled) {
            window = RunsProbe::demoWindow(untitledFolder.path());
            window->show();
        } else {
            window = windowWithProject(projects.first(), {projects.second()});
        }
        std::unique_ptr<BatchHold> hold;
        const QString liveFolder = projects.scratch() + "/live";
        switch (step.activity) {
        case Activity::None:
            deleteFirstSample(*window);
            break;
        case Activity::LiveSession:
            startLiveOnTwoPoints(*window, liveFolder);
            if (QTest::currentTestFailed()) return;
            break;
        case Activity::Run:
            if (untitled) deleteFirstSample(*window);
            hold = std::make_unique<BatchHold>();
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(hold->entered() > 0, kBoundMs);
            // The status tick has said what it says while the fit is held.
            QTRY_VERIFY_WITH_TIMEOUT(statusLine(*window).contains("Current and average analysis speed"), kBoundMs);
            break;
        }
        if (step.cancelAt == CancelAt::ChangedOnDisk) editElsewhere(projects.first());
        const QByteArray onDisk = fileBytes(projects.first());
        const WindowState before = WindowState::of(*window);

        ModalDriver driver;
        queueChainAnswers(driver, step, projects);
        takeChainStep(*window, step.chain);
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        if (step.cancelAt == CancelAt::ChangedOnDisk) {
            QCOMPARE(driver.seen().back().title, QStringLiteral("Project Changed on Disk"));
        }

        QVERIFY(window->isVisible());
        QCOMPARE(WindowState::of(*window), before);
        QCOMPARE(fileBytes(projects.first()), onDisk);

        switch (step.activity) {
        case Activity::None:
            break;
        case Activity::LiveSession: {
            // Points written afterwards are listed and fitted.
            const std::string third = kDemoSamples[2];
            addLivePoint(liveFolder, third);
            QTRY_VERIFY_WITH_TIMEOUT(finished(*window, third) && !RunsProbe::running(*window), kBoundMs);
            QVERIFY(listedSamples(*window).contains(QString::fromStdString(third)));
            QVERIFY(RunsProbe::liveMode(*window));
            break;
        }
        case Activity::Run:
            hold->release();
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
            for (const QString& sample : listedSamples(*window)) {
                QVERIFY2(finished(*window, sample.toStdString()), qPrintable(sample));
            }
            break;
        }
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
