/*
 * Drives ApplicationGUI's project handling end to end: opening, saving, Save As, refusing bad
 * names and bad files, the recent-projects menu, sample positions and sample deletion. Helpers
 * write project files the way the program does (InputConfig into writeProjectFile), read files
 * back byte for byte, and list the recent-menu texts. Each test function builds its own window
 * over the shared temporary folder. ModalDriver records every modal box and answers them in the
 * order the answers were queued, so each answer must be queued before the action that opens its
 * modal. Checks rest on window titles, list contents, exact message texts and the bytes left on
 * disk.
 */
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include "config/InputConfig.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"
#include "tests/examples/BundledExample.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::FitStatus;
using dorvane::ResultEntry;
using dorvane::ResultRow;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;

namespace fs = std::filesystem;

namespace {

// Builds a Finished entry whose values all follow from chi2: chi2 2.0 gives an RBS breakdown of
// 2.0 and Thickness_1 of 200.0, and evalCount is always 40. The sorting test checks Thickness_1 of
// the chi2 1.0 row against 100.0.
ResultEntry finishedEntry(double chi2) {
    ResultEntry entry;
    entry.status = FitStatus::Finished;
    entry.chi2 = chi2;
    entry.evalCount = 40;
    entry.breakdown = {{"RBS", chi2}};
    entry.parameters = {{"Thickness_1", 100.0 * chi2}};
    return entry;
}

// A project with the given sample list and result rows, written as users' files are.
void writeProject(const QString& path, const std::vector<std::string>& samples, const std::vector<ResultRow>& rows,
                  const std::string& positioningMode = "Scan") {
    // Only three analysis keys are set. Number_of_samples is the list size stored as a 64-bit
    // integer, so three names give 3.
    dorvane::InputConfig config;
    config.analysis.set({{"Sample_list", samples},
                         {"Number_of_samples", static_cast<std::int64_t>(samples.size())},
                         {"Positioning_mode", positioningMode}},
                        false);
    // The config is serialised to a TOML table and written with the rows. An empty return from
    // writeProjectFile means the write succeeded. A failing QVERIFY here returns only from this
    // helper, so the test is marked failed but the caller keeps running.
    const toml::table table = config.toTomlTable();
    QVERIFY(dorvane::writeProjectFile(path.toStdString(), &table, rows).empty());
}

// Reads the file in binary mode through u8path, so the UTF-8 folder names used here resolve. Tests
// compare the result with earlier bytes to tell whether a save touched the file.
std::string readBytes(const QString& path) {
    std::ifstream in(fs::u8path(path.toStdString()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the item texts of the Recent Project submenu. The list is empty if the action or its
// menu is absent. When there are no projects, the menu holds the single placeholder "(No recent
// projects)", which tests compare as a whole list.
QStringList recentMenuTexts(ApplicationGUI& window) {
    QStringList texts;
    auto* recent = window.findChild<QAction*>(QStringLiteral("actionRecent_Project"));
    if (recent && recent->menu()) {
        for (QAction* item : recent->menu()->actions()) texts << item->text();
    }
    return texts;
}

}  // namespace

// Every slot under private slots is a test function run by QTest. initTestCase runs once, and init
// runs before each test function. Slots ending in _data supply the rows for the function of the
// same name, which runs once per row.
class ApplicationGUIProjectsQtTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApplicationGUI> makeWindow() {
        // A default-constructed ApplicationSettings is passed together with the shared temporary
        // folder path.
        ApplicationSettings settings;
        return std::make_unique<ApplicationGUI>(m_folder.path(), settings);
    }

    // Non-ASCII folder and file names: paths travel as UTF-8 throughout.
    QString projectPath(const QString& name) const { return m_folder.path() + QStringLiteral("/Projekte ä/") + name; }

    // Created with the test object and kept for all test functions. Files written by earlier
    // functions stay in it, so a test that reuses a name removes it first, as the permissions test
    // does.
    QTemporaryDir m_folder;

private slots:
    // Creates the non-ASCII folder that projectPath puts every project into. This runs once,
    // before any test function uses that folder.
    void initTestCase() { QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("Projekte ä"))); }

    // Deletes the stored settings before each test function, so recent projects and the last
    // project from earlier functions do not carry over. The recent-menu comparisons depend on
    // this.
    void init() {
        QFile::remove(QString::fromStdString(ApplicationSettings::filePath()));
    }

    // Samples are listed out of name order, and the rows add a queued point and a sample the list
    // does not name. This checks that order, the queued row and the unlisted row all survive an
    // open and a save.
    void openAndSaveKeepTheFilesResultsSorted() {
        const QString path = projectPath(QStringLiteral("Karte ö.dorv"));
        // The queued entry keeps chi2 7.0. The test expects that value to reach the file while the
        // window shows none of it.
        ResultEntry queued = finishedEntry(7.0);
        queued.status = FitStatus::InQueue;
        writeProject(path, {"m_2_x_4_y", "m_1_x_3_y", "m_9_x_9_y"},
                     {{"m_2_x_4_y", finishedEntry(2.0)},
                      {"m_1_x_3_y", finishedEntry(1.0)},
                      {"m_9_x_9_y", queued},
                      {"unlisted_1_x_1_y", finishedEntry(5.0)}});

        // boxes(driver) returns the modal boxes recorded so far. An empty result means the open
        // raised no message.
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        QVERIFY(boxes(driver).empty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Karte ö.dorv -- Dorvane"));
        auto* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        // Only the three listed samples appear in the list; the unlisted row lives only among the
        // results.
        QCOMPARE(list->count(), 3);

        // The rows come back, listed samples in list order, then the sample
        // the list no longer names (left by a live session, say). The queued
        // point's row is the file's, untouched: the point shows none of its
        // values, and saving writes it as it was read.
        std::vector<ResultRow> rows = window->collectFinishedResults();
        QCOMPARE(int(rows.size()), 4);
        QCOMPARE(rows[0].first, std::string("m_2_x_4_y"));
        QCOMPARE(rows[1].first, std::string("m_1_x_3_y"));
        QCOMPARE(rows[2].first, std::string("m_9_x_9_y"));
        QCOMPARE(rows[2].second.status, FitStatus::InQueue);
        // In memory the queued point's chi2 is infinite. Its raw file row is kept in fileRow, and
        // that row still reads Chi2 = 7.0.
        QVERIFY(std::isinf(rows[2].second.chi2));
        QVERIFY(rows[2].second.fileRow != nullptr);
        QCOMPARE(rows[2].second.fileRow->get_as<double>("Chi2")->get(), 7.0);
        QCOMPARE(rows[3].first, std::string("unlisted_1_x_1_y"));
        QCOMPARE(rows[1].second.parameters.at("Thickness_1"), 100.0);
        // The numbers after the prefix in "m_2_x_4_y" are scaled by 1e-6: 2 gives x = 2e-6 and 4
        // gives y = 4e-6. "unlisted_1_x_1_y" gives x = 1e-6.
        QCOMPARE(rows[0].second.x, 2e-6);  // positions come from the names on opening
        QCOMPARE(rows[0].second.y, 4e-6);
        QCOMPARE(rows[3].second.x, 1e-6);

        // A temporary ofstream replaces the file's contents and closes at the end of the
        // statement. The window then finds the file changed since it was opened.
        std::ofstream(fs::u8path(path.toStdString())) << "overwritten by the test";
        // Written by someone else since it was opened: the save asks first.
        driver.pressNextButtonText(QStringLiteral("Overwrite"));
        QVERIFY(window->saveProject());
        // allAnswered confirms that the queued answer was used, so the box really appeared,
        // exactly once, with the expected title.
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).front().title, QStringLiteral("Project Changed on Disk"));

        // Reads the saved file back under all four names. The order matches the order that
        // collectFinishedResults returned.
        const std::vector<ResultRow> saved =
            dorvane::readProjectResults(path.toStdString(), {"m_2_x_4_y", "m_1_x_3_y", "m_9_x_9_y", "unlisted_1_x_1_y"});
        QCOMPARE(int(saved.size()), 4);
        QCOMPARE(saved[0].first, std::string("m_2_x_4_y"));
        QCOMPARE(saved[1].second.status, FitStatus::Finished);
        QCOMPARE(saved[1].second.chi2, 1.0);
        QCOMPARE(saved[2].second.status, FitStatus::InQueue);
        // The queued row is written as the file had it, with chi2 7.0, not the infinity shown in
        // memory.
        QCOMPARE(saved[2].second.chi2, 7.0);
        QCOMPARE(saved[3].first, std::string("unlisted_1_x_1_y"));
        QCOMPARE(saved[3].second.chi2, 5.0);

        // Opened again, the project still holds all four.
        QVERIFY(window->openProject(path));
        // Reopening the same path leaves one entry in the recent menu, not a duplicate.
        QCOMPARE(int(window->collectFinishedResults().size()), 4);
        QCOMPARE(recentMenuTexts(*window), QStringList{QStringLiteral("Karte ö.dorv")});
    }

    void aSampleNameWhoseCharactersCannotBeKeptIsRefusedWithoutLosingItsResult_data() {
        // The name is kept as raw bytes so that a NUL can travel in it. The U+0000 row passes the
        // length 19 (17 characters, the NUL and "x") because the char-pointer constructor would
        // stop at the NUL.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");  // as the message shows it
        QTest::addColumn<QString>("fault");
        // Qt drops a leading U+FEFF when it decodes UTF-8: the list would show
        // and save "s_1_x_1_y" while the result is stored under the marked name.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBFs_1_x_1_y") << QString("\\uFEFFs_1_x_1_y")
            << QString("it starts with the invisible character U+FEFF (byte-order mark), which would be dropped "
                       "from the name");
        // A U+0000 ends the file name the sample name becomes: every method
        // would read the file "s_1_x_1_y_RBS.txt".
        QTest::newRow("U+0000") << QByteArray("s_1_x_1_y_RBS.txt\0x", 19) << QString("s_1_x_1_y_RBS.txt\\u0000x")
                                << QString("it contains the control character U+0000");
        // The tab is U+0009; the message names it by code point, not by appearance.
        QTest::newRow("tab") << QByteArray("s\t_1_x_1_y") << QString("s\\u0009_1_x_1_y")
                             << QString("it contains the control character U+0009");
        // The bytes C2 9F are the UTF-8 form of the C1 control U+009F.
        QTest::newRow("C1 control character") << QByteArray("s\xC2\x9F_1_x_1_y") << QString("s\\u009F_1_x_1_y")
                                              << QString("it contains the control character U+009F");
    }

    void aSampleNameWhoseCharactersCannotBeKeptIsRefusedWithoutLosingItsResult() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(QString, fault);
        // Built with the explicit size so that an embedded NUL stays part of the name.
        const std::string refused(name.constData(), static_cast<std::size_t>(name.size()));
        const QString other = projectPath(QStringLiteral("other.dorv"));
        // Another project is opened first. The test can then show that a refused open leaves that
        // project, not the refused file, as the current one.
        writeProject(other, {"a_1_x_1_y"}, {});
        const QString path = projectPath(QStringLiteral("refused.dorv"));
        writeProject(path, {refused}, {{refused, finishedEntry(2.0)}});
        // The refused file's bytes are kept so the test can prove that a later Save leaves them
        // alone.
        const std::string before = readBytes(path);

        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(other));
        // Queues the path as the answer to the file dialog that actionOpen_File opens.
        driver.chooseNextFile(path);
        window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->trigger();
        QVERIFY(driver.allAnswered());
        const std::vector<ModalRecord> asked = boxes(driver);
        QCOMPARE(int(asked.size()), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Open Config"));
        // The full text is compared, so the escaped name and the fault reason must match exactly.
        QCOMPARE(asked[0].text, QStringLiteral("The sample name \"%1\" cannot be used: %2. Correct the name in the "
                                               "project file and open it again.")
                                    .arg(shown, fault));
        // The open project stays, so a Save cannot rewrite the refused file.
        QCOMPARE(window->windowTitle(), QStringLiteral("other.dorv -- Dorvane"));
        auto* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a_1_x_1_y"));
        // Save goes to other.dorv, the project still open. The refused file must read back
        // unchanged.
        window->findChild<QAction*>(QStringLiteral("actionSave"))->trigger();
        QCOMPARE(readBytes(path), before);

        // A refused name among the rows alone is refused the same way.
        writeProject(path, {"a_1_x_1_y"}, {{refused, finishedEntry(2.0)}});
        // A direct openProject reports the refusal by returning false. The box count rises from
        // one to two.
        QVERIFY(!window->openProject(path));
        QCOMPARE(int(boxes(driver).size()), 2);
    }

    // openProjectLater only queues the open: the title stays "Untitled" until processEvents runs
    // the queued work.
    void aProjectNamedAtStartOpensOnceTheEventLoopRuns() {
        const QString path = projectPath(QStringLiteral("start.dorv"));
        writeProject(path, {"a", "b"}, {});
        ModalDriver driver;
        auto window = makeWindow();
        window->show();
        const QStringList recent = recentMenuTexts(*window);
        window->openProjectLater(path);
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
        QCoreApplication::processEvents();
        QCOMPARE(window->windowTitle(), QStringLiteral("start.dorv -- Dorvane"));
    }

    // The bundled map names its files relative to its folder, so the working folder is switched to
    // the example folder for the open.
    void theBundledMapOpensWithItsPoints() {
        // The map names its reference files and spectra relative to its folder,
        // where the README starts the program.
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dorvane::ApplicationGUIViewsProbe::examplePath()));
        ModalDriver driver;
        auto window = makeWindow();
        const bool opened = window->openProject(QStringLiteral("simnra_map.toml"));
        // The previous folder is restored before any QVERIFY, because a failing check returns at
        // once and would leave the working folder changed for later tests.
        QDir::setCurrent(previousFolder);
        QVERIFY(opened);
        // Any box raised while opening fails the test, and the failure shows that box's title and
        // text.
        for (const ModalRecord& box : boxes(driver)) QFAIL(qPrintable(box.title + ": " + box.text));
        auto* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        QCOMPARE(list->count(), 36);
        QCOMPARE(window->windowTitle(), QStringLiteral("simnra_map.toml -- Dorvane"));
        // The numbers in the sample name scale by 1e-6: 4000 gives x = 4000e-6 and 3000 gives y =
        // 3000e-6.
        const auto position = window->samplePosition("Map_4000_X_3000_Y");
        QCOMPARE(position.first, 4000e-6);
        QCOMPARE(position.second, 3000e-6);
    }

    // A copy of the demo project, which names its spectra and reference file
    // relative to its folder, in a folder of its own.
    QString demoCopy(const QString& name) {
        // Copies the demo example into a subfolder of the shared temporary folder. An empty
        // QString is returned if installing its parser definition fails, and the count test checks
        // for that.
        const QString folder = m_folder.path() + "/" + name;
        dorvane::testing::copyBundledExample(dorvane::testing::kDemoExample, folder.toStdString());
        if (!dorvane::guitest::installParserDefinition(folder + "/parsers/demo-two-column.toml")) return QString();
        return folder;
    }

    // Opens a project and clicks every sample: no box may come, and each
    // sample's measured spectrum is drawn.
    void verifyOpensAndFindsEverySpectrum(const QString& path) {
        ModalDriver driver;
        auto window = makeWindow();
        // The window is shown and sized so that the list items have on-screen rectangles that the
        // mouse clicks can hit.
        window->show();
        window->resize(1200, 800);
        QVERIFY(window->openProject(path));
        // A failed check inside this helper returns only from the helper. The test is already
        // marked failed, and the box check below still runs.
        verifyEverySpectrumDrawn(*window);
        for (const ModalRecord& box : boxes(driver)) QFAIL(qPrintable(box.title + ": " + box.text));
    }

    // Clicks every sample of the demo map open in the window: each sample's
    // measured spectrum is drawn.
    void verifyEverySpectrumDrawn(ApplicationGUI& window) {
        auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        // The demo map holds exactly four samples.
        QCOMPARE(list->count(), 4);
        for (int row = 0; row < list->count(); ++row) {
            // Scrolling first keeps each item's rectangle inside the viewport, so the click lands
            // on that item.
            list->scrollToItem(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(row)).center());
            // The click must have made this row current, since the spectrum plot follows the
            // current sample.
            QCOMPARE(list->currentRow(), row);
            const auto* plot = dorvane::ApplicationGUIViewsProbe::spectrumPlot(window)->plot();
            int measuredPoints = 0;
            // Among the plot's curves, the one titled "Data" holds the measured spectrum. If
            // several match, the last one's point count is kept.
            for (const QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
                if (item->title().text() == QStringLiteral("Data")) {
                    measuredPoints = static_cast<int>(static_cast<const QwtPlotCurve*>(item)->dataSize());
                }
            }
            // On failure the message names the sample whose spectrum is empty.
            QVERIFY2(measuredPoints > 0, qPrintable(list->item(row)->text()));
        }
    }

    // A layer formula whose count no number holds (O and 400 nines) opens
    // with its project, and every sample's spectrum is drawn without a box;
    // Run refuses it by its layer and entry, and no point is fitted.
    void aLayerCountNoNumberHoldsIsRefusedAtRunByItsLayerAndEntry() {
        using Probe = dorvane::ApplicationGUIRunsProbe;
        // The working folder is saved and restored once the run's box has been collected, before
        // the comparisons that can return early.
        const QString previousFolder = QDir::currentPath();
        const QString project = demoCopy(QStringLiteral("count"));
        QVERIFY(!project.isEmpty());
        const QString path = project + "/demo.toml";
        // A count of 400 nines cannot be held by any number type.
        const std::string nines(400, '9');
        std::string text = readBytes(path);
        // The exact layer text of the demo file must be found; the QVERIFY stops the test if the
        // bundled file's layout differs.
        const std::string layers = "ElementsPerLayer = [\"Ti:0.3,O:0.6\"";
        const std::size_t at = text.find(layers);
        QVERIFY(at != std::string::npos);
        // Only the count after O changes: "O:0.6" becomes "O999…9:0.6", and Ti:0.3 stays.
        text.replace(at, layers.size(), "ElementsPerLayer = [\"Ti:0.3,O" + nines + ":0.6\"");
        // Rewrites the whole file in binary mode, truncating the old contents, so the edited text
        // is all that remains.
        std::ofstream(fs::u8path(path.toStdString()), std::ios::binary | std::ios::trunc) << text;

        ModalDriver driver;
        auto window = makeWindow();
        window->resize(1200, 800);
        window->show();
        driver.chooseNextFile(path);
        window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(window->windowTitle(), QStringLiteral("demo.toml -- Dorvane"));
        verifyEverySpectrumDrawn(*window);
        for (const ModalRecord& box : boxes(driver)) QFAIL(qPrintable(box.title + ": " + box.text));

        // Run validates the config. The only box expected is the validation error that names layer
        // 1 and the count.
        window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->trigger();
        const std::vector<ModalRecord> asked = boxes(driver);
        QDir::setCurrent(previousFolder);
        QCOMPARE(int(asked.size()), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Validation"));
        QCOMPARE(asked[0].text, QString::fromStdString("[Error] Layers.ElementsPerLayer: Layer 1: 'O" + nines +
                                                       "' has the count " + nines +
                                                       ", which is too large to be read as a number."));
        // No run is started, and none of the four demo samples gets a status.
        QVERIFY(!Probe::running(*window));
        for (const char* sample : {"Demo_0_X_0_Y", "Demo_500_X_0_Y", "Demo_0_X_500_Y", "Demo_500_X_500_Y"}) {
            QVERIFY2(!Probe::status(*window, sample), sample);
        }
    }

    // The run-end result project lands in results/ and a Save As in another
    // folder; both name the project's spectra and reference file so that
    // they open from there.
    void projectsWrittenElsewhereOpenWithTheirFiles() {
        using Probe = dorvane::ApplicationGUIRunsProbe;
        const QString previousFolder = QDir::currentPath();
        const QString project = demoCopy(QStringLiteral("elsewhere"));
        {
            ModalDriver driver;
            auto window = makeWindow();
            QVERIFY(window->openProject(project + "/demo.toml"));
            // The fit settings are changed through the probe's config before Run; no dialog is
            // involved.
            Probe::config(*window).fit.set({{"MaxEvals", std::vector<std::int64_t>{40, 10}}}, false);
            window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->trigger();
            QVERIFY(Probe::waitForRunEnd(*window));
            // The export runs on a worker task; its notice box marks its end.
            QTRY_VERIFY_WITH_TIMEOUT(!boxes(driver).empty(), 120000);
            QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Analysis finished"));

            QDir().mkpath(m_folder.path() + "/copies");
            // Queues the Save As target in a folder outside the project's own.
            driver.chooseNextFile(m_folder.path() + "/copies/saved.dorv");
            window->findChild<QAction*>(QStringLiteral("actionSave_project_as"))->trigger();
            QVERIFY(driver.allAnswered());
        }
        // The run-end export must have written exactly one Result_*.dorv into the project's
        // results folder.
        const QStringList results =
            QDir(project + "/results").entryList({QStringLiteral("Result_*.dorv")}, QDir::Files);
        QCOMPARE(results.size(), 1);
        // Each written project is opened from its own folder, and every sample's spectrum must be
        // found from there.
        verifyOpensAndFindsEverySpectrum(project + "/results/" + results.at(0));
        verifyOpensAndFindsEverySpectrum(m_folder.path() + "/copies/saved.dorv");
        QDir::setCurrent(previousFolder);
    }

    void resultsUnderConfigAreReadBack() {
        const QString path = projectPath(QStringLiteral("nested.dorv"));
        // The settings and results are nested under a Config table. Chi2 is written as the integer
        // 3 and must read back as 3.0.
        std::ofstream(fs::u8path(path.toStdString())) << R"(
[Config.Analysis]
Sample_list = ["a_10_x_20_y"]
Number_of_samples = 1

[[Config.BatchResults]]
Sample = "a_10_x_20_y"
Chi2 = 3
Status = "Finished"
)";
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        const std::vector<ResultRow> rows = window->collectFinishedResults();
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].second.chi2, 3.0);
    }

    void aFileThatDoesNotLoadNeverBecomesTheSaveTarget() {
        const QString good = projectPath(QStringLiteral("good.dorv"));
        writeProject(good, {"s_1_x_1_y"}, {{"s_1_x_1_y", finishedEntry(1.0)}});
        const QString broken = projectPath(QStringLiteral("broken.dorv"));
        // Unclosed bracket: the file is not valid TOML.
        const std::string brokenText = "this is [not TOML\n";
        std::ofstream(fs::u8path(broken.toStdString())) << brokenText;

        ModalDriver driver;
        auto window = makeWindow();
        // The failed open leaves no project loaded, so the title stays "Untitled".
        QVERIFY(!window->openProject(broken));
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
        QCOMPARE(boxes(driver).at(0).title, QStringLiteral("Validation"));
        QVERIFY(boxes(driver).at(0).text.startsWith(QStringLiteral("[Error] InputConfig.toml_file_error: ")));

        // With no project, Save asks for a path; cancelling writes nothing.
        driver.answerNext([](QWidget* modal) {
            QVERIFY(qobject_cast<QFileDialog*>(modal));
            qobject_cast<QDialog*>(modal)->reject();
        });
        window->saveProject();
        QVERIFY(driver.allAnswered());
        QCOMPARE(readBytes(broken), brokenText);

        // With a project open, a failed open keeps it as the save target.
        QVERIFY(window->openProject(good));
        // A failed open while good.dorv is loaded must keep good.dorv as the title and the save
        // target.
        QVERIFY(!window->openProject(broken));
        QCOMPARE(window->windowTitle(), QStringLiteral("good.dorv -- Dorvane"));
        window->saveProject();
        QCOMPARE(readBytes(broken), brokenText);
        // The save went to good.dorv, and its single result is still there.
        QCOMPARE(int(dorvane::readProjectResults(good.toStdString(), {"s_1_x_1_y"}).size()), 1);
    }

    // Opened from the command line or the recent projects as from the dialog:
    // a FIFO once blocked the window for ever, a folder failed with a
    // message from the depths of the string class.
    void somethingOtherThanAFileIsRefusedByName_data() {
        // kind chooses what stands at x.dorv: a folder, a FIFO, or a symbolic link to a FIFO named
        // pipe.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "folder" << "A folder, not a file: %1";
        QTest::newRow("FIFO") << "fifo" << "Not a regular file: %1";
        QTest::newRow("link to a FIFO") << "link" << "Not a regular file: %1";
    }
    void somethingOtherThanAFileIsRefusedByName() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Each row gets its own temporary folder, so rows do not see each other's FIFOs or links.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.dorv"));
        const QString fifo = folder.filePath(QStringLiteral("pipe"));
        if (kind == "folder") QVERIFY(QDir().mkpath(path));
        // For "fifo" the FIFO is made at x.dorv itself. For "link" it is made at pipe, and the
        // next line links x.dorv to it.
        if (kind != "folder") QCOMPARE(::mkfifo(QFile::encodeName(kind == "fifo" ? path : fifo).constData(), 0600), 0);
        if (kind == "link") QVERIFY(QFile::link(fifo, path));

        ModalDriver driver;
        auto window = makeWindow();
        window->show();
        const QStringList recent = recentMenuTexts(*window);
        // The open goes through the deferred path, the same way a project named at start arrives.
        window->openProjectLater(path);
        QCoreApplication::processEvents();
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Validation"));
        // %1 is filled with the path as given. For the link row that is x.dorv, not the FIFO it
        // points to.
        QCOMPARE(seen[0].text, "[Error] InputConfig.toml_file_error: " + message.arg(path));
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
        // The refused path must not enter the recent projects; the menu must equal its state
        // before the open.
        QCOMPARE(recentMenuTexts(*window), recent);
    }

    void aFailedSaveWarnsAndKeepsTheProjectModified() {
        // The project lives in its own temporary folder so that removing the folder makes the save
        // target unreachable.
        QTemporaryDir gone;
        const QString path = gone.path() + QStringLiteral("/lost.dorv");
        writeProject(path, {"a"}, {});
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        // Changing the sample list marks the project modified, shown as U+25C9 in the title.
        window->setSampleList({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(window->windowTitle(), QStringLiteral("lost.dorv \u25C9 -- Dorvane"));
        const QStringList recentBefore = recentMenuTexts(*window);
        QVERIFY(gone.remove());

        // Boxes from the open are forgotten, so only the save's boxes are counted.
        driver.clearSeen();
        window->saveProject();
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(int(shown.size()), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Save Failed"));
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Could not save the project to %1: ").arg(path)),
                 qPrintable(shown[0].text));
        // After the failed save the title still carries the modified mark, and the recent menu is
        // unchanged.
        QCOMPARE(window->windowTitle(), QStringLiteral("lost.dorv \u25C9 -- Dorvane"));
        QCOMPARE(recentMenuTexts(*window), recentBefore);
        // The save must not have recreated the removed folder or file.
        QVERIFY(!fs::exists(fs::u8path(path.toStdString())));
    }

    // The bundled projects are .toml files: the first filter shows them.
    void theOpenDialogShowsTomlAndDorvProjectsFirst() {
        const QString path = projectPath(QStringLiteral("bundled.toml"));
        writeProject(path, {"a"}, {});
        ModalDriver driver;
        auto window = makeWindow();
        QStringList filters;
        QString selectedFilter;
        // The first queued answer records the dialog's filters and closes it, so the first Open
        // does nothing and the title stays "Untitled".
        driver.answerNext([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            widget->close();
        });
        // The second answer is used by the second Open, which loads the .toml project.
        driver.chooseNextFile(path);
        window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->trigger();
        QCOMPARE(filters, (QStringList{QStringLiteral("Dorvane Projects (*.dorv *.toml)"),
                                       QStringLiteral("Dorvane Files (*.dorv)"), QStringLiteral("All Files (*.*)")}));
        // The filter selected at first is the combined .dorv and .toml one.
        QCOMPARE(selectedFilter, filters.value(0));
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));

        window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->trigger();
        QCOMPARE(window->windowTitle(), QStringLiteral("bundled.toml -- Dorvane"));
    }

    void saveAsGivesABareNameTheDorvExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // A name without an extension gets .dorv; a name that already has an extension is kept as
        // typed.
        QTest::newRow("bare name") << "saved" << "saved.dorv";
        QTest::newRow("own extension") << "saved.toml" << "saved.toml";
        QTest::newRow("dorv extension") << "saved.dorv" << "saved.dorv";
    }
    void saveAsGivesABareNameTheDorvExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // A fresh folder per row lets the file listing show exactly one written file.
        QTemporaryDir folder;
        ModalDriver driver;
        auto window = makeWindow();
        driver.chooseNextFile(folder.filePath(typed));
        window->findChild<QAction*>(QStringLiteral("actionSave_project_as"))->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(window->windowTitle(), written + QStringLiteral(" -- Dorvane"));
        QCOMPARE(recentMenuTexts(*window), QStringList{written});
        // The written file must also open again under the name that was written.
        QVERIFY(window->openProject(folder.filePath(written)));
    }

    // The extension is added before the dialog checks for an existing file,
    // so the user is asked before the project of that name is replaced.
    void saveAsAsksBeforeABareNameReplacesItsDorvFile() {
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("saved.dorv"));
        // An existing saved.dorv with its own sample list is placed where the bare name "saved"
        // will land.
        writeProject(existing, {"kept"}, {});
        const std::string before = readBytes(existing);
        ModalDriver driver;
        auto window = makeWindow();
        driver.chooseNextFile(folder.filePath(QStringLiteral("saved")));
        // Answers the replace question with Yes. It is queued after the file choice because the
        // question comes after the dialog.
        driver.pressNext(QMessageBox::Yes);
        window->findChild<QAction*>(QStringLiteral("actionSave_project_as"))->trigger();
        QVERIFY(driver.allAnswered());
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(int(shown.size()), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("saved.dorv already exists.")), qPrintable(shown[0].text));
        // The existing file was replaced by the new project; changed bytes show that the Yes was
        // honoured.
        QVERIFY(readBytes(existing) != before);
        // Only saved.dorv is present: no file named "saved" without an extension was written.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.dorv")});
        QCOMPARE(window->windowTitle(), QStringLiteral("saved.dorv -- Dorvane"));
    }

    // Qt holds a name that is not valid UTF-8 only with U+FFFD in place of
    // its bytes, so the project cannot be reached through it; the user is
    // told why instead of being told that an existing file is not there.
    void aFolderNameThatIsNotUtf8IsNamedAsTheReason_data() {
        QTest::addColumn<QByteArray>("folderBytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        const QString undecodable = QStringLiteral(
            "Cannot open %1:\nthe name of a folder or file on this path is not valid UTF-8 text (shown as \uFFFD), so "
            "this program cannot reach the file. Rename that folder or file, or move the project into a folder "
            "whose name is valid text, and open it again.");
        // E4 is a byte that cannot start valid UTF-8 here, and FF is never valid in UTF-8. Both
        // folders exist, so the message must blame the name.
        QTest::newRow("Latin-1 folder name") << QByteArray("Messung_M\xe4rz") << true << undecodable;
        QTest::newRow("stray byte") << QByteArray("run\xff") << true << undecodable;
        // Without the folder, the plain not-found message is expected.
        QTest::newRow("no such folder") << QByteArray("gone\xff") << false << QStringLiteral("File not found:\n%1");
    }
    void aFolderNameThatIsNotUtf8IsNamedAsTheReason() {
        QFETCH(QByteArray, folderBytes);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        QTemporaryDir root;
        // The path is assembled as raw bytes, so the invalid bytes reach the file system
        // unchanged.
        const QByteArray folder = QFile::encodeName(root.path()) + "/" + folderBytes;
        const QByteArray project = folder + "/project.dorv";
        // Qt cannot list the folder, so QTemporaryDir cannot remove it.
        struct RemovedAtEnd {
            fs::path path;
            ~RemovedAtEnd() {
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        } removed{fs::path(folder.toStdString())};
        if (exists) {
            // mkdir takes the raw bytes. A zero return means the folder with the invalid name
            // exists.
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
            std::ofstream(project.toStdString()) << "[Config.Analysis]\nSample_list = ['a']\n";
            // The file must exist, so that the message being checked is the UTF-8 one and not a
            // missing-file one.
            QVERIFY(fs::is_regular_file(fs::path(project.toStdString())));
        }
        // As a command line or the desktop hands the path over.
        const QString path = QFile::decodeName(project);
        ModalDriver driver;
        auto window = makeWindow();
        window->openProjectLater(path);
        QCoreApplication::processEvents();
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(int(shown.size()), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Open Config"));
        QCOMPARE(shown[0].text, message.arg(path));
        // Nothing was loaded, so the title stays "Untitled".
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
    }

    // Save keeps the project file's permission bits, and a file its owner
    // made read-only is refused with a message and left as it was (also for
    // root, who could write it).
    void saveKeepsPermissionsAndRefusesAReadOnlyProject_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("saved");
        // Both readable modes must survive a save bit for bit; 0444 must make the save fail.
        QTest::newRow("owner only") << 0600 << true;
        QTest::newRow("group readable") << 0640 << true;
        QTest::newRow("read-only") << 0444 << false;
    }
    void saveKeepsPermissionsAndRefusesAReadOnlyProject() {
        QFETCH(int, mode);
        QFETCH(bool, saved);
        const QString path = projectPath(QStringLiteral("Rechte.dorv"));
        // Removes a Rechte.dorv left by an earlier row. The shared folder keeps files between
        // rows, and a read-only leftover would stop writeProject.
        QFile::remove(path);
        writeProject(path, {"a"}, {});
        const std::string before = readBytes(path);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        // A change to the sample list gives Save something to write and marks the title as
        // modified.
        window->setSampleList({QStringLiteral("a"), QStringLiteral("b")});
        driver.clearSeen();
        window->findChild<QAction*>(QStringLiteral("actionSave"))->trigger();

        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Masking with 07777 keeps the permission and special bits, so 0640 compares as 640 octal.
        QCOMPARE(int(status.st_mode & 07777), mode);
        const std::vector<ModalRecord> shown = boxes(driver);
        if (saved) {
            QVERIFY(shown.empty());
            // A successful save rewrote the file and cleared the modified mark from the title.
            QVERIFY(readBytes(path) != before);
            QCOMPARE(window->windowTitle(), QStringLiteral("Rechte.dorv -- Dorvane"));
        } else {
            QCOMPARE(int(shown.size()), 1);
            QCOMPARE(shown[0].title, QStringLiteral("Save Failed"));
            // The read-only file is refused with this exact text, its bytes are unchanged, and the
            // modified mark stays.
            QCOMPARE(shown[0].text, QStringLiteral("Could not save the project to %1: the file is read-only").arg(path));
            QCOMPARE(readBytes(path), before);
            QCOMPARE(window->windowTitle(), QStringLiteral("Rechte.dorv \u25C9 -- Dorvane"));
        }
        // Removing the file works even when it is read-only, because removal depends on the
        // folder's permissions.
        QFile::remove(path);
    }

    void aMissingFileIsDroppedFromTheRecentProjects() {
        const QString path = projectPath(QStringLiteral("Vanishing.dorv"));
        writeProject(path, {"a"}, {});
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        QCOMPARE(recentMenuTexts(*window), QStringList{QStringLiteral("Vanishing.dorv")});
        QVERIFY(QFile::remove(path));

        // Opens a differently cased name after the file is gone. On a case-sensitive file system
        // this name does not exist either.
        const QString otherCase = projectPath(QStringLiteral("VANISHING.dorv"));
        QVERIFY(!window->openProject(otherCase));
        QCOMPARE(boxes(driver).back().title, QStringLiteral("Open Config"));
        QCOMPARE(boxes(driver).back().text, QStringLiteral("File not found:\n%1").arg(otherCase));
        // After the failed open the recent menu holds only the placeholder, and the stored
        // settings list no recent projects.
        QCOMPARE(recentMenuTexts(*window), QStringList{QStringLiteral("(No recent projects)")});
        ApplicationSettings stored;
        QVERIFY(stored.load());
        QVERIFY(stored.recentProjects.empty());
    }

    void recentProjectsNewestFirstWithTheirPathsAsTips() {
        ModalDriver driver;
        auto window = makeWindow();
        QCOMPARE(recentMenuTexts(*window), QStringList{QStringLiteral("(No recent projects)")});
        // With no recent projects, the Recent Project action is disabled.
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("actionRecent_Project"))->isEnabled());
        QDir(m_folder.path()).mkpath(QStringLiteral("one"));
        QDir(m_folder.path()).mkpath(QStringLiteral("two"));
        // Two files share the name same.dorv, so the menu texts are alike and only the tooltips
        // tell the paths apart.
        const QString first = m_folder.path() + QStringLiteral("/one/same.dorv");
        const QString second = m_folder.path() + QStringLiteral("/two/same.dorv");
        writeProject(first, {"a"}, {});
        writeProject(second, {"a"}, {});
        QVERIFY(window->openProject(first));
        QVERIFY(window->openProject(second));
        auto* menu = window->findChild<QAction*>(QStringLiteral("actionRecent_Project"))->menu();
        QCOMPARE(menu->actions().size(), 2);
        // The project opened most recently comes first. The tooltips hold the full paths in the
        // same order.
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("same.dorv"));
        QCOMPARE(menu->actions()[0]->toolTip(), second);
        QCOMPARE(menu->actions()[1]->toolTip(), first);

        ApplicationSettings stored;
        QVERIFY(stored.load());
        QCOMPARE(stored.recentProjects, (std::vector<std::string>{second.toStdString(), first.toStdString()}));
        // The settings are read back from disk: the recent list is newest first, and the last
        // project is the second file.
        QCOMPARE(stored.lastProject, second.toStdString());
    }

    void samplePositionsFollowTheMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // In Scan mode the numbers after X and Y scale by 1e-6: 250 gives x = 250e-6 and 750 gives
        // y = 750e-6.
        QTest::newRow("name rule") << "Scan" << "W_X_250_Y_750_RBS" << 250e-6 << 750e-6;
        // "S_1_2" lacks the fields the name rule needs, so the position falls back to 0 and 0.
        QTest::newRow("too few fields") << "Scan" << "S_1_2" << 0.0 << 0.0;
        // In Batch mode the position comes from the listed samples, not from the name. "s4" is the
        // fifth of the five listed samples and lands at 1.0 and 1.0.
        QTest::newRow("grid") << "Batch" << "s4" << 1.0 << 1.0;
        // A name absent from the Batch list gets 0 and 0, even though its name would parse in Scan
        // mode.
        QTest::newRow("not listed on the grid") << "Batch" << "W_X_250_Y_750_RBS" << 0.0 << 0.0;
    }

    void samplePositionsFollowTheMode() {
        QFETCH(QString, mode);
        QFETCH(QString, sample);
        QFETCH(double, x);
        QFETCH(double, y);
        const QString path = projectPath(QStringLiteral("positions.dorv"));
        // Each row rewrites positions.dorv with the row's positioning mode.
        writeProject(path, {"s0", "s1", "s2", "s3", "s4"}, {}, mode.toStdString());
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        const auto position = window->samplePosition(sample.toStdString());
        QCOMPARE(position.first, x);
        QCOMPARE(position.second, y);
    }

    void samplePositionsReadAPointUnderADecimalCommaLocale() {
        // The current locale name is copied into a string because the next setlocale call may
        // overwrite the text the returned pointer refers to.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("locale de_DE.UTF-8 is not installed; scripts/setup generates it");
        auto window = makeWindow();
        // The German locale uses a decimal comma, yet "12.5" must still read as 12.5, giving
        // 12.5e-6.
        const auto position = window->samplePosition("W_X_12.5_Y_0.75_RBS");
        // An infinite coordinate is not accepted: both parts of the position come back as NaN.
        const auto nowhere = window->samplePosition("W_X_inf_Y_1_RBS");
        // The locale is restored before any QCOMPARE, since a failed comparison returns at once
        // and would leave the process in the German locale.
        std::setlocale(LC_ALL, previous.c_str());
        QCOMPARE(position.first, 12.5e-6);
        QCOMPARE(position.second, 0.75e-6);
        QVERIFY(std::isnan(nowhere.first) && std::isnan(nowhere.second));
    }

    void deletingSamplesAsksByCountAndDropsTheirResults() {
        const QString path = projectPath(QStringLiteral("delete.dorv"));
        writeProject(path, {"a", "b", "c"}, {{"a", finishedEntry(1.0)}, {"b", finishedEntry(2.0)}});
        ModalDriver driver;
        auto window = makeWindow();
        QVERIFY(window->openProject(path));
        auto* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        list->clearSelection();
        // Only the second item, "b", is selected. The confirmation names a single sample by its
        // name.
        list->item(1)->setSelected(true);
        // Yes is queued before the delete, so it answers the confirmation box.
        driver.pressNext(QMessageBox::Yes);
        window->deleteSelectedSamples();
        QCOMPARE(boxes(driver).back().text, QStringLiteral("Delete sample \"b\"?"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("pushButton"))->text(), QStringLiteral("Sample Points: 2"));
        // Deleting b drops its result. Of the original rows only a's remains, since c never had
        // one.
        QCOMPARE(int(window->collectFinishedResults().size()), 1);
        // The deletion marks the project as modified in the title.
        QVERIFY(window->windowTitle().contains(QStringLiteral("\u25C9")));

        list->selectAll();
        // No declines deleting both samples, which the box counts as "Delete 2 samples?". The list
        // keeps its two items.
        driver.pressNext(QMessageBox::No);
        window->deleteSelectedSamples();
        QCOMPARE(boxes(driver).back().text, QStringLiteral("Delete 2 samples?"));
        QCOMPARE(list->count(), 2);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output for it is included at the
// end of the file.
DORVANE_GUI_TEST_MAIN(ApplicationGUIProjectsQtTest)
#include "ApplicationGUIProjectsQtTest.moc"
