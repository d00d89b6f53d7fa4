/*
 * Drives the settings dialog through the main window with Qt Test and checks what the window and
 * its project hold afterwards. Both menu actions open one modal dialog, parented to the window and
 * bound to the window's own configuration. Save is refused while an analysis runs. A changed
 * positioning mode moves stored results onto a grid, and Load Samples names the points that lack a
 * method's spectrum. The Probe class reads and sets window members that the interface cannot
 * reach, and ModalDriver records the boxes and answers the file choosers that a step raises.
 * initTestCase makes the example folder current before any window is built.
 */
#include "tests/gui/GuiTestSupport.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "tests/examples/BundledExampleCopy.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;
using ViewsProbe = dorvane::ApplicationGUIViewsProbe;

namespace dorvane {

// Lets the tests read and set members of the window directly, so a state such as a running
// analysis can be reached without starting it.
class ApplicationGUISettingsProbe {
public:
    // Stays null until a settings action first runs, because the window creates the dialog only on
    // first use.
    static SettingsDialog* dialog(ApplicationGUI& window) { return window.m_settingsDialog; }
    // Sets only the flag, which is enough to reach Save's refusal path without a real analysis.
    static void setAnalysisRunning(ApplicationGUI& window, bool running) { window.m_analysisRunning = running; }
    // The mode the window recorded when the dialog opened; for the example it is "Scan".
    static const std::string& modeBeforeEdit(ApplicationGUI& window) { return window.m_positioningModeBeforeEdit; }
    static bool modified(ApplicationGUI& window) { return window.m_modified; }
    static ResultRepository& repository(ApplicationGUI& window) { return *window.m_repository; }
    // true gives the application menu entry and false gives the Dorvane Settings entry; both must
    // lead to the same dialog.
    static QAction* settingsAction(ApplicationGUI& window, bool applicationMenu) {
        return applicationMenu ? window.m_ui.actionApplication_Settings : window.m_ui.actionDorvane_Settings;
    }
    // Calls the installer again so a test can check that a second install replaces shortcuts
    // instead of adding more.
    static void installShortcuts(ApplicationGUI& window) { window.installShortcuts(); }
    static QList<QShortcut*> shortcuts(ApplicationGUI& window) { return window.m_shortcuts; }
};

}  // namespace dorvane

using Probe = dorvane::ApplicationGUISettingsProbe;

namespace {

// Shows and sizes the window before loading the example. A window that is not exposed only raises
// a warning, so the tests still run and fail on their own checks.
std::unique_ptr<ApplicationGUI> exampleWindow() {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
    window->show();
    window->resize(1200, 800);
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    ViewsProbe::loadExample(*window);
    return window;
}

// Finds the button box by its object name; if that name changes, this dereferences null.
QPushButton* saveButton(SettingsDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save);
}

// std::get throws if Sample_list does not hold a list of strings, which turns a type change into a
// test error.
std::vector<std::string> configuredSamples(ApplicationGUI& window) {
    return std::get<std::vector<std::string>>(ViewsProbe::config(window).analysis.get("Sample_list"));
}

}  // namespace

class ApplicationGUISettingsQtTest : public QObject {
    Q_OBJECT

private slots:
    // Qt runs this once before the other slots. Later slots build windows from this folder: the
    // Load Samples test restores it, and opening by path ends with the example folder current
    // again.
    void initTestCase() {
        // The example's methods name their reference files relative to its folder.
        QVERIFY(QDir::setCurrent(ViewsProbe::examplePath()));
    }

    // Both menu entries open the one dialog, loaded from the window's project.
    void bothActionsOpenTheOneDialogOverTheProject() {
        auto window = exampleWindow();
        // No dialog exists before the first trigger.
        QVERIFY(Probe::dialog(*window) == nullptr);
        Probe::settingsAction(*window, true)->trigger();
        SettingsDialog* dialog = Probe::dialog(*window);
        QVERIFY(dialog != nullptr);
        // Parenting ties the dialog's lifetime to the window.
        QCOMPARE(dialog->parent(), static_cast<QObject*>(window.get()));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        // Compares addresses, so the dialog edits the window's configuration object itself, not a
        // copy.
        QCOMPARE(dialog->m_config, &ViewsProbe::config(*window));
        QCOMPARE(Probe::modeBeforeEdit(*window), std::string("Scan"));
        dialog->reject();

        Probe::settingsAction(*window, false)->trigger();
        QCOMPARE(Probe::dialog(*window), dialog);
        // The second action reuses the dialog; finding a single child proves that no second one
        // was built.
        QCOMPARE(window->findChildren<SettingsDialog*>().size(), 1);
        // The sample list matches the project again, so reopening reloads the dialog from the
        // configuration.
        QCOMPARE(dialog->findChild<QListWidget*>("sampleList")->count(), int(configuredSamples(*window).size()));
        dialog->reject();
    }

    // Removing every sample is refused while a run is going and leaves the
    // project and the window as they were; once the run ended the same Save
    // reaches the project and the window's sample list.
    void saveIsRefusedWhileAnalysisRunsThenUpdatesTheWindow() {
        auto window = exampleWindow();
        const std::vector<std::string> before = configuredSamples(*window);
        QVERIFY(!before.empty());
        QListWidget* windowSamples = ViewsProbe::samples(*window);
        QCOMPARE(windowSamples->count(), int(before.size()));

        // Set before opening, so the dialog sees a running analysis when Save is clicked.
        Probe::setAnalysisRunning(*window, true);
        Probe::settingsAction(*window, false)->trigger();
        SettingsDialog* dialog = Probe::dialog(*window);
        // This changes only the dialog's list; nothing reaches the project unless a Save is
        // accepted.
        dialog->findChild<QPushButton*>("removeAllSamplesButton")->click();
        {
            // Scoped so that the driver records only the boxes raised by this one click.
            ModalDriver driver;
            saveButton(*dialog)->click();
            QCOMPARE(driver.seen().size(), std::size_t{1});
            QCOMPARE(driver.seen().at(0).title, QString("Settings"));
            QCOMPARE(driver.seen().at(0).text,
                     QString("Cannot save settings while analysis is running. Please abort the analysis first."));
        }
        // The dialog stays open and keeps its edits, so the second Save below acts on the same
        // emptied list.
        QVERIFY(dialog->isVisible());
        QCOMPARE(configuredSamples(*window), before);
        QCOMPARE(windowSamples->count(), int(before.size()));
        // The refused Save must not mark the project as modified.
        QVERIFY(!Probe::modified(*window));

        Probe::setAnalysisRunning(*window, false);
        {
            ModalDriver driver;
            saveButton(*dialog)->click();
            // With the flag cleared, the same click raises no box and closes the dialog.
            QVERIFY(driver.seen().empty());
        }
        QVERIFY(!dialog->isVisible());
        QVERIFY(configuredSamples(*window).empty());
        QCOMPARE(windowSamples->count(), 0);
        QVERIFY(Probe::modified(*window));
        // The title carries this mark character once the project is modified.
        QVERIFY(window->windowTitle().contains(QChar(0x25C9)));
    }

    // Switching the positioning mode moves the stored results onto the grid.
    void changedPositioningModeMovesResults() {
        auto window = exampleWindow();
        // at(7) throws if the example has fewer than eight samples.
        const std::string sample = configuredSamples(*window).at(7);
        // Marks the point Finished so the repository holds a result that the mode change can move.
        ViewsProbe::addStatus(*window, sample, 150.0, dorvane::FitStatus::Finished);
        // Read from its name, the eighth sample lies a few millimetres from the origin.
        Probe::repository(*window).setPosition(sample, 0.003, 0.001);

        Probe::settingsAction(*window, false)->trigger();
        SettingsDialog* dialog = Probe::dialog(*window);
        auto* mode = dialog->findChild<QComboBox*>("Analysis.Positioning_mode");
        QVERIFY(mode != nullptr);
        mode->setCurrentText("Batch");
        saveButton(*dialog)->click();
        QVERIFY(!dialog->isVisible());

        // 36 samples lie on a 6 x 6 grid: the eighth is at column 1 of row 1.
        const auto gridded = Probe::repository(*window).getPosition(sample);
        QVERIFY(gridded.has_value());
        // Index 7 over six columns gives row 7 / 6 = 1 and column 7 % 6 = 1. Both coordinates
        // become 1.0, whatever position was set before.
        QCOMPARE(gridded->first, 1.0);
        QCOMPARE(gridded->second, 1.0);
    }

    // Settings > Dorvane Settings, Analysis tab, Load Samples... over the demo
    // project, whose points need an RBS and an NRA spectrum each: points that
    // lack one are named with the method, and when no point is left the
    // list and the spectrum folder stay as they were.
    void loadSamplesNamesThePointsThatLackAMethodsFile_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("box");
        const QStringList rbs{"Demo_0_X_0_Y_RBS.txt", "Demo_0_X_500_Y_RBS.txt", "Demo_500_X_0_Y_RBS.txt",
                              "Demo_500_X_500_Y_RBS.txt"};
        const auto lacks = [](const QString& sample) {
            return "Sample '" + sample + "' has no NRA spectrum (" + sample + "_NRA.txt); its files are left out.";
        };
        // With RBS files only, no point is complete. Nothing loads, and the box leads with the
        // message that the list and folder are unchanged.
        QTest::newRow("RBS spectra only")
            << rbs << QStringList()
            << "No sample point could be loaded from the chosen files; the sample list and the spectrum folder "
               "are unchanged.\n\nSome sample points lack a spectrum of a measurement method:\n" +
                   QStringList{lacks("Demo_0_X_0_Y"), lacks("Demo_0_X_500_Y"), lacks("Demo_500_X_0_Y"),
                               lacks("Demo_500_X_500_Y")}
                       .join('\n');
        // Adding two NRA files completes two points: those two load, and the box names only the
        // other two.
        QTest::newRow("two points complete")
            << rbs + QStringList{"Demo_0_X_0_Y_NRA.txt", "Demo_500_X_0_Y_NRA.txt"}
            << QStringList{"Demo_0_X_0_Y", "Demo_500_X_0_Y"}
            << "Some sample points lack a spectrum of a measurement method:\n" + lacks("Demo_0_X_500_Y") + "\n" +
                   lacks("Demo_500_X_500_Y");
    }
    void loadSamplesNamesThePointsThatLackAMethodsFile() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, loaded);
        QFETCH(QString, box);
        // Works on a copy of the demo so that the test's changes never reach the bundled files.
        const dorvane::testing::BundledExampleCopy copy(dorvane::testing::kDemoExample);
        const QString demo = QString::fromStdString(copy.path().string());
        QVERIFY(dorvane::guitest::installParserDefinition(demo + "/parsers/demo-two-column.toml"));
        // Opening the demo makes its folder current.
        const struct RestoreFolder {
            QString folder = QDir::currentPath();
            ~RestoreFolder() { QDir::setCurrent(folder); }
        } restoreFolder;

        ApplicationGUI window(QDir::currentPath(), ApplicationSettings(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalDriver driver;
        // Queued answer for the file chooser that actionOpen_File raises; allAnswered confirms
        // that it was consumed.
        driver.chooseNextFile(demo + "/demo.toml");
        window.findChild<QAction*>("actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        const std::vector<std::string> before = configuredSamples(window);
        QCOMPARE(before.size(), std::size_t{4});

        Probe::settingsAction(window, false)->trigger();
        SettingsDialog* dialog = Probe::dialog(window);
        auto* tabs = dialog->findChild<QTabWidget*>();
        // Selects the tab by its text. If no tab is named Analysis, the check below fails instead
        // of testing the wrong tab.
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == "Analysis") tabs->setCurrentIndex(index);
        }
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Analysis"));
        auto* folderField = dialog->findChild<QLineEdit*>("Analysis.Spectrum_dir");
        auto* list = dialog->findChild<QListWidget*>("sampleList");
        auto* countLabel = dialog->findChild<QLabel*>("sampleCountLabel");
        // isVisible is true only while the Analysis tab is current and the dialog is shown.
        QVERIFY(folderField && list && countLabel && countLabel->isVisible());
        const QString folderBefore = folderField->text();
        QCOMPARE(folderBefore, QString("spectra"));

        QStringList paths;
        for (const QString& name : chosen) paths << demo + "/spectra/" + name;
        // Drops the records from opening the project, so only the Load Samples box is counted.
        driver.clearSeen();
        driver.chooseNextFiles(paths);
        dialog->findChild<QPushButton*>("loadSamplesButton")->click();
        QVERIFY(driver.allAnswered());
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].title, QString("Load Samples"));
        QCOMPARE(shown[0].text, box);

        QStringList listed;
        for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
        // When nothing loads, the list must still hold the four samples from before.
        QStringList expected = loaded;
        if (loaded.isEmpty()) {
            for (const std::string& name : before) expected << QString::fromStdString(name);
        }
        QCOMPARE(listed, expected);
        QCOMPARE(countLabel->text(), QString("Number of sample points: %1").arg(expected.size()));
        // A load points the folder at the absolute path of the chosen files' folder; a refused
        // load keeps the relative "spectra".
        QCOMPARE(folderField->text(), loaded.isEmpty() ? folderBefore : QDir(demo + "/spectra").absolutePath());

        // Save must carry both the list and the folder into the window and its configuration.
        saveButton(*dialog)->click();
        QVERIFY(!dialog->isVisible());
        QStringList windowList;
        for (int row = 0; row < ViewsProbe::samples(window)->count(); ++row) {
            windowList << ViewsProbe::samples(window)->item(row)->text();
        }
        QCOMPARE(windowList, expected);
        QCOMPARE(QString::fromStdString(std::get<std::string>(ViewsProbe::config(window).analysis.get("Spectrum_dir"))),
                 folderField->text());
    }

    // The example names its spectra, references and format relative to its
    // folder; opening it by path works from any current folder.
    void openingAProjectByPathWorksFromAnyFolder() {
        QTemporaryDir elsewhere;
        // The temporary folder is current only until openProject, which makes the project's folder
        // current, as checked below.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        ApplicationGUI window(QDir::currentPath(), ApplicationSettings(), nullptr);
        const QString project = ViewsProbe::examplePath() + "/simnra_map.toml";
        ModalDriver driver;
        // Passes a path relative to the temporary folder, so the project must be resolved before
        // the current folder changes.
        QVERIFY(window.openProject(QDir(elsewhere.path()).relativeFilePath(project)));
        // Prints any box that appeared, so a failure of the next check shows why.
        for (const auto& seen : driver.seen()) qWarning("%s: %s", qPrintable(seen.title), qPrintable(seen.text));
        QVERIFY(driver.seen().empty());
        QCOMPARE(QDir::current().canonicalPath(), QDir(ViewsProbe::examplePath()).canonicalPath());
        QCOMPARE(ViewsProbe::samples(window)->count(), 36);
        QCOMPARE(window.windowTitle(), QString("simnra_map.toml -- Dorvane"));
    }

    // Ctrl+D picks another method wherever the focus is in the window, and
    // installing the shortcuts again does not stack second ones.
    void ctrlDSelectsAnotherMethod() {
        auto window = exampleWindow();
        // The constructor installs two shortcuts.
        QCOMPARE(Probe::shortcuts(*window).size(), 2);
        Probe::installShortcuts(*window);
        QCOMPARE(Probe::shortcuts(*window).size(), 2);
        // Counting the children proves that the old shortcut objects were deleted, not only
        // dropped from the list.
        QCOMPARE(window->findChildren<QShortcut*>().size(), 2);
        QCOMPARE(Probe::shortcuts(*window).at(0)->key(), QKeySequence(QStringLiteral("Ctrl+D")));
        QCOMPARE(Probe::shortcuts(*window).at(1)->key(), QKeySequence(QStringLiteral("F10")));

        QComboBox* methods = ViewsProbe::methodSelector(*window);
        // With two methods, each Ctrl+D must change the index; three presses show that it keeps
        // toggling.
        QCOMPARE(methods->count(), 2);
        QListWidget* samples = ViewsProbe::samples(*window);
        // Shortcuts fire only in the active window, so the test waits for activation.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Focus on a child list shows that the shortcut works from any widget in the window.
        samples->setFocus();
        for (int press = 1; press <= 3; ++press) {
            const int before = methods->currentIndex();
            QTest::keyClick(samples, Qt::Key_D, Qt::ControlModifier);
            QVERIFY(methods->currentIndex() != before);
        }
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUISettingsQtTest)
#include "ApplicationGUISettingsQtTest.moc"
