/*
 * Qt Test cases for the main window and the start-up helpers it is launched through: building a
 * window from settings, closing it, saving preferences and logs, console capture, guarded calls,
 * scale factor text and environment, and choosing the base folder. Each test first removes the
 * preferences file and both log files, so it starts like a first start. Windows come from
 * makeWindow, already shown and owned by the test. A ModalDriver answers every box the window
 * opens; answers are queued before the step that opens the box. Preferences reach the file only
 * when the close box is confirmed, so tests that check stored values end with closeAnswering(...,
 * Yes) and then load a fresh ApplicationSettings.
 */
#include "core/Logger.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/GuardedCall.h"
#include "gui/shell/ProgramStartup.h"
#include "tests/gui/GuiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;

namespace {

// Returns an empty string when the file cannot be opened, so a check on a log that was never
// written fails on its content rather than throwing.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The same path ApplicationSettings writes to; tests remove it, check it exists, or block it with
// a directory.
QString preferencesFile() {
    return QString::fromStdString(ApplicationSettings::filePath());
}

// The current directory is the base folder and there is no parent; showing the window makes the
// isVisible checks meaningful. The unique_ptr owns the window, so it is destroyed when the test
// returns unless reset earlier.
std::unique_ptr<ApplicationGUI> makeWindow(const ApplicationSettings& settings = ApplicationSettings()) {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), settings, nullptr);
    window->show();
    return window;
}

// Closes the window answering the "Exit or Stay" box with `button`.
void closeAnswering(ModalDriver& driver, QWidget& window, QMessageBox::StandardButton button) {
    // The answer is queued first because close() opens the modal box, and the box must be answered
    // before close() returns.
    driver.pressNext(button);
    window.close();
}

// Throws with the object name when no child matches, so a renamed widget stops the test with that
// name instead of dereferencing a null pointer.
template <typename T>
T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        throw std::runtime_error(std::string("missing widget ") + name);
    }
    return found;
}

}  // namespace

// Qt Test runs each private slot as a test; init runs before every one of them.
class ApplicationGUIQtTest : public QObject {
    Q_OBJECT

private slots:
    // Without this, a preferences file or log left by an earlier test would change what a new
    // window shows and what the file checks find.
    void init() {
        QFile::remove(preferencesFile());
        QFile::remove("dorvane.log");
        QFile::remove("dorvane_log.txt");
    }

    void constructionAppliesThePreferences() {
        ApplicationSettings settings;
        settings.checkBox_edp = true;
        settings.checkBox_spectrum = false;
        settings.liveHeatmap = false;
        settings.darkMode = false;
        auto window = makeWindow(settings);
        QCOMPARE(window->windowTitle(), QString("Untitled -- Dorvane"));  // the title of a new project
        QCOMPARE(QApplication::font().family(), QString("Arial"));
        QCOMPARE(QApplication::font().pointSize(), 10);
        QVERIFY(child<QCheckBox>(*window, "checkBox_edp")->isChecked());
        QVERIFY(!child<QCheckBox>(*window, "checkBox_spectrum")->isChecked());
        // frame_8 follows checkBox_spectrum: with the box unchecked, the panel is hidden.
        QVERIFY(!child<QWidget>(*window, "frame_8")->isVisible());
        // checkBox_3 shows the liveHeatmap setting; the close test further down stores its state
        // back into liveHeatmap.
        QVERIFY(!child<QCheckBox>(*window, "checkBox_3")->isChecked());
        QVERIFY(!child<QAction>(*window, "actionDark_Mode")->isChecked());
        QVERIFY(!child<QAction>(*window, "actionZELM_Settings")->isVisible());
        QVERIFY(!child<QToolButton>(*window, "pushButton_stop")->isEnabled());
        QVERIFY(!child<QAction>(*window, "actionAbort_Analysis")->isEnabled());
        QCOMPARE(child<QToolButton>(*window, "button_open")->defaultAction(), child<QAction>(*window, "actionOpen_File"));
    }

    // With default settings the EDP box is off and both panel frames are hidden, while the live
    // heatmap box starts checked.
    void firstStartHidesBothControlPanels() {
        auto window = makeWindow();
        QVERIFY(!child<QCheckBox>(*window, "checkBox_edp")->isChecked());
        QVERIFY(!child<QWidget>(*window, "frame_7")->isVisible());
        QVERIFY(!child<QWidget>(*window, "frame_8")->isVisible());
        QVERIFY(child<QCheckBox>(*window, "checkBox_3")->isChecked());
    }

    void decliningTheCloseBoxKeepsTheWindow() {
        ModalDriver driver;
        auto window = makeWindow();
        closeAnswering(driver, *window, QMessageBox::No);
        QVERIFY(window->isVisible());
        // Only the close question is shown, and answering No writes no preferences file, since
        // init removed any earlier one.
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Exit or Stay"));
        QCOMPARE(driver.seen()[0].text, QString("Are you sure you want to quit?"));
        QVERIFY(!QFile::exists(preferencesFile()));
    }

    void confirmingTheCloseBoxStoresPreferencesAndTheLog() {
        ModalDriver driver;
        auto window = makeWindow();
        // Each widget changed here is read back from the stored file after the close is confirmed.
        child<QCheckBox>(*window, "checkBox_edp")->setChecked(true);
        child<QCheckBox>(*window, "checkBox_3")->setChecked(false);
        child<QAction>(*window, "actionShow_Count_Grid")->setChecked(false);
        child<QAction>(*window, "actionDark_Mode")->setChecked(false);
        dorvane::Logger::log("message kept for the log file");
        closeAnswering(driver, *window, QMessageBox::Yes);
        QVERIFY(!window->isVisible());

        ApplicationSettings stored;
        QVERIFY(stored.load());
        QVERIFY(stored.checkBox_edp);
        QVERIFY(!stored.liveHeatmap);
        QVERIFY(!stored.showCountGrid);
        QVERIFY(!stored.darkMode);
        // Export_log is true in a new project.
        QVERIFY(readFile("dorvane.log").contains("message kept for the log file"));
    }

    void aFailedPreferencesSaveIsReportedAndTheWindowStillCloses() {
        // A directory at the file's own path makes writing the preferences fail.
        QDir().mkpath(preferencesFile() + "/occupied");
        ModalDriver driver;
        auto window = makeWindow();
        closeAnswering(driver, *window, QMessageBox::Yes);
        QVERIFY(!window->isVisible());
        // Box 0 is the close question and box 1 is the report; the window closes anyway.
        QCOMPARE(int(driver.seen().size()), 2);
        QCOMPARE(driver.seen()[1].title, QString("Preferences not saved"));
        QVERIFY(driver.seen()[1].text.startsWith("Could not save the preferences to " + preferencesFile() + ": "));
        // Removed here because init's QFile::remove cannot delete a directory, and it would make
        // later saves fail.
        QDir(preferencesFile()).removeRecursively();
    }

    void scaleFactorDialogStoresTheValue() {
        ModalDriver driver;
        auto window = makeWindow();
        // The text is queued before the trigger that opens the input dialog; an Info box follows
        // it.
        driver.fillNextInput("1.5");
        child<QAction>(*window, "actionWindow_Scaling")->trigger();
        QCOMPARE(driver.seen().at(0).title, QString("Scale Factor (needs restart)"));
        QCOMPARE(driver.seen().at(0).text, QString("Enter scale factor (e.g. 1.0, 1.25, 1.5):"));
        QCOMPARE(driver.seen().at(1).title, QString("Info"));
        QCOMPARE(driver.seen().at(1).text, QString("Changes will take effect after restart."));
        // The factor is only written to disk when the close is confirmed, so the test closes
        // before loading.
        closeAnswering(driver, *window, QMessageBox::Yes);
        ApplicationSettings stored;
        QVERIFY(stored.load());
        QCOMPARE(stored.scalingFactor, 1.5);
    }

    // From Fit Status the button stays there. From any other mode it switches to Fit Status, and a
    // second click goes back to the mode it came from.
    void fitStatusButtonReturnsToThePreviousMode() {
        auto window = makeWindow();
        auto* mode = child<QComboBox>(*window, "comboBox");
        auto* button = child<QToolButton>(*window, "pushButton_fitStatus");
        QCOMPARE(mode->currentText(), QString("Fit Status"));
        button->click();
        QCOMPARE(mode->currentText(), QString("Fit Status"));
        mode->setCurrentText("Cross Section (2D)");
        button->click();
        QCOMPARE(mode->currentText(), QString("Fit Status"));
        button->click();
        QCOMPARE(mode->currentText(), QString("Cross Section (2D)"));
    }

    // The offscreen screen (800 x 600) is smaller than the window's first
    // size, as a laptop's or a virtual display's may be: the window opens
    // whole on it, and the user can make it as small as the screen, with the
    // control panels of the plots shown or not.
    void theWindowOpensWithinTheScreen_data() {
        // Both rows run the same check, once with the panels hidden and once with them shown.
        QTest::addColumn<bool>("panelsShown");
        QTest::newRow("first start") << false;
        QTest::newRow("both control panels shown") << true;
    }

    void theWindowOpensWithinTheScreen() {
        QFETCH(bool, panelsShown);
        ApplicationSettings settings;
        settings.checkBox_edp = panelsShown;
        settings.checkBox_spectrum = panelsShown;
        auto window = makeWindow(settings);
        // Lets pending show and layout events settle before any geometry is read.
        QCoreApplication::processEvents();
        QCOMPARE(child<QWidget>(*window, "frame_7")->isVisible(), panelsShown);
        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QString("the window takes %1,%2 %3 x %4 of a screen of %5 x %6")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(available.width())
                                                           .arg(available.height())));
        // The window cannot shrink below the larger of its minimum size and its size hint. Adding
        // the frame margins gives the smallest on-screen frame; for the offscreen 800 x 600
        // screen, both sums must stay within the available area.
        const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint());
        const QSize frameMargins = frame.size() - window->size();
        QVERIFY2(available.width() >= smallest.width() + frameMargins.width() &&
                     available.height() >= smallest.height() + frameMargins.height(),
                 qPrintable(QString("the window keeps at least %1 x %2").arg(smallest.width()).arg(smallest.height())));
    }

    void consoleOutputReachesTheLogViewUntilTheWindowIsGone() {
        std::streambuf* original = std::cout.rdbuf();
        auto window = makeWindow();
        auto* log = child<QTextEdit>(*window, "textEdit_status");
        // The cursor is moved to the start to show that captured output is appended after the
        // existing text, not inserted at the cursor.
        log->setPlainText("earlier text\n");
        QTextCursor start = log->textCursor();
        start.movePosition(QTextCursor::Start);
        log->setTextCursor(start);
        std::cout << "solver says hello" << std::endl;
        std::cerr << "and reports a problem\n";
        // Output from another thread is captured as well; processEvents after join lets it reach
        // the view.
        std::thread worker([] { std::cout << "worker line\n"; });
        worker.join();
        QCoreApplication::processEvents();
        QCOMPARE(log->toPlainText(), QString("earlier text\nsolver says hello\nand reports a problem\nworker line\n"));
        // Destroying the window must put back the stream buffer it replaced.
        window.reset();
        QCOMPARE(std::cout.rdbuf(), original);
    }

    void menuEntriesWithoutAViewWriteToTheLogOrThePreferences() {
        ModalDriver driver;
        auto window = makeWindow();
        auto* log = child<QTextEdit>(*window, "textEdit_status");
        // This menu entry opens no view; it only logs a line.
        child<QAction>(*window, "actionML_Settings")->trigger();
        QCoreApplication::processEvents();
        QVERIFY(log->toPlainText().endsWith("ML Settings clicked\n"));
        child<QAction>(*window, "actionShow_Depth_Grid")->setChecked(false);
        child<QAction>(*window, "actionShow_Concentration_Grid")->setChecked(true);
        child<QCheckBox>(*window, "checkBox_3")->setChecked(false);
        closeAnswering(driver, *window, QMessageBox::Yes);
        ApplicationSettings stored;
        QVERIFY(stored.load());
        QVERIFY(!stored.showDepthGrid);
        QVERIFY(stored.showConcentrationGrid);
        QVERIFY(!stored.liveHeatmap);
    }

    // runGuarded returns false when the callable throws. It logs "[name] exception: message" and
    // shows an Error box, and returns true when the callable finishes.
    void guardedCallsReportInsteadOfThrowing() {
        ModalDriver driver;
        QTextEdit log;
        const bool completed = dorvane::runGuarded(nullptr, &log, "openProject",
                                                   [] { throw std::runtime_error("disk on fire"); });
        QVERIFY(!completed);
        QCOMPARE(log.toPlainText(), QString("[openProject] exception: disk on fire\n"));
        QCOMPARE(driver.seen().at(0).title, QString("Error"));
        QCOMPARE(driver.seen().at(0).text, QString("openProject failed: disk on fire"));
        QVERIFY(dorvane::runGuarded(nullptr, &log, "nothing", [] {}));
    }

    // When the window factory throws, runProgram returns 1, writes the message to dorvane_log.txt
    // and shows a box.
    void startUpFailureIsLoggedAndGivesAFailingStatus() {
        ModalDriver driver;
        const int status = dorvane::runProgram(
            *qApp, ApplicationSettings(),
            [](const QString&, const ApplicationSettings&) -> std::unique_ptr<QWidget> {
                throw std::runtime_error("no display for the window");
            });
        QCOMPARE(status, 1);
        QCOMPARE(readFile("dorvane_log.txt"), QString("Start-up failed: no display for the window\n"));
        QCOMPARE(driver.seen().at(0).title, QString("Start-up failed"));
        QVERIFY(driver.seen().at(0).text.contains("no display for the window"));
    }

    // Qt's warnings go to the console at every start; a normal start has none.
    void aNormalStartWarnsAboutNothing() {
        // Static because the handler must be a capture-less lambda to convert to a
        // QtMessageHandler pointer; it is cleared since a static outlives a single run.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                // Debug and info messages are ignored; warnings and more severe messages are
                // collected.
                if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
            });
        const int status = dorvane::runProgram(
            *qApp, ApplicationSettings(), [](const QString& baseDir, const ApplicationSettings& loaded) {
                auto window = std::make_unique<ApplicationGUI>(baseDir, loaded, nullptr);
                // Parented to the window, so it is deleted with it. A 0 ms timeout fires once the
                // event loop runs and ends it with status 0.
                auto* exitTimer = new QTimer(window.get());
                QObject::connect(exitTimer, &QTimer::timeout, [] { QCoreApplication::exit(0); });
                exitTimer->start(0);
                return window;
            });
        // The previous handler is restored before the checks, so later messages go where they did
        // before.
        qInstallMessageHandler(previous);
        QCOMPARE(status, 0);
        QCOMPARE(warnings, QStringList());
    }

    void startUpShowsTheWindowAndReturnsTheLoopStatus() {
        // A QPointer turns null when the widget is deleted, which lets the check at the end show
        // that runProgram destroyed the window before returning.
        QPointer<QWidget> window;
        bool shownWhenTheLoopRan = false;
        const int status = dorvane::runProgram(
            *qApp, ApplicationSettings(), [&](const QString&, const ApplicationSettings&) {
                auto made = std::make_unique<QWidget>();
                window = made.get();
                // exit() does nothing until the event loop runs (the splash
                // may process events before), so ask on every pass.
                auto* exitTimer = new QTimer(made.get());
                QObject::connect(exitTimer, &QTimer::timeout, [&] {
                    shownWhenTheLoopRan = window && window->isVisible();
                    QCoreApplication::exit(7);
                });
                exitTimer->start(0);
                return made;
            });
        QCOMPARE(status, 7);
        QVERIFY(shownWhenTheLoopRan);
        QVERIFY(window.isNull());
        // runProgram publishes the application's directory as DORVANE_BASE_DIR.
        QCOMPARE(QString::fromUtf8(qgetenv("DORVANE_BASE_DIR")), QCoreApplication::applicationDirPath());
    }

    void scaleFactorText_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        // Whole numbers have no trailing ".0" and at most six significant digits are kept:
        // 1.2345678 becomes 1.23457.
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("quarter") << 1.25 << "1.25";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("six digits") << 1.2345678 << "1.23457";
    }
    void scaleFactorText() {
        QFETCH(double, factor);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(dorvane::scaleFactorText(factor)), text);
    }

    void scaleFactorReachesTheEnvironmentOnlyWhenPositive() {
        // A value set beforehand shows that a factor of 0 leaves the environment untouched. It is
        // unset at the end so later tests do not inherit it.
        qputenv("QT_SCALE_FACTOR", "3");
        ApplicationSettings settings;
        settings.scalingFactor = 0.0;
        dorvane::publishScaleFactor(settings);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("3"));
        settings.scalingFactor = 1.5;
        dorvane::publishScaleFactor(settings);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.5"));
        qunsetenv("QT_SCALE_FACTOR");
    }

    void baseFolderIsTheParentOnlyWhenThatHoldsTheIcons() {
        // The temporary tree is removed when the test returns.
        QTemporaryDir root;
        QDir(root.path()).mkpath("build/bin");
        const QString program = root.path() + "/build/bin";
        // A parent without icons gives the program's own folder. Once build/icons exists, the
        // parent is returned. When the program folder has its own icons, it wins again.
        QCOMPARE(dorvane::findBaseFolder(program), program);
        QDir(root.path()).mkpath("build/icons");
        QCOMPARE(dorvane::findBaseFolder(program), QDir(root.path() + "/build").absolutePath());
        QDir(root.path()).mkpath("build/bin/icons");
        QCOMPARE(dorvane::findBaseFolder(program), program);
    }
};

// Supplies main for this test class.
DORVANE_GUI_TEST_MAIN(ApplicationGUIQtTest)
#include "ApplicationGUIQtTest.moc"
