// Each kind of modal widget (a message box, a file dialog, an input dialog,
// a plot's own dialog, the settings dialog and its question about an unsaved
// edit, a context menu) meets each kind
// of arrival (a live point, a run's progress flush, a run's end, an export's
// report): under the widget nothing of the window changes and nothing else
// pops up; once it is answered, everything that arrived is applied, once.
//
// Not a test of the hand-overs between threads: the heat maps and the export
// run as Qt concurrent tasks, whose hand-over through Qt's pool the thread
// sanitizer cannot see, so this program stays out of the "concurrency" label.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "core/SimulatorEvalCounter.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/settings/SettingsDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <qwt_plot.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using dorvane::ResultUpdate;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;
using HeatmapProbe = dorvane::ApplicationGUIHeatmapProbe;
using ViewsProbe = dorvane::ApplicationGUIViewsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;
const QString kCrossSection = QStringLiteral("Cross Section (2D)");

enum class Modal { MessageBox, FileDialog, InputDialog, PlotDialog, SettingsDialog, SettingsQuestion, ContextMenu };
enum class Arrival { LivePoint, RunFlush, RunEnd, Export };

const char* modalName(Modal modal) {
    switch (modal) {
    case Modal::MessageBox:
        return "message box";
    case Modal::FileDialog:
        return "file dialog";
    case Modal::InputDialog:
        return "input dialog";
    case Modal::PlotDialog:
        return "Set Axes Limits of a heat map";
    case Modal::SettingsDialog:
        return "settings dialog";
    case Modal::SettingsQuestion:
        return "settings dialog's question about an unsaved edit";
    case Modal::ContextMenu:
        return "context menu";
    }
    return "";
}

const char* arrivalName(Arrival arrival) {
    switch (arrival) {
    case Arrival::LivePoint:
        return "live point";
    case Arrival::RunFlush:
        return "run flush";
    case Arrival::RunEnd:
        return "run end";
    case Arrival::Export:
        return "export";
    }
    return "";
}

QStringList tableCells(QTableWidget* table) {
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        }
    }
    return cells;
}

// What the window shows and holds, as far as a question must leave it.
struct WindowView {
    QString title;
    QStringList listed;
    QString current;
    QString status;
    int progress = 0;
    bool runOffered = false;
    bool abortOffered = false;
    QStringList results;
    int heatmapRedraws = 0;
    QList<QPointer<PlotWidget>> heatmaps;

    static WindowView of(ApplicationGUI& window) {
        WindowView view;
        view.title = window.windowTitle();
        view.listed = listedSamples(window);
        auto* list = widget<QListWidget>(window, "listWidget_samples");
        view.current = list->currentItem() ? list->currentItem()->text() : QString();
        view.status = statusLine(window);
        view.progress = widget<QProgressBar>(window, "progressBar")->value();
        view.runOffered = action(window, "actionRun_Analysis")->isEnabled();
        view.abortOffered = action(window, "actionAbort_Analysis")->isEnabled();
        view.results = tableCells(widget<QTableWidget>(window, "tableWidget_2"));
        view.heatmapRedraws = HeatmapProbe::generation(window);
        view.heatmaps = HeatmapProbe::plots(window);
        return view;
    }
    bool operator==(const WindowView& other) const {
        return title == other.title && listed == other.listed && current == other.current && status == other.status &&
               progress == other.progress && runOffered == other.runOffered && abortOffered == other.abortOffered &&
               results == other.results && heatmapRedraws == other.heatmapRedraws && heatmaps == other.heatmaps;
    }
};

char* toString(const WindowView& view) {
    return QTest::toString(QStringLiteral("title \"%1\", listed [%2], current %3, status \"%4\", progress %5, "
                                          "Run %6, Abort %7, results [%8], heat-map redraws %9, maps %10")
                               .arg(view.title, view.listed.join(", "), view.current, view.status)
                               .arg(view.progress)
                               .arg(view.runOffered)
                               .arg(view.abortOffered)
                               .arg(view.results.join(", "))
                               .arg(view.heatmapRedraws)
                               .arg(view.heatmaps.size()));
}

// The answer that closes the widget and changes nothing.
void dismiss(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

// Closes, and notes, every box, dialog or menu that opens while the one
// under test is open: the old behaviour opened such boxes under it, and a
// nested box nobody answers would hang the test instead of failing it.
class IntruderWatch : public QObject {
public:
    explicit IntruderWatch(QWidget* expected) : m_expected(expected) {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(10);
    }
    const QStringList& intruders() const { return m_intruders; }

private:
    void look() {
        for (QWidget* open : {QApplication::activeModalWidget(), QApplication::activePopupWidget()}) {
            if (!open || open == m_expected || !open->isVisible() || qobject_cast<QProgressDialog*>(open)) continue;
            m_intruders << QString::fromLatin1(open->metaObject()->className()) + ": " + open->windowTitle();
            dismiss(open);
        }
    }

    QPointer<QWidget> m_expected;
    QTimer m_timer;
    QStringList m_intruders;
};

// A window over the demo map in Cross Section (2D), and what makes the arrival come.
class Scene {
public:
    explicit Scene(Arrival arrival) : m_arrival(arrival), m_projects(optionsFor(arrival)) {
        window = windowWithProject(m_projects.first());
        widget<QComboBox>(*window, "comboBox")->setCurrentText(kCrossSection);
        switch (arrival) {
        case Arrival::LivePoint:
            m_liveFolder = m_projects.scratch() + "/live";
            startLiveOnTwoPoints(*window, m_liveFolder);
            break;
        case Arrival::RunFlush:
        case Arrival::RunEnd:
            m_hold = std::make_unique<BatchHold>();
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(m_hold->entered() > 0, kBoundMs);
            break;
        case Arrival::Export: {
            // The export waits in the pool until the arrival lets it go.
            QThreadPool* pool = QThreadPool::globalInstance();
            m_poolBlockers = pool->maxThreadCount();
            for (int task = 0; task < m_poolBlockers; ++task) pool->start([this] { m_poolRelease.acquire(); });
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Exporting results..."), kBoundMs);
            break;
        }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!HeatmapProbe::plots(*window).isEmpty(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldArrivals(*window).empty(), kBoundMs);
    }
    ~Scene() {
        if (m_hold) m_hold->release();
        releasePool();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Makes the arrival come; returns once the window has received it.
    void arrive() {
        switch (m_arrival) {
        case Arrival::LivePoint:
            addLivePoint(m_liveFolder, kDemoSamples[2]);
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldLiveScanSamples(*window).size() == 3, kBoundMs);
            break;
        case Arrival::RunFlush: {
            ResultUpdate update;
            update.sample = currentSample();
            update.chi2 = 0.125;
            update.evaluations = 7;
            update.status = FitStatus::Running;
            RunsProbe::postProgress(*window, update);
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::pendingUpdates(*window) > 0, kBoundMs);
            RunsProbe::fireFlushTimer(*window);
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kResultFlush), kBoundMs);
            break;
        }
        case Arrival::RunEnd:
            m_hold->release();
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kRunEnd), kBoundMs);
            break;
        case Arrival::Export:
            releasePool();
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kResultExport), kBoundMs);
            QVERIFY(!exportedProjects().isEmpty());
            break;
        }
    }

    // Checks that what arrived under the widget is applied now that it is
    // answered; the driver has met every box that came since.
    void checkApplied(const ModalDriver& driver) {
        switch (m_arrival) {
        case Arrival::LivePoint: {
            const std::string third = kDemoSamples[2];
            QTRY_VERIFY_WITH_TIMEOUT(finished(*window, third) && !RunsProbe::running(*window), kBoundMs);
            QVERIFY(listedSamples(*window).contains(QString::fromStdString(third)));
            QVERIFY(RunsProbe::liveMode(*window));
            break;
        }
        case Arrival::RunFlush:
            QTRY_COMPARE_WITH_TIMEOUT(shownResult(*window, "Fit Status"), QStringLiteral("Running"), kBoundMs);
            QCOMPARE(shownResult(*window, QStringLiteral("χ²")), QStringLiteral("0.125"));
            QCOMPARE(shownResult(*window, "Evaluations"), QStringLiteral("7"));
            // The run itself goes on to its end.
            m_hold->release();
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
            break;
        case Arrival::RunEnd:
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
            for (const std::string& sample : kDemoSamples) QVERIFY2(finished(*window, sample), sample.c_str());
            QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
            QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
            QVERIFY(!action(*window, "actionAbort_Analysis")->isEnabled());
            break;
        case Arrival::Export: {
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldArrivals(*window).empty(), kBoundMs);
            const QStringList written = exportedProjects();
            QCOMPARE(written.size(), 1);
            int notices = 0;
            for (const ModalRecord& record : driver.seen()) {
                if (record.title == QLatin1String("Analysis finished") &&
                    record.text == "Analysis finished. Fit results are saved in:\n" + written.front()) {
                    ++notices;
                }
            }
            QCOMPARE(notices, 1);
            break;
        }
        }
        QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldArrivals(*window).empty(), kBoundMs);
    }

    std::unique_ptr<ApplicationGUI> window;

private:
    static ProjectOptions optionsFor(Arrival arrival) {
        ProjectOptions options;
        // A run over fitted points has maps to show from its start.
        options.fitted = arrival != Arrival::LivePoint;
        options.exportDorv = arrival == Arrival::Export;
        return options;
    }

    std::string currentSample() {
        auto* list = widget<QListWidget>(*window, "listWidget_samples");
        return list->currentItem() ? list->currentItem()->text().toStdString() : std::string();
    }

    QStringList exportedProjects() const {
        const QDir results(m_projects.firstFolder() + "/results");
        QStringList paths;
        for (const QString& name : results.entryList({"Result_*.dorv"}, QDir::Files)) paths << results.filePath(name);
        return paths;
    }

    void releasePool() {
        m_poolRelease.release(m_poolBlockers);
        m_poolBlockers = 0;
    }

    Arrival m_arrival;
    TwoProjects m_projects;
    QString m_liveFolder;
    QSemaphore m_poolRelease;
    int m_poolBlockers = 0;
    // Declared after the window: let go before the window joins the analysis thread.
    std::unique_ptr<BatchHold> m_hold;
};

// Opens the widget as the user does; `underIt` runs once it is open and
// answers it.
void openModal(ApplicationGUI& window, Modal modal, ModalDriver& driver, const ModalDriver::Answer& underIt) {
    switch (modal) {
    case Modal::MessageBox:
        driver.answerNext(underIt);
        window.close();
        break;
    case Modal::FileDialog:
        driver.answerNext(underIt);
        action(window, "actionSave_project_as")->trigger();
        break;
    case Modal::InputDialog:
        driver.answerNext(underIt);
        action(window, "actionWindow_Scaling")->trigger();
        break;
    case Modal::PlotDialog: {
        const QList<QPointer<PlotWidget>> maps = HeatmapProbe::plots(window);
        QVERIFY(!maps.isEmpty() && maps.front());
        driver.chooseNextMenuItem(QStringLiteral("Set Axes Limits..."));
        driver.answerNext(underIt);
        emit maps.front()->plot()->canvas()->customContextMenuRequested(QPoint(20, 20));
        break;
    }
    case Modal::SettingsDialog:
        driver.answerNext(underIt);
        // Shown without blocking: the driver meets it in the event loop.
        action(window, "actionDorvane_Settings")->trigger();
        break;
    case Modal::SettingsQuestion: {
        // A value typed into the settings, then Escape: the question comes
        // from the event loop, where the driver meets it.
        QPointer<QDialog> settings;
        driver.answerNext([&settings](QWidget* open) {
            settings = qobject_cast<QDialog*>(open);
            auto* field = open->findChild<QAbstractSpinBox*>(QStringLiteral("densitySpin"));
            QVERIFY(field && field->isVisible());
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QStringLiteral("2"));
            QTimer::singleShot(0, field, [field] { QTest::keyClick(field, Qt::Key_Escape); });
        });
        // Answered with Cancel: the dialog stays open with the edit.
        driver.answerNext(underIt);
        action(window, "actionDorvane_Settings")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QVERIFY(settings && settings->isVisible());
        // Close asks again; Discard drops the edit and closes the dialog.
        driver.pressNext(QMessageBox::Discard);
        settings->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Close)->click();
        QVERIFY(!settings->isVisible());
        break;
    }
    case Modal::ContextMenu:
        driver.answerNext(underIt);
        emit ViewsProbe::spectrumPlot(window)->plot()->canvas()->customContextMenuRequested(QPoint(20, 20));
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
}

}  // namespace

class ApplicationGUIArrivalsUnderModalsQtTest : public QObject {
    Q_OBJECT

    // Opening a project makes its folder current; each test starts outside
    // the folders an earlier one removed.
    QTemporaryDir m_start;

private slots:
    void init() { QVERIFY(QDir::setCurrent(m_start.path())); }

    void whatArrivesUnderAModalWidgetWaitsForTheAnswer_data() {
        QTest::addColumn<int>("modal");
        QTest::addColumn<int>("arrival");
        for (Modal modal : {Modal::MessageBox, Modal::FileDialog, Modal::InputDialog, Modal::PlotDialog,
                            Modal::SettingsDialog, Modal::SettingsQuestion, Modal::ContextMenu}) {
            for (Arrival arrival : {Arrival::LivePoint, Arrival::RunFlush, Arrival::RunEnd, Arrival::Export}) {
                QTest::addRow("%s, %s", modalName(modal), arrivalName(arrival))
                    << static_cast<int>(modal) << static_cast<int>(arrival);
            }
        }
    }

    void whatArrivesUnderAModalWidgetWaitsForTheAnswer() {
        QFETCH(int, modal);
        QFETCH(int, arrival);
        Scene scene(static_cast<Arrival>(arrival));
        ApplicationGUI& window = *scene.window;

        std::optional<WindowView> before;
        std::optional<WindowView> after;
        QStringList intruders;
        bool plotAliveUnderIt = true;
        ModalDriver driver;
        openModal(window, static_cast<Modal>(modal), driver, [&](QWidget* open) {
            IntruderWatch watch(open);
            const QPointer<PlotWidget> firstMap = HeatmapProbe::plots(window).value(0);
            before = WindowView::of(window);
            scene.arrive();
            after = WindowView::of(window);
            plotAliveUnderIt = !firstMap.isNull();
            intruders = watch.intruders();
            dismiss(open);
        });

        QVERIFY(before && after);
        QVERIFY2(intruders.isEmpty(), qPrintable(intruders.join("; ")));
        QCOMPARE(*after, *before);
        QVERIFY(plotAliveUnderIt);
        QVERIFY(window.isVisible());
        scene.checkApplied(driver);
    }

    void aDialogThatDroppedItsModalityHoldsNothingOnceClosed_data() {
        QTest::addColumn<int>("arrival");
        QTest::addColumn<bool>("shownAgain");
        for (Arrival arrival : {Arrival::LivePoint, Arrival::RunEnd}) {
            QTest::addRow("%s, dialog hidden", arrivalName(arrival)) << static_cast<int>(arrival) << false;
            QTest::addRow("%s, dialog shown again without modality", arrivalName(arrival))
                << static_cast<int>(arrival) << true;
        }
    }

    // A dialog shown with setModal(true) and show() that drops its modality
    // while open holds what arrives for as long as it stays open. Once it is
    // hidden, or shown again without modality, what it held is applied,
    // although the dialog is still there and Qt still names it the active
    // modal widget.
    void aDialogThatDroppedItsModalityHoldsNothingOnceClosed() {
        QFETCH(int, arrival);
        QFETCH(bool, shownAgain);
        Scene scene(static_cast<Arrival>(arrival));
        ApplicationGUI& window = *scene.window;
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        dialog.setModal(false);

        const WindowView before = WindowView::of(window);
        scene.arrive();
        QCOMPARE(WindowView::of(window), before);

        dialog.reject();
        if (shownAgain) dialog.show();
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::heldArrivals(window).empty(), kBoundMs);
        ModalDriver driver;
        scene.checkApplied(driver);
        QCOMPARE(dialog.isVisible(), shownAgain);
        QVERIFY(driver.seen().empty());
    }

    // The seconds' ticks of a run that ends under a box are held with its
    // end, and the newest comes after it, when the run is over: the Elapsed
    // field shows the run's whole length all the same, not the time when the
    // box opened. The run is measured from its start to the end of its
    // analysis thread: the time the box stays open after that counts neither
    // in the Elapsed field nor in the log's length and speed of the run.
    void aRunEndedUnderABoxShowsItsWholeLength() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        auto* elapsedField = widget<QLabel>(*window, "label_time");
        auto* log = widget<QTextEdit>(*window, "textEdit_status");
        // Console text that an earlier window left unshown lands in this view first.
        QCoreApplication::sendPostedEvents();
        const int logBeforeRun = log->toPlainText().size();
        BatchHold hold;

        ModalDriver driver;
        QString shownUnderTheBox;
        // Started before the run's own clock: up to the moment its end is
        // seen waiting, the run lasts no longer.
        QElapsedTimer beforeRunStarted;
        qint64 longestRunMs = 0;
        // Started after the run's own clock: the run lasts at least as long.
        QElapsedTimer sinceRunStarted;
        driver.answerNext([&](QWidget* box) {
            QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);
            // A timer may fire a little early, so the first tick alone does
            // not prove a whole second has passed.
            QTRY_VERIFY_WITH_TIMEOUT(sinceRunStarted.elapsed() >= 1500, kBoundMs);
            hold.release();
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kRunEnd), kBoundMs);
            longestRunMs = beforeRunStarted.elapsed();
            // The run's seconds go on being counted until its end is applied.
            const auto tickHeldLast = [&] {
                const std::vector<std::string> held = RunsProbe::heldArrivals(*window);
                return !held.empty() && held.back() == RunsProbe::kStatusTick;
            };
            QTRY_VERIFY_WITH_TIMEOUT(tickHeldLast(), kBoundMs);
            shownUnderTheBox = elapsedField->text();
            // The box stays open for whole seconds after the run has ended.
            QTRY_VERIFY_WITH_TIMEOUT(beforeRunStarted.elapsed() >= longestRunMs + 2500, kBoundMs);
            dismiss(box);
        });
        beforeRunStarted.start();
        action(*window, "actionRun_Analysis")->trigger();
        sinceRunStarted.start();
        // "Exit or Stay", answered No while the run ends.
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QCOMPARE(shownUnderTheBox, QStringLiteral("00:00:00"));

        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), QStringLiteral("Analysis finished."), kBoundMs);
        const QStringList parts = elapsedField->text().trimmed().split(QLatin1Char(':'));
        QCOMPARE(parts.size(), 3);
        const int seconds = parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
        const QString bounds = QStringLiteral("%1 shown, the run lasted at most %2 ms")
                                   .arg(elapsedField->text())
                                   .arg(longestRunMs);
        QVERIFY2(seconds >= 1 && seconds <= longestRunMs / 1000, qPrintable(bounds));

        // The log gives the same length, and the evaluations' speed over it.
        const QRegularExpression runLine(
            QStringLiteral(R"(\[run_analysis\] finished\. Elapsed=(\S+) s, avg speed=(\S+) spectra/s\n)"));
        QRegularExpressionMatch line;
        QTRY_VERIFY_WITH_TIMEOUT((line = runLine.match(log->toPlainText(), logBeforeRun)).hasMatch(), kBoundMs);
        const double loggedSeconds = line.captured(1).toDouble();
        const double loggedSpeed = line.captured(2).toDouble();
        QVERIFY2(loggedSeconds >= 1.0 && loggedSeconds <= longestRunMs / 1000.0,
                 qPrintable(line.captured(0) + ", " + bounds));
        const double evaluations = static_cast<double>(dorvane::getSimulatorEvalCount());
        QVERIFY(evaluations > 0.0);
        // The log writes six significant digits.
        QVERIFY2(qAbs(loggedSpeed * loggedSeconds - evaluations) <= 1e-4 * evaluations,
                 qPrintable(QStringLiteral("%1, %2 evaluations").arg(line.captured(0)).arg(evaluations)));
    }

    // The user edits the settings while a run goes on. Save is refused as
    // long as the run really fits, and the edit stays in the open dialog.
    // Once the run has ended under the dialog, its end waits there; Save
    // takes it, ends the run and saves the edit. The run's end comes first,
    // as it would have without the dialog: the export writes the project the
    // run fitted, and its notice, which also tells that every fit failed,
    // comes after the dialog has closed. Each box comes once.
    void aRunEndedUnderTheSettingsDialogIsTakenBySave_data() {
        QTest::addColumn<bool>("fitsFail");
        QTest::newRow("the fits end") << false;
        QTest::newRow("every fit fails") << true;
    }

    void aRunEndedUnderTheSettingsDialogIsTakenBySave() {
        QFETCH(bool, fitsFail);
        ProjectOptions options;
        options.exportDorv = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        BatchHold hold(fitsFail ? BatchHold::Released::Fails : BatchHold::Released::Simulates);
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);

        action(*window, "actionDorvane_Settings")->trigger();
        auto* dialog = window->findChild<dorvane::SettingsDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* restartMode = dialog->findChild<QComboBox*>(QStringLiteral("Analysis.Restart_mode"));
        QVERIFY(restartMode);
        QCOMPARE(restartMode->currentText(), QStringLiteral("New"));
        pickInSelector(restartMode, QStringLiteral("Resume"));
        QPushButton* save =
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Save);
        const auto projectRestartMode = [&window] {
            return QString::fromStdString(std::get<std::string>(RunsProbe::config(*window).analysis.get("Restart_mode")));
        };

        {
            ModalDriver driver;
            save->click();
            QCOMPARE(RunsProbe::boxTexts(driver),
                     QStringList{"Settings: Cannot save settings while analysis is running. Please abort the "
                                 "analysis first."});
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(restartMode->currentText(), QStringLiteral("Resume"));
        QCOMPARE(projectRestartMode(), QStringLiteral("New"));

        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::holdsArrival(*window, RunsProbe::kRunEnd), kBoundMs);
        // Under the dialog the window still shows the run going.
        QVERIFY2(statusLine(*window).startsWith(QStringLiteral("Analysis is running")), qPrintable(statusLine(*window)));

        // Each box as it came: whether the dialog was open, the project's
        // restart mode, the box's title and text.
        QStringList shown;
        const auto note = [&](QWidget* box) {
            const auto* message = qobject_cast<QMessageBox*>(box);
            shown << QStringLiteral("%1, %2: %3: %4")
                         .arg(dialog->isVisible() ? "open" : "closed", projectRestartMode(), box->windowTitle(),
                              message ? message->text() : QString());
            dismiss(box);
        };
        ModalDriver driver;
        // A failed run too is told in one box, its export's notice.
        driver.answerNext(note);
        save->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(projectRestartMode(), QStringLiteral("Resume"));
        QVERIFY(window->windowTitle().contains(QChar(0x25C9)));
        QVERIFY(!RunsProbe::running(*window));

        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered() && RunsProbe::heldArrivals(*window).empty(), kBoundMs);
        const QString failure = QStringLiteral("Analysis failed: every one of the 4 sample points ended in Error.");
        const QString ended = fitsFail ? failure : QStringLiteral("Analysis finished.");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(*window), ended, kBoundMs);
        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString exported = results.filePath(written.front());
        const QStringList expected =
            fitsFail ? QStringList{"closed, Resume: Analysis failed: " + failure +
                                   "\nThe Message view shows the reason for each point.\n\nThe run is saved in:\n" +
                                   exported}
                     : QStringList{"closed, Resume: Analysis finished: Analysis finished. Fit results are saved in:\n" +
                                   exported};
        QCOMPARE(shown, expected);
        QCOMPARE(driver.seen().size(), std::size_t(1));
        // The export is the run's: it holds the settings the run fitted with.
        dorvane::InputConfig exportedProject;
        exportedProject.loadConfig(exported.toStdString());
        QCOMPARE(std::get<std::string>(exportedProject.analysis.get("Restart_mode")), std::string("New"));

        const FitStatus endStatus = fitsFail ? FitStatus::Error : FitStatus::Finished;
        for (const std::string& sample : kDemoSamples) {
            QVERIFY2(RunsProbe::status(*window, sample) == std::optional<FitStatus>(endStatus), sample.c_str());
        }
        QCOMPARE(shownResult(*window, "Fit Status"), fitsFail ? QStringLiteral("Error") : QStringLiteral("Finished"));
        // The share of the map that is fitted.
        QCOMPARE(widget<QProgressBar>(*window, "progressBar")->value(), fitsFail ? 0 : 100);
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
        QVERIFY(!action(*window, "actionAbort_Analysis")->isEnabled());
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIArrivalsUnderModalsQtTest)
#include "ApplicationGUIArrivalsUnderModalsQtTest.moc"
