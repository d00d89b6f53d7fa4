#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "config/InputConfig.h"
#include "config/SettingTable.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using dorvane::guitest::BatchHold;
using dorvane::guitest::ModalDriver;
using Probe = dorvane::ApplicationGUIRunsProbe;

namespace {

const std::string kA = "Demo_0_X_0_Y";
const std::string kB = "Demo_500_X_0_Y";
// Only turns a hang into a failure: the live folder is polled every 500 ms.
constexpr int kBoundMs = 120000;

}  // namespace

class ApplicationGUILiveQtTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApplicationGUI> makeWindow() { return Probe::demoWindow(m_folder.path()); }

    // The window at its default size on screen, for tests that read where its
    // maps draw the points.
    std::unique_ptr<ApplicationGUI> makeShownWindow() {
        auto window = makeWindow();
        window->show();
        window->resize(1286, 753);
        return window;
    }

    // Copies one demo spectrum into the live folder under a new sample name;
    // keep = the number of bytes written (all when negative).
    void writeSpectrum(const QString& sample, const char* method, const std::string& demoSample = kA, int keep = -1) {
        QFile source(Probe::demoPath() + "/spectra/" + QString::fromStdString(demoSample) + "_" + method + ".txt");
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        if (keep >= 0) bytes.truncate(keep);
        QFile target(m_live + "/" + sample + "_" + method + ".txt");
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(bytes);
    }

    // The same for a name given as bytes, as an instrument may write it.
    void writeSpectrumBytes(const std::string& sample, const char* method) {
        QFile source(Probe::demoPath() + "/spectra/" + QString::fromStdString(kA) + "_" + method + ".txt");
        QVERIFY(source.open(QIODevice::ReadOnly));
        std::ofstream target(QFile::encodeName(m_live).toStdString() + "/" + sample + "_" + method + ".txt",
                             std::ios::binary);
        QVERIFY(target.is_open());
        target << source.readAll().toStdString();
    }

    // Starts live analysis as the user does: the Live action, then the folder.
    void startLive(ModalDriver& driver, ApplicationGUI& window) {
        driver.chooseNextFile(m_live);
        window.findChild<QAction*>(QStringLiteral("actionLive_Analysis"))->trigger();
        QVERIFY(driver.allAnswered());
        QVERIFY(Probe::liveMode(window));
    }

    // Live analysis on a folder whose two points (P1 and P2 unless named)
    // are both fitted, with no batch going on.
    void startLiveWithTwoFittedPoints(ModalDriver& driver, ApplicationGUI& window, const QString& first = "P1",
                                      const QString& second = "P2") {
        startLive(driver, window);
        for (const QString& sample : {first, second}) {
            writeSpectrum(sample, "RBS");
            writeSpectrum(sample, "NRA");
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished(window, first.toStdString()) && finished(window, second.toStdString()) &&
                                     !Probe::running(window),
                                 kBoundMs);
    }

    static bool finished(const ApplicationGUI& window, const std::string& sample) {
        return Probe::status(window, sample) == std::optional<FitStatus>(FitStatus::Finished);
    }

    static QString messages(ApplicationGUI& window) {
        return window.findChild<QTextEdit*>(QStringLiteral("textEdit_status"))->toPlainText();
    }

    QStringList listed(ApplicationGUI& window) {
        QStringList names;
        auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
        return names;
    }

    QString status(ApplicationGUI& window) {
        return window.findChild<QLabel*>(QStringLiteral("statusText"))->text();
    }

    QAction* action(ApplicationGUI& window, const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    // Clicks the sample's row and presses Delete.
    void pressDeleteOn(ApplicationGUI& window, const QString& sample) {
        auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        QListWidgetItem* item = list->findItems(sample, Qt::MatchExactly).value(0);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{item});
        QTest::keyClick(list, Qt::Key_Delete);
    }

    // Files > Save project as, into path; the project as written.
    void saveProjectAs(ModalDriver& driver, ApplicationGUI& window, const QString& path) {
        QFile::remove(path);  // of an earlier row: the dialog would ask to replace it
        driver.chooseNextFile(path);
        action(window, "actionSave_project_as")->trigger();
        QVERIFY(driver.allAnswered());
    }

    static std::vector<std::string> savedSampleList(const QString& path) {
        dorvane::InputConfig written;
        written.loadConfig(path.toStdString());
        return std::get<std::vector<std::string>>(written.analysis.get("Sample_list"));
    }

    // Settings > Dorvane Settings, at the tab named `tab`. The driver meets
    // the modal dialog at once and leaves it open: met later, once a chooser
    // or a box over it has closed, it would be closed as a box is.
    dorvane::SettingsDialog* openSettingsAt(ModalDriver& driver, ApplicationGUI& window, const QString& tab) {
        driver.answerNext([](QWidget*) {});
        action(window, "actionDorvane_Settings")->trigger();
        auto* dialog = window.findChild<dorvane::SettingsDialog*>();
        if (!dialog || !dialog->isVisible()) return nullptr;
        if (!QTest::qWaitFor([&driver] { return driver.allAnswered(); }, kBoundMs)) return nullptr;
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == tab) tabs->setCurrentIndex(index);
        }
        return tabs->tabText(tabs->currentIndex()) == tab ? dialog : nullptr;
    }

    // The settings dialog's question before Close drops what Save did not take, as boxTexts gives it.
    static QString unsavedSettingsQuestion() {
        return dorvane::guitest::kUnsavedSettingsTitle + ": " + dorvane::guitest::kUnsavedSettingsQuestion;
    }

    static QPushButton* settingsButton(dorvane::SettingsDialog& dialog, QDialogButtonBox::StandardButton button) {
        return dialog.findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(button);
    }

    // The box of a Save that live analysis refuses, naming what the edit changed.
    static QString liveRefusal(const QString& changed) {
        return "Settings: Cannot " + changed + " while live analysis is running. Please stop live analysis first.";
    }

    // The File_Suffix of the project's method.
    static QString methodSuffix(ApplicationGUI& window, const std::string& method) {
        const auto& methods = std::get<std::shared_ptr<dorvane::SettingTable>>(Probe::config(window).iba.get("Methods"));
        const auto& settings = std::get<dorvane::SettingIBAMethod>(methods->map.at(method));
        return QString::fromStdString(std::get<std::string>(settings.map.at("File_Suffix")));
    }

    // The map the viewer shows once the user picked "Fit Status" (after
    // another view: the window starts on it without showing it).
    static QwtPlot* fitStatusMap(ApplicationGUI& window) {
        auto* viewerMode = window.findChild<QComboBox*>(QStringLiteral("comboBox"));
        viewerMode->setCurrentText(QStringLiteral("Point (1D)"));
        viewerMode->setCurrentText(QStringLiteral("Fit Status"));
        QWidget* area = window.findChild<QWidget*>(QStringLiteral("plot_area_2"));
        for (PlotWidget* view : area->findChildren<PlotWidget*>()) {
            if (view->isVisible()) return view->plot();
        }
        return nullptr;
    }

    // Every point drawn on a map, ordered by position.
    static QList<QPointF> mapDots(QwtPlot* map) {
        QList<QPointF> points;
        for (QwtPlotItem* item : map->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            const auto* curve = static_cast<QwtPlotCurve*>(item);
            for (std::size_t i = 0; i < curve->dataSize(); ++i) points << curve->sample(i);
        }
        std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
            return std::make_pair(a.x(), a.y()) < std::make_pair(b.x(), b.y());
        });
        return points;
    }

    // Stop, as the user ends the session.
    void stopLive(ApplicationGUI& window) {
        action(window, "actionAbort_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Probe::liveMode(window) && !Probe::running(window), kBoundMs);
    }

    // Sample and status of every row of a project file, in file order.
    static std::vector<std::pair<std::string, FitStatus>> resultRowsIn(const QString& path) {
        dorvane::ProjectResults file = dorvane::readProjectFile(path.toStdString());
        std::vector<std::pair<std::string, FitStatus>> rows;
        for (const dorvane::ResultRow& row : dorvane::projectResults(file)) rows.emplace_back(row.first, row.second.status);
        return rows;
    }

    QTemporaryDir m_folder;
    QString m_live;

private slots:
    void init() {
        m_live = m_folder.path() + "/live";
        QDir(m_live).removeRecursively();
        QVERIFY(QDir().mkpath(m_live));
    }

    void scanFindsSamplesWithEveryMethodFile() {
        auto window = makeWindow();
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        writeSpectrum("P2", "RBS");
        writeSpectrum("", "RBS");     // no base name
        writeSpectrum("p3", "NRA");
        QFile::rename(m_live + "/P2_RBS.txt", m_live + "/p3_rbs.txt");  // other case: not this method's file
        writeSpectrum("P2", "RBS");
        QString error;
        QCOMPARE(window->scanSampleFiles(m_live, &error), std::vector<std::string>{"P1"});
        QVERIFY(error.isEmpty());
        writeSpectrum("P2", "NRA");
        QCOMPARE(window->scanSampleFiles(m_live, &error), (std::vector<std::string>{"P1", "P2"}));
        QVERIFY(window->scanSampleFiles(m_live + "/gone", &error).empty());
        QCOMPARE(error, QStringLiteral("Folder not found."));
    }

    // Files appear one by one; one of them grows between polls; more arrive
    // during a batch; the folder disappears for a while.
    void liveFolderFitsStableSamplesInBatches() {
        ModalDriver driver;
        auto window = makeWindow();
        writeSpectrum("P2", "RBS");
        writeSpectrum("P2", "NRA");
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        Probe::setLiveFolder(*window, m_live);

        Probe::pollLive(*window);  // seen once: the instrument may still write them
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        QVERIFY(!Probe::running(*window));
        QCOMPARE(status(*window), QStringLiteral("Live analysis: waiting for new files..."));

        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        QCOMPARE(Probe::knownLiveSamples(*window), (std::vector<std::string>{"P1", "P2"}));
        QCOMPARE(status(*window), QStringLiteral("Live analysis is running..."));

        // During the batch: P3 arrives half-written and grows.
        writeSpectrum("P3", "RBS");
        writeSpectrum("P3", "NRA", kA, 100);
        Probe::pollLive(*window);
        writeSpectrum("P3", "NRA");
        Probe::pollLive(*window);
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(status(*window), QStringLiteral("Live analysis: waiting for new files..."));
        QVERIFY(Probe::liveMode(*window));
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->isEnabled());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("actionAbort_Analysis"))->isEnabled());
        QCOMPARE(*Probe::status(*window, "P1"), FitStatus::Finished);
        QCOMPARE(Probe::endOfRunExports(*window), 0);  // waits for the end of live analysis

        Probe::pollLive(*window);  // the grown file is now unchanged since the last poll
        QVERIFY(Probe::running(*window));
        QCOMPARE(Probe::knownLiveSamples(*window), (std::vector<std::string>{"P1", "P2", "P3"}));
        QVERIFY(Probe::waitForRunEnd(*window));

        QVERIFY(QDir(m_live).removeRecursively());
        Probe::pollLive(*window);
        QCOMPARE(status(*window), QStringLiteral("Live analysis: Folder not found."));
        QVERIFY(QDir().mkpath(m_live));
        writeSpectrum("P4", "RBS");
        writeSpectrum("P4", "NRA");
        Probe::pollLive(*window);
        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        QCOMPARE(Probe::knownLiveSamples(*window), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
        QVERIFY(Probe::waitForRunEnd(*window));

        window->abortAnalysis();  // waiting for files: no wait, the solver stays
        QVERIFY(!Probe::liveMode(*window));
        QVERIFY(Probe::solver(*window));
        QCOMPARE(status(*window), QStringLiteral("Live analysis stopped."));
        QCOMPARE(Probe::endOfRunExports(*window), 1);
        QVERIFY(window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->isEnabled());
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // An instrument that paused in mid-file got half a spectrum fitted, and
    // the sample was never fitted again once the file was complete.
    void sampleWhoseFilesChangeAfterItsFitIsFittedAgain() {
        ModalDriver driver;
        auto window = makeWindow();
        // A file rewritten with the same size in the same millisecond differs
        // only in a stamp these polls are given.
        QMap<QString, qint64> laterWrites;
        Probe::setLiveFileStamps(*window, [&laterWrites](const QString& path) {
            auto stamp = dorvane::liveFileStamp(path);
            stamp.modified += laterWrites.value(QFileInfo(path).fileName());
            return stamp;
        });
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA", kA, 100);  // the instrument pauses here
        Probe::setLiveFolder(*window, m_live);
        Probe::pollLive(*window);
        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        QVERIFY(Probe::waitForRunEnd(*window));

        writeSpectrum("P1", "NRA");  // and goes on writing
        Probe::pollLive(*window);    // still changing: not yet
        QVERIFY(!Probe::running(*window));
        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        QCOMPARE(status(*window), QStringLiteral("Live analysis is running..."));
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(*Probe::status(*window, "P1"), FitStatus::Finished);

        Probe::pollLive(*window);  // unchanged since its fit: left alone
        QVERIFY(!Probe::running(*window));
        QCOMPARE(status(*window), QStringLiteral("Live analysis: waiting for new files..."));

        laterWrites["P1_RBS.txt"] = 1;
        Probe::pollLive(*window);
        QVERIFY(!Probe::running(*window));
        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        QCOMPARE(Probe::knownLiveSamples(*window), std::vector<std::string>{"P1"});
        QVERIFY(Probe::waitForRunEnd(*window));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // A spectrum cut short, as one still being written is, is fitted on the
    // channels it holds. The batches of a live session are one run: it hears
    // once per method and measured length that a region of interest reaches
    // past them, naming the first file of that length; a new session hears
    // it again.
    void aRegionPastTheMeasuredChannelsIsToldOncePerLiveSession() {
        ModalDriver driver;
        auto window = makeWindow();
        QFile demo(Probe::demoPath() + "/spectra/" + QString::fromStdString(kA) + "_RBS.txt");
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QByteArray whole = demo.readAll();
        const auto writeCut = [&](const QString& sample, const char* firstLeftOut) {
            writeSpectrum(sample, "RBS", kA, whole.indexOf(firstLeftOut) + 1);
            writeSpectrum(sample, "NRA");
        };
        const auto fitNewPoints = [&](const std::vector<std::string>& samples) {
            Probe::pollLive(*window);
            Probe::pollLive(*window);
            QVERIFY(Probe::running(*window));
            QVERIFY(Probe::waitForRunEnd(*window));
            for (const std::string& sample : samples) QVERIFY2(finished(*window, sample), sample.c_str());
            QCoreApplication::processEvents();
        };
        const auto told = [&](const QString& sample, int channels) {
            return messages(*window).count(
                QStringLiteral("ROI 20 to 380 of method RBS extends past the measured channels (0 to %1) of spectrum "
                               "file: %2/%3_RBS.txt; its channels 20 to %1 are scored, here and in every spectrum of "
                               "method RBS with %4 channels.")
                    .arg(channels - 1)
                    .arg(m_live, sample)
                    .arg(channels));
        };
        const auto toldOfAny = [&] { return messages(*window).count(QStringLiteral("extends past the measured")); };

        writeCut("P1", "\n300 ");
        Probe::setLiveFolder(*window, m_live);
        fitNewPoints({"P1"});
        writeCut("P2", "\n300 ");
        fitNewPoints({"P2"});
        writeCut("P3", "\n250 ");
        fitNewPoints({"P3"});
        QCOMPARE(told("P1", 300), 1);
        QCOMPARE(told("P3", 250), 1);
        QCOMPARE(toldOfAny(), 2);

        window->abortAnalysis();
        QVERIFY(!Probe::liveMode(*window));
        window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"))->clear();
        Probe::setLiveFolder(*window, m_live);
        fitNewPoints({"P1", "P2", "P3"});
        QCOMPARE(toldOfAny(), 2);
        QCOMPARE(told("P3", 250), 1);
        window->abortAnalysis();
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // A poll while the previous scan still reads the folder starts no second
    // scan; a scan of a session that ended meanwhile is dropped.
    void pollsWaitForTheScanAndDropAnEndedSessionsScan() {
        auto window = makeWindow();
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        std::atomic<bool> release{false};
        std::atomic<int> stamped{0};
        Probe::setLiveFileStamps(*window, [&](const QString& path) {
            while (!release.load()) std::this_thread::yield();
            ++stamped;
            return dorvane::liveFileStamp(path);
        });
        Probe::setLiveFolder(*window, m_live);
        window->pollLiveFolder();
        QVERIFY(Probe::liveScanPending(*window));
        window->pollLiveFolder();  // the scan is still held
        Probe::setLiveFolder(*window, m_live);  // a new session starts meanwhile
        release = true;
        Probe::pollLive(*window);  // takes the old session's scan and drops it
        QCOMPARE(stamped.load(), 2);
        QVERIFY(listed(*window) != QStringList{"P1"});
        Probe::pollLive(*window);
        QCOMPARE(stamped.load(), 4);
        QCOMPARE(listed(*window), QStringList{"P1"});
        QVERIFY(!Probe::running(*window));  // seen once in this session: the files may still grow
    }

    // An abort during a live batch: no poll starts a batch while the abort
    // waits, and the run is exported once.
    void abortDuringLiveBatch() {
        ModalDriver driver;
        auto window = makeWindow();
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        Probe::setLiveFolder(*window, m_live);
        Probe::pollLive(*window);
        Probe::pollLive(*window);
        QVERIFY(Probe::running(*window));
        writeSpectrum("P2", "RBS");
        writeSpectrum("P2", "NRA");
        Probe::pollLive(*window);
        Probe::pollLive(*window);  // P2 pending
        QTimer::singleShot(0, window.get(), [&] { window->pollLiveFolder(); });
        window->abortAnalysis();
        QVERIFY(Probe::waitForRunEnd(*window));
        QVERIFY(!Probe::running(*window));
        QVERIFY(!Probe::liveMode(*window));
        QVERIFY(!Probe::liveTimerActive(*window));
        QVERIFY(!Probe::status(*window, "P2"));
        QCOMPARE(Probe::endOfRunExports(*window), 1);
        // The batch's completion may be handled inside the abort's wait or after it.
        QVERIFY(status(*window).startsWith(QStringLiteral("Analysis aborted: ")) ||
                status(*window) == QStringLiteral("Live analysis stopped."));
    }

    // The first point of a session is the only one on the Fit Status map: it
    // lies where its name puts it, in the middle of axes that read its
    // coordinates, not at the corner of a unit square around the origin.
    void firstPointOfASessionLiesAtItsPosition() {
        ModalDriver driver;
        auto window = makeShownWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QwtPlot* map = fitStatusMap(*window);
        QVERIFY(map && map->axisTitle(QwtPlot::xBottom).text() == QStringLiteral("X position"));

        startLive(driver, *window);
        writeSpectrum("Map_2000_X_3000_Y", "RBS");
        writeSpectrum("Map_2000_X_3000_Y", "NRA");
        QTRY_COMPARE_WITH_TIMEOUT(listed(*window), QStringList{QStringLiteral("Map_2000_X_3000_Y")}, kBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(mapDots(map), QList<QPointF>{QPointF(0.002, 0.003)}, kBoundMs);
        for (const auto& [axis, value] : {std::pair<int, double>{QwtPlot::xBottom, 0.002}, {QwtPlot::yLeft, 0.003}}) {
            const QwtScaleDiv& range = map->axisScaleDiv(axis);
            const double third = range.range() / 3.0;
            const QString shown =
                QString("%1 shown on %2 to %3").arg(value).arg(range.lowerBound()).arg(range.upperBound());
            QVERIFY2(range.lowerBound() + third < value && value < range.upperBound() - third, qPrintable(shown));
            QVERIFY2(range.range() < 0.011, qPrintable(shown));
        }

        window->abortAnalysis();
        QVERIFY(Probe::waitForRunEnd(*window));
        QVERIFY(!Probe::liveMode(*window));
    }

    // A refused live batch shows one box however many polls fire meanwhile.
    void refusedLiveBatchShowsOneBox() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::config(*window).analysis.set({{"Parameters", std::vector<dorvane::ParameterEntry>{}}}, false);
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        Probe::setLiveFolder(*window, m_live);
        Probe::pollLive(*window);
        driver.answerNext([&](QWidget* box) {
            writeSpectrum("P2", "RBS");
            writeSpectrum("P2", "NRA");
            window->pollLiveFolder();
            window->pollLiveFolder();
            static_cast<QDialog*>(box)->accept();
        });
        Probe::pollLive(*window);
        QCOMPARE(Probe::boxTexts(driver).size(), 1);
        QVERIFY(!Probe::running(*window));
        QVERIFY(Probe::liveMode(*window));
    }

    // A point whose file changed is being fitted again when the user stops the
    // session: the session's result project holds it with its earlier
    // result, as the window does once the stop has given that back.
    void stopDuringARefitExportsEveryPoint() {
        ModalDriver driver;
        auto window = makeWindow();
        const QString results = m_folder.path() + "/results-of-refit";
        Probe::config(*window).analysis.set({{"Export_dorv", true}, {"Result_dir", results.toStdString()}}, false);
        startLiveWithTwoFittedPoints(driver, *window);
        const double earlierChi2 = Probe::entry(*window, "P1")->chi2;

        BatchHold hold;
        writeSpectrum("P1", "RBS", kB);  // the instrument wrote the file again
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);
        QCOMPARE(*Probe::status(*window, "P1"), FitStatus::InQueue);
        QTimer::singleShot(0, window.get(), [&hold] { hold.release(); });
        stopLive(*window);

        QTRY_VERIFY_WITH_TIMEOUT(!Probe::boxTexts(driver).isEmpty(), kBoundMs);
        const QStringList boxes = Probe::boxTexts(driver);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().startsWith(QStringLiteral("Live analysis finished: Live analysis finished. Fit results "
                                                         "are saved in:\n") + results + "/Result_"),
                 qPrintable(boxes.front()));
        const QStringList written = QDir(results).entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(resultRowsIn(results + "/" + written.front()),
                 (std::vector<std::pair<std::string, FitStatus>>{{"P1", FitStatus::Finished},
                                                                 {"P2", FitStatus::Finished}}));
        QCOMPARE(*Probe::status(*window, "P1"), FitStatus::Finished);
        QCOMPARE(Probe::entry(*window, "P1")->chi2, earlierChi2);
        // Once the export is written, the status line says the session is stopped, not how its last batch ended.
        QTRY_VERIFY_WITH_TIMEOUT(status(*window) != QStringLiteral("Exporting results..."), kBoundMs);
        QCOMPARE(status(*window), QStringLiteral("Live analysis stopped."));
    }

    // A run fails or is aborted, then a live session on a folder where
    // nothing comes is stopped: once its export has ended, what the window
    // says is the session's, and no word of the run before it.
    void aStoppedLiveSessionSaysNothingOfTheRunBefore_data() {
        QTest::addColumn<bool>("abortTheRun");
        QTest::addColumn<QString>("runEnd");  // how the status line begins at the run's end
        QTest::newRow("after a failed run") << false << QStringLiteral("Analysis failed: ");
        QTest::newRow("after an aborted run") << true << QStringLiteral("Analysis aborted: ");
    }
    void aStoppedLiveSessionSaysNothingOfTheRunBefore() {
        QFETCH(bool, abortTheRun);
        QFETCH(QString, runEnd);
        // Opening the project makes its folder current; the other tests here
        // find the reference file in the folder current before.
        struct CurrentFolderKept {
            QString folder = QDir::currentPath();
            ~CurrentFolderKept() { QDir::setCurrent(folder); }
        } currentFolderKept;
        dorvane::guitest::ProjectOptions options;
        options.exportDorv = true;
        dorvane::guitest::TwoProjects projects(options);
        auto window = dorvane::guitest::windowWithProject(projects.first());
        ModalDriver driver;
        // The last box of an end is its export's notice, which names the saved files.
        const auto noticeCame = [&driver](const QString& title) {
            for (const dorvane::guitest::ModalRecord& box : dorvane::guitest::boxes(driver)) {
                if (box.title == title && box.text.contains(QStringLiteral(" saved in:\n"))) return true;
            }
            return false;
        };
        const auto exported = [&window, this] { return status(*window) != QStringLiteral("Exporting results..."); };

        {
            BatchHold batches(abortTheRun ? BatchHold::Released::Simulates : BatchHold::Released::Fails);
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(batches.entered() > 0, kBoundMs);
            if (abortTheRun) {
                // Let go once the abort waits for the batch.
                QTimer::singleShot(0, window.get(), [&batches] { batches.release(); });
                action(*window, "actionAbort_Analysis")->trigger();
            } else {
                batches.release();
            }
            QTRY_VERIFY_WITH_TIMEOUT(noticeCame(abortTheRun ? "Analysis aborted" : "Analysis failed") && exported(),
                                     kBoundMs);
        }
        const QString earlier = status(*window);
        QVERIFY2(earlier.startsWith(runEnd), qPrintable(earlier));

        driver.clearSeen();
        driver.chooseNextFile(m_live);  // empty: nothing is fitted in this session
        action(*window, "actionLive_Analysis")->trigger();
        QVERIFY(driver.allAnswered());
        QVERIFY(Probe::liveMode(*window));
        action(*window, "actionAbort_Analysis")->trigger();
        QVERIFY(!Probe::liveMode(*window));
        QTRY_VERIFY_WITH_TIMEOUT(noticeCame("Live analysis finished") && exported(), kBoundMs);

        QCOMPARE(status(*window), QStringLiteral("Live analysis stopped."));
        const QStringList told = Probe::boxTexts(driver);
        QCOMPARE(told.size(), 1);
        // The session fitted nothing: its file holds no fit result.
        QVERIFY2(told.front().startsWith(QStringLiteral(
                     "Live analysis finished: Live analysis finished. The session is saved in:\n")),
                 qPrintable(told.front()));
    }

    // A live session in which no point is fitted says so at its end, the
    // second session of the window as the first: the session is saved, no
    // point was fitted so there is no workbook, and nothing failed to be
    // written, whatever a session before it fitted.
    void aSessionThatFitsNoPointSaysSoWhateverCameBefore_data() {
        QTest::addColumn<bool>("afterAFittingSession");
        QTest::addColumn<bool>("aPointFails");
        QTest::newRow("the first session, its point fails") << false << true;
        QTest::newRow("after a session that fitted, no point comes") << true << false;
        QTest::newRow("after a session that fitted, its point fails") << true << true;
    }
    void aSessionThatFitsNoPointSaysSoWhateverCameBefore() {
        QFETCH(bool, afterAFittingSession);
        QFETCH(bool, aPointFails);
        ModalDriver driver;
        auto window = makeWindow();
        const QString results = m_folder.path() + "/results-of-sessions";
        QDir(results).removeRecursively();
        Probe::config(*window).analysis.set(
            {{"Export_dorv", true}, {"Export_xlsx", true}, {"Result_dir", results.toStdString()}}, false);
        const auto sessionEnded = [&] {
            return !Probe::boxTexts(driver).isEmpty() && status(*window) != QStringLiteral("Exporting results...");
        };
        if (afterAFittingSession) {
            startLiveWithTwoFittedPoints(driver, *window);
            stopLive(*window);
            QTRY_VERIFY_WITH_TIMEOUT(sessionEnded(), kBoundMs);
            const QString fitted = Probe::boxTexts(driver).front();
            QVERIFY2(fitted.startsWith(QStringLiteral("Live analysis finished: Live analysis finished. Fit results are "
                                                      "saved in:\n")) &&
                         fitted.endsWith(QStringLiteral(".xlsx")),
                     qPrintable(fitted));
            driver.clearSeen();
            m_live = m_folder.path() + "/live-again";
            QDir(m_live).removeRecursively();
            QVERIFY(QDir().mkpath(m_live));
        }
        startLive(driver, *window);
        if (aPointFails) {
            for (const char* method : {"RBS", "NRA"}) {
                QFile spectrum(m_live + "/Q_" + method + ".txt");
                QVERIFY(spectrum.open(QIODevice::WriteOnly));
                spectrum.write("no counts in here\n");
            }
            QTRY_VERIFY_WITH_TIMEOUT(Probe::status(*window, "Q") == std::optional<FitStatus>(FitStatus::Error) &&
                                         !Probe::running(*window),
                                     kBoundMs);
        }
        // The list shows the folder's points, and no point of another folder.
        QTRY_COMPARE_WITH_TIMEOUT(listed(*window), aPointFails ? QStringList{"Q"} : QStringList(), kBoundMs);
        stopLive(*window);
        QTRY_VERIFY_WITH_TIMEOUT(sessionEnded(), kBoundMs);

        QCOMPARE(status(*window), QStringLiteral("Live analysis stopped."));
        const QStringList written = QDir(results).entryList({"Result_*"}, QDir::Files, QDir::Name);
        QCOMPARE(written.filter(".xlsx").size(), afterAFittingSession ? 1 : 0);
        const QString project = results + "/" + written.filter(".dorv").last();
        QCOMPARE(Probe::boxTexts(driver),
                 QStringList{"Live analysis finished: Live analysis finished. The session is saved in:\n" + project +
                             "\n\nNo point was fitted, so there is no workbook."});
    }

    // A batch the project refuses is told once; its points wait, and are
    // fitted, with the points that came after them, once the user has mended
    // the project.
    void refusedLiveBatchIsFittedOnceTheProjectIsMended_data() {
        QTest::addColumn<bool>("referenceMissing");
        QTest::newRow("no free parameter, mended in the settings") << false;
        QTest::newRow("reference file missing, and back") << true;
    }
    void refusedLiveBatchIsFittedOnceTheProjectIsMended() {
        QFETCH(bool, referenceMissing);
        ModalDriver driver;
        auto window = makeWindow();
        const QString reference = QDir::currentPath() + "/dummy_reference.txt";
        const QString away = reference + ".away";
        if (referenceMissing) {
            QVERIFY(QFile::rename(reference, away));
        } else {
            auto parameters = std::get<std::vector<dorvane::ParameterEntry>>(
                Probe::config(*window).analysis.get("Parameters"));
            for (dorvane::ParameterEntry& parameter : parameters) parameter.status = "FIXED";
            auto links = std::get<std::vector<dorvane::ParameterConstraint>>(
                Probe::config(*window).analysis.get("Parameter_constraints"));
            for (dorvane::ParameterConstraint& link : links) link.status = "FIXED";
            Probe::config(*window).analysis.set({{"Parameters", parameters}, {"Parameter_constraints", links}}, false);
        }
        startLive(driver, *window);
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(!Probe::boxTexts(driver).isEmpty(), kBoundMs);
        const QString refusal = Probe::boxTexts(driver).front();
        QVERIFY2(refusal.startsWith(QStringLiteral("Validation: [Error] ")), qPrintable(refusal));
        QCOMPARE(status(*window), QStringLiteral("Live analysis: 1 sample waits until the project can be fitted."));

        // Polls go on; the points that came later wait too, and nothing asks again.
        writeSpectrum("P2", "RBS");
        writeSpectrum("P2", "NRA");
        QTRY_COMPARE_WITH_TIMEOUT(status(*window),
                                  QStringLiteral("Live analysis: 2 samples wait until the project can be fitted."),
                                  kBoundMs);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        QVERIFY(!Probe::status(*window, "P1"));
        QCOMPARE(Probe::boxTexts(driver), QStringList{refusal});

        if (referenceMissing) {
            QVERIFY(QFile::rename(away, reference));
        } else {
            driver.answerNext([](QWidget* widget) {
                auto* dialog = qobject_cast<dorvane::SettingsDialog*>(widget);
                QVERIFY(dialog != nullptr);
                dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"))->item(0, 1)->setCheckState(
                    Qt::Checked);
                dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))
                    ->button(QDialogButtonBox::Save)
                    ->click();
            });
            action(*window, "actionDorvane_Settings")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P1") && finished(*window, "P2"), kBoundMs);
        QCOMPARE(Probe::boxTexts(driver), QStringList{refusal});
        stopLive(*window);
    }

    // A point arrives while the settings dialog is open over a live session,
    // which is saved without an edit and then stopped: the window lists both
    // points and Save project as writes both, whether the window took the new
    // point under the dialog or once it had closed.
    void settingsSavedDuringALiveSessionKeepTheArrivedPoint() {
        ModalDriver driver;
        auto window = makeWindow();
        startLive(driver, *window);
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P1") && !Probe::running(*window), kBoundMs);

        driver.answerNext([&](QWidget* widget) {
            auto* dialog = qobject_cast<dorvane::SettingsDialog*>(widget);
            QVERIFY(dialog != nullptr);
            writeSpectrum("P2", "RBS");
            writeSpectrum("P2", "NRA");
            const std::vector<std::string> both{"P1", "P2"};
            QTRY_VERIFY_WITH_TIMEOUT(listed(*window).contains("P2") || Probe::heldLiveScanSamples(*window) == both,
                                     kBoundMs);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
        action(*window, "actionDorvane_Settings")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P2") && !Probe::running(*window), kBoundMs);
        stopLive(*window);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));

        const QString saved = m_folder.path() + "/live-session.dorv";
        driver.chooseNextFile(saved);
        action(*window, "actionSave_project_as")->trigger();
        QVERIFY(driver.allAnswered());
        dorvane::InputConfig written;
        written.loadConfig(saved.toStdString());
        QCOMPARE(std::get<std::vector<std::string>>(written.analysis.get("Sample_list")),
                 (std::vector<std::string>{"P1", "P2"}));
        QCOMPARE(resultRowsIn(saved), (std::vector<std::pair<std::string, FitStatus>>{{"P1", FitStatus::Finished},
                                                                                       {"P2", FitStatus::Finished}}));
    }

    // Settings > Dorvane Settings during a live session, Load Samples... of
    // another folder's spectra, Save: refused, as the session reads its points
    // from the folder it watches; the dialog keeps the loaded folder and
    // list. The next point is fitted from the watched folder, and the project
    // saved after the session names that folder and its points.
    void settingsSaveThatWouldMoveTheLiveSpectraIsRefused() {
        ModalDriver driver;
        auto window = makeWindow();
        startLiveWithTwoFittedPoints(driver, *window);

        const QString other = m_folder.path() + "/other";
        QDir(other).removeRecursively();
        QVERIFY(QDir().mkpath(other));
        for (const char* method : {"RBS", "NRA"}) {
            QVERIFY(QFile::copy(Probe::demoPath() + "/spectra/" + QString::fromStdString(kB) + "_" + method + ".txt",
                                other + "/Q_0_X_0_Y_" + method + ".txt"));
        }
        dorvane::SettingsDialog* dialog = openSettingsAt(driver, *window, QStringLiteral("Analysis"));
        QVERIFY(dialog);
        driver.chooseNextFiles({other + "/Q_0_X_0_Y_NRA.txt", other + "/Q_0_X_0_Y_RBS.txt"});
        dialog->findChild<QPushButton*>(QStringLiteral("loadSamplesButton"))->click();
        QVERIFY(driver.allAnswered());
        auto* folderField = dialog->findChild<QLineEdit*>(QStringLiteral("Analysis.Spectrum_dir"));
        auto* dialogList = dialog->findChild<QListWidget*>(QStringLiteral("sampleList"));
        QCOMPARE(folderField->text(), QDir(other).absolutePath());
        QCOMPARE(dialogList->count(), 1);
        QVERIFY(Probe::boxTexts(driver).isEmpty());

        dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Save)->click();
        QCOMPARE(Probe::boxTexts(driver),
                 QStringList{liveRefusal(QStringLiteral("change the spectrum folder and the sample list"))});
        QVERIFY(dialog->isVisible());
        QCOMPARE(folderField->text(), QDir(other).absolutePath());
        QCOMPARE(dialogList->item(0)->text(), QStringLiteral("Q_0_X_0_Y"));
        QCOMPARE(QString::fromStdString(std::get<std::string>(Probe::config(*window).analysis.get("Spectrum_dir"))),
                 m_live);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        // Close asks before dropping what Save refused.
        driver.pressNext(QMessageBox::Discard);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(QDialogButtonBox::Close)->click();
        QVERIFY(!dialog->isVisible());

        writeSpectrum("P3", "RBS");
        writeSpectrum("P3", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(Probe::status(*window, "P3") && !Probe::running(*window) &&
                                     *Probe::status(*window, "P3") != FitStatus::InQueue,
                                 kBoundMs);
        QCOMPARE(*Probe::status(*window, "P3"), FitStatus::Finished);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2", "P3"}));
        stopLive(*window);

        const QString saved = m_folder.path() + "/after-live.dorv";
        saveProjectAs(driver, *window, saved);
        dorvane::InputConfig written;
        written.loadConfig(saved.toStdString());
        const QString savedFolder = QString::fromStdString(std::get<std::string>(written.analysis.get("Spectrum_dir")));
        QCOMPARE(QFileInfo(QDir(m_folder.path()).absoluteFilePath(savedFolder)).canonicalFilePath(),
                 QFileInfo(m_live).canonicalFilePath());
        QCOMPARE(savedSampleList(saved), (std::vector<std::string>{"P1", "P2", "P3"}));
        QCOMPARE(Probe::boxTexts(driver), (QStringList{liveRefusal(QStringLiteral("change the spectrum folder and the "
                                                                                  "sample list")),
                                                       unsavedSettingsQuestion()}));
    }

    // Live on a folder with two fitted points, idle. Settings > Dorvane
    // Settings, the NRA method's File_Suffix typed as "NRA.dat", Save: refused,
    // since other files would make the folder's points and the fitted ones
    // would leave the list; the dialog keeps the typed suffix. The folder is
    // scanned on with the suffixes it had: the two points stay on the list and
    // the map with the one that arrives next, and the project saved after the
    // session names the three with their results.
    void settingsSaveThatWouldMakeOtherFilesAPointsIsRefused() {
        const QString suffixChanged = QStringLiteral("change a measurement method's File_Suffix");
        ModalDriver driver;
        auto window = makeShownWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QwtPlot* map = fitStatusMap(*window);
        QVERIFY(map);
        startLiveWithTwoFittedPoints(driver, *window, "Live_0_X_0_Y", "Live_500_X_0_Y");
        QTRY_COMPARE_WITH_TIMEOUT(mapDots(map), (QList<QPointF>{{0.0, 0.0}, {0.0005, 0.0}}), kBoundMs);

        dorvane::SettingsDialog* dialog = openSettingsAt(driver, *window, QStringLiteral("IBA"));
        QVERIFY(dialog);
        auto* suffix = dialog->findChild<QLineEdit*>(QStringLiteral("IBA.Methods.NRA.File_Suffix"));
        QVERIFY(suffix && suffix->isVisible());
        suffix->setFocus();
        suffix->selectAll();
        QTest::keyClicks(suffix, QStringLiteral("NRA.dat"));
        QCOMPARE(suffix->text(), QStringLiteral("NRA.dat"));
        settingsButton(*dialog, QDialogButtonBox::Save)->click();
        QCOMPARE(Probe::boxTexts(driver), QStringList{liveRefusal(suffixChanged)});
        QVERIFY(dialog->isVisible());
        QCOMPARE(suffix->text(), QStringLiteral("NRA.dat"));
        QCOMPARE(methodSuffix(*window, "NRA"), QStringLiteral("NRA.txt"));
        driver.pressNext(QMessageBox::Discard);
        settingsButton(*dialog, QDialogButtonBox::Close)->click();
        QVERIFY(!dialog->isVisible());

        writeSpectrum("Live_1000_X_0_Y", "RBS");
        writeSpectrum("Live_1000_X_0_Y", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "Live_1000_X_0_Y") && !Probe::running(*window), kBoundMs);
        QCOMPARE(listed(*window), (QStringList{"Live_0_X_0_Y", "Live_1000_X_0_Y", "Live_500_X_0_Y"}));
        QTRY_COMPARE_WITH_TIMEOUT(mapDots(map), (QList<QPointF>{{0.0, 0.0}, {0.0005, 0.0}, {0.001, 0.0}}), kBoundMs);
        stopLive(*window);

        const QString saved = m_folder.path() + "/after-live.dorv";
        saveProjectAs(driver, *window, saved);
        QCOMPARE(savedSampleList(saved),
                 (std::vector<std::string>{"Live_0_X_0_Y", "Live_1000_X_0_Y", "Live_500_X_0_Y"}));
        QCOMPARE(resultRowsIn(saved), (std::vector<std::pair<std::string, FitStatus>>{
                                          {"Live_0_X_0_Y", FitStatus::Finished},
                                          {"Live_1000_X_0_Y", FitStatus::Finished},
                                          {"Live_500_X_0_Y", FitStatus::Finished}}));
        QCOMPARE(Probe::boxTexts(driver), (QStringList{liveRefusal(suffixChanged), unsavedSettingsQuestion()}));
    }

    // Live on a folder with two fitted points; Settings > Dorvane Settings,
    // a double-click on the spectrum folder and the watched folder chosen
    // again, written another way. It is the same folder: Save takes it and
    // the project goes on naming the watched folder as it did, also in the
    // project saved after the session. Another folder is refused.
    void theWatchedFolderChosenAgainIsNoChange_data() {
        // Below the test's folder: what is typed into the folder chooser and
        // what the field shows then (the chooser tidies the path it gives).
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("trailing slash") << "live/" << "live" << false;
        QTest::newRow("dot step") << "./live" << "live" << false;
        QTest::newRow("symbolic link") << "link" << "link" << false;
        QTest::newRow("another folder") << "other" << "other" << true;
    }
    void theWatchedFolderChosenAgainIsNoChange() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        QFile::remove(m_folder.path() + "/link");
        QVERIFY(QFile::link(m_live, m_folder.path() + "/link"));
        QVERIFY(QDir().mkpath(m_folder.path() + "/other"));
        ModalDriver driver;
        auto window = makeWindow();
        startLiveWithTwoFittedPoints(driver, *window);

        dorvane::SettingsDialog* dialog = openSettingsAt(driver, *window, QStringLiteral("Analysis"));
        QVERIFY(dialog);
        auto* folderField = dialog->findChild<QLineEdit*>(QStringLiteral("Analysis.Spectrum_dir"));
        QVERIFY(folderField && folderField->isVisible());
        QCOMPARE(folderField->text(), m_live);
        driver.chooseNextFile(m_folder.path() + "/" + typed);
        QTest::mouseDClick(folderField, Qt::LeftButton);
        QVERIFY(driver.allAnswered());
        QCOMPARE(folderField->text(), m_folder.path() + "/" + shown);
        settingsButton(*dialog, QDialogButtonBox::Save)->click();
        const auto watched = [&window] {
            return QString::fromStdString(std::get<std::string>(Probe::config(*window).analysis.get("Spectrum_dir")));
        };
        QCOMPARE(watched(), m_live);
        if (refused) {
            QCOMPARE(Probe::boxTexts(driver), QStringList{liveRefusal(QStringLiteral("change the spectrum folder"))});
            QVERIFY(dialog->isVisible());
            QCOMPARE(folderField->text(), m_folder.path() + "/" + shown);
            driver.pressNext(QMessageBox::Discard);
            settingsButton(*dialog, QDialogButtonBox::Close)->click();
            QCOMPARE(Probe::boxTexts(driver), (QStringList{liveRefusal(QStringLiteral("change the spectrum folder")),
                                                           unsavedSettingsQuestion()}));
            QVERIFY(!dialog->isVisible());
        } else {
            QVERIFY2(Probe::boxTexts(driver).isEmpty(), qPrintable(Probe::boxTexts(driver).join('\n')));
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        stopLive(*window);

        const QString saved = m_folder.path() + "/after-live.dorv";
        saveProjectAs(driver, *window, saved);
        dorvane::InputConfig written;
        written.loadConfig(saved.toStdString());
        QCOMPARE(QString::fromStdString(std::get<std::string>(written.analysis.get("Spectrum_dir"))), m_live);
        QCOMPARE(savedSampleList(saved), (std::vector<std::string>{"P1", "P2"}));
    }

    // Live on a folder with two fitted points, one of them deleted. Settings >
    // Dorvane Settings, a method renamed (from its group's menu) or another of
    // its settings typed, Save: taken, since every point keeps its files. A
    // rename is first refused as a run would refuse it, naming the parameters
    // still named after the old name, until Refresh from Config names them
    // after the new one. The points stay as they were (the fitted one is not
    // fitted again, the deleted one stays out) when the next point arrives,
    // and that one is fitted.
    void settingsSaveThatKeepsEveryPointsFilesIsTaken_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("method renamed") << "rename";
        QTest::newRow("method's weight typed") << "weight";
    }
    void settingsSaveThatKeepsEveryPointsFilesIsTaken() {
        QFETCH(QString, edit);
        ModalDriver driver;
        auto window = makeWindow();
        startLiveWithTwoFittedPoints(driver, *window);
        driver.pressNext(QMessageBox::Yes);
        pressDeleteOn(*window, QStringLiteral("P1"));
        QVERIFY(driver.allAnswered());
        const std::shared_ptr<dorvane::ResultEntry> fitted = Probe::entry(*window, "P2");
        QVERIFY(fitted);

        dorvane::SettingsDialog* dialog = openSettingsAt(driver, *window, QStringLiteral("IBA"));
        QVERIFY(dialog);
        QStringList boxes{"Delete Samples: Delete sample \"P1\"?"};
        if (edit == "rename") {
            auto* group = dialog->findChild<QGroupBox*>(QStringLiteral("IBA.Methods.RBS"));
            QVERIFY(group && group->isVisible());
            driver.chooseNextMenuItem(QStringLiteral("Rename Method"));
            driver.fillNextInput(QStringLiteral("Alpha"));
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, group->mapToGlobal(at));
            QApplication::sendEvent(group, &event);
            QVERIFY(driver.allAnswered());
            QCOMPARE(group->title(), QStringLiteral("Alpha"));
            settingsButton(*dialog, QDialogButtonBox::Save)->click();
            QCOMPARE(Probe::boxTexts(driver).size(), 2);
            QVERIFY2(Probe::boxTexts(driver).at(1).contains(
                         QStringLiteral("Analysis.Parameters: Unknown parameter 'RBS_particlesSr': the model has no "
                                        "parameter of this name; known names of this kind: Alpha_particlesSr, "
                                        "NRA_particlesSr.")),
                     qPrintable(Probe::boxTexts(driver).at(1)));
            boxes << Probe::boxTexts(driver).at(1);
            QVERIFY(dialog->isVisible());
            QCOMPARE(methodSuffix(*window, "RBS"), QStringLiteral("RBS.txt"));
            dialog->findChild<QPushButton*>(QStringLiteral("refreshFromConfigButton"))->click();
        } else {
            auto* weight = dialog->findChild<QLineEdit*>(QStringLiteral("IBA.Methods.RBS.Chi2Weight"));
            QVERIFY(weight && weight->isVisible());
            weight->setFocus();
            weight->selectAll();
            QTest::keyClicks(weight, QStringLiteral("2"));
        }
        settingsButton(*dialog, QDialogButtonBox::Save)->click();
        QCOMPARE(Probe::boxTexts(driver), boxes);
        QVERIFY(!dialog->isVisible());
        const auto& methods = std::get<std::shared_ptr<dorvane::SettingTable>>(Probe::config(*window).iba.get("Methods"));
        const std::string rbs = edit == "rename" ? "Alpha" : "RBS";
        QCOMPARE(methodSuffix(*window, rbs), QStringLiteral("RBS.txt"));
        QCOMPARE(std::get<double>(std::get<dorvane::SettingIBAMethod>(methods->map.at(rbs)).map.at("Chi2Weight")),
                 edit == "rename" ? 1.0 : 2.0);

        writeSpectrum("P3", "RBS");
        writeSpectrum("P3", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P3") && !Probe::running(*window), kBoundMs);
        QCOMPARE(Probe::boxTexts(driver), boxes);
        QCOMPARE(listed(*window), (QStringList{"P2", "P3"}));
        QVERIFY(!Probe::status(*window, "P1"));
        QCOMPARE(Probe::entry(*window, "P2"), fitted);
        stopLive(*window);
        const QString saved = m_folder.path() + "/after-live.dorv";
        saveProjectAs(driver, *window, saved);
        QCOMPARE(savedSampleList(saved), (std::vector<std::string>{"P2", "P3"}));
    }

    // Live on a folder with two fitted points; the user deletes one from the
    // sample list with the Delete key (the list's menu is off during live
    // analysis, as during a run). While its files stay as they were it stays out of
    // the list, of the batches and of the saved project; once they are
    // written again it is a new measurement, listed and fitted.
    void aPointDeletedDuringLiveAnalysisStaysOutUntilItsFilesChange() {
        ModalDriver driver;
        auto window = makeWindow();
        startLiveWithTwoFittedPoints(driver, *window);

        driver.pressNext(QMessageBox::Yes);
        pressDeleteOn(*window, QStringLiteral("P1"));
        QVERIFY(driver.allAnswered());
        QCOMPARE(Probe::boxTexts(driver), QStringList{"Delete Samples: Delete sample \"P1\"?"});
        QCOMPARE(listed(*window), QStringList{"P2"});
        QVERIFY(!Probe::status(*window, "P1"));

        // A point that arrives later is listed and fitted; by then the folder
        // was scanned again, and the deleted point is still left out.
        writeSpectrum("P3", "RBS");
        writeSpectrum("P3", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P3") && !Probe::running(*window), kBoundMs);
        QCOMPARE(listed(*window), (QStringList{"P2", "P3"}));
        QVERIFY(!Probe::status(*window, "P1"));
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("pushButton"))->text(),
                 QStringLiteral("Sample Points: 2"));
        const QString during = m_folder.path() + "/during-live.dorv";
        saveProjectAs(driver, *window, during);
        QCOMPARE(savedSampleList(during), (std::vector<std::string>{"P2", "P3"}));
        QCOMPARE(resultRowsIn(during), (std::vector<std::pair<std::string, FitStatus>>{{"P2", FitStatus::Finished},
                                                                                        {"P3", FitStatus::Finished}}));

        writeSpectrum("P1", "RBS", kB);  // the instrument measured the point again
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P1") && !Probe::running(*window), kBoundMs);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2", "P3"}));
        stopLive(*window);
        const QString after = m_folder.path() + "/after-live.dorv";
        saveProjectAs(driver, *window, after);
        QCOMPARE(savedSampleList(after), (std::vector<std::string>{"P1", "P2", "P3"}));
        QCOMPARE(resultRowsIn(after), (std::vector<std::pair<std::string, FitStatus>>{{"P1", FitStatus::Finished},
                                                                                       {"P2", FitStatus::Finished},
                                                                                       {"P3", FitStatus::Finished}}));
        QCOMPARE(Probe::boxTexts(driver).size(), 1);
    }

    // A live folder's file name is the only source of its sample's name: a
    // name the program cannot keep is left out and the message view says so,
    // once; the saved session reopens with every sample listed once.
    void liveFolderLeavesOutNamesItCannotKeep_data() {
        QTest::addColumn<QByteArray>("refusedName");
        QTest::addColumn<QString>("told");
        const QString refusal = QStringLiteral("[Live analysis] Sample name '%1' refused: %2; its files are left out.");
        // Qt drops a leading U+FEFF when it decodes UTF-8: listed as P1, twice.
        QTest::newRow("byte-order mark twin")
            << QByteArray("\xEF\xBB\xBFP1")
            << refusal.arg("\\uFEFFP1", "it starts with the invisible character U+FEFF (byte-order mark), which "
                                        "would be dropped from the name");
        // Listed as P9, whose spectra are not there.
        QTest::newRow("byte-order mark alone")
            << QByteArray("\xEF\xBB\xBFP9")
            << refusal.arg("\\uFEFFP9", "it starts with the invisible character U+FEFF (byte-order mark), which "
                                        "would be dropped from the name");
        QTest::newRow("control character")
            << QByteArray("P1\x01") << refusal.arg("P1\\u0001", "it contains the control character U+0001");
        QTest::newRow("C1 control character")
            << QByteArray("P1\xC2\x85") << refusal.arg("P1\\u0085", "it contains the control character U+0085");
        QTest::newRow("not UTF-8") << QByteArray("P1\xE9")
                                   << QStringLiteral("[Live analysis] 2 spectrum files of the live folder are left "
                                                     "out: their names are not valid UTF-8.");
    }

    void liveFolderLeavesOutNamesItCannotKeep() {
        QFETCH(QByteArray, refusedName);
        QFETCH(QString, told);
        ModalDriver driver;
        auto window = makeWindow();
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        writeSpectrumBytes(refusedName.toStdString(), "RBS");
        writeSpectrumBytes(refusedName.toStdString(), "NRA");
        startLive(driver, *window);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P1"), kBoundMs);
        QCOMPARE(listed(*window), QStringList{"P1"});
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("pushButton"))->text(),
                 QStringLiteral("Sample Points: 1"));
        QCOMPARE(messages(*window).count(told), 1);

        // Later polls see the same files: nothing more is said.
        writeSpectrum("P2", "RBS");
        writeSpectrum("P2", "NRA");
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P2"), kBoundMs);
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        QCOMPARE(messages(*window).count(told), 1);
        window->findChild<QAction*>(QStringLiteral("actionAbort_Analysis"))->trigger();
        QVERIFY(!Probe::liveMode(*window));

        const QString project = m_folder.path() + "/live session.dorv";
        QFile::remove(project);  // of an earlier row: the dialog would ask to replace it
        driver.chooseNextFile(project);
        window->findChild<QAction*>(QStringLiteral("actionSave"))->trigger();
        dorvane::ProjectResults saved = dorvane::readProjectFile(project.toStdString());
        QStringList rows;
        for (const dorvane::ResultRow& row : dorvane::projectResults(saved)) rows << QString::fromStdString(row.first);
        rows.sort();
        QCOMPARE(rows, (QStringList{"P1", "P2"}));

        driver.chooseNextFile(project);
        window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(window->windowTitle(), QStringLiteral("live session.dorv -- Dorvane"));
        QCOMPARE(listed(*window), (QStringList{"P1", "P2"}));
        QVERIFY(finished(*window, "P1"));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // A folder that cannot be read is not an empty one: the list stays.
    void unreadableLiveFolderSaysSoAndKeepsTheList() {
        ModalDriver driver;
        auto window = makeWindow();
        writeSpectrum("P1", "RBS");
        writeSpectrum("P1", "NRA");
        startLive(driver, *window);
        QTRY_VERIFY_WITH_TIMEOUT(finished(*window, "P1"), kBoundMs);
        QVERIFY(QFile::setPermissions(m_live, QFileDevice::Permissions()));
        if (!QDir(m_live).entryList(QDir::Files).isEmpty()) {
            // The superuser reads folders without read permission: its scans
            // see the folder as any other user's would.
            Probe::setLiveFolderLister(*window, [](const QString& folder) {
                if (QFileInfo(folder).permissions() & QFileDevice::ReadOwner) return dorvane::listLiveFolder(folder);
                dorvane::LiveFolderListing refused;
                refused.state = dorvane::LiveFolderListing::State::Unreadable;
                refused.error = std::error_code(EACCES, std::generic_category()).message();
                return refused;
            });
        }
        const QString denied = QString::fromStdString(std::error_code(EACCES, std::generic_category()).message());
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Live analysis: Folder cannot be read: %1.").arg(denied),
                                  kBoundMs);
        QCOMPARE(listed(*window), QStringList{"P1"});
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("pushButton"))->text(),
                 QStringLiteral("Sample Points: 1"));

        QVERIFY(QFile::setPermissions(m_live, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), QStringLiteral("Live analysis: waiting for new files..."), kBoundMs);
        QCOMPARE(listed(*window), QStringList{"P1"});
        window->findChild<QAction*>(QStringLiteral("actionAbort_Analysis"))->trigger();
        QCOMPARE(status(*window), QStringLiteral("Live analysis stopped."));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    // A poll that finds no method to scan for says so on the status line;
    // under a box that waits like a scan, and is said once the box is answered.
    void aPollWithNothingToScanForWaitsForTheBox() {
        ModalDriver driver;
        auto window = makeWindow();
        startLive(driver, *window);
        const QString waiting = QStringLiteral("Live analysis: waiting for new files...");
        QTRY_COMPARE_WITH_TIMEOUT(status(*window), waiting, kBoundMs);

        QString underTheBox;
        driver.answerNext([&](QWidget* box) {
            // A scan the timer started meanwhile reaches the gate first.
            Probe::finishLiveScan(*window);
            Probe::config(*window).iba.set({{"Methods", std::make_shared<dorvane::SettingTable>()}}, false);
            Probe::pollLive(*window);
            underTheBox = status(*window);
            qobject_cast<QDialog*>(box)->reject();
        });
        action(*window, "actionWindow_Scaling")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        QCOMPARE(underTheBox, waiting);
        QTRY_COMPARE_WITH_TIMEOUT(status(*window),
                                  QStringLiteral("Live analysis: No IBA methods with File_Suffix configured."), kBoundMs);
        QVERIFY(Probe::liveMode(*window));
        QVERIFY(Probe::boxTexts(driver).isEmpty());
    }

    void clearResultsAndProjectStopLiveAnalysis() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::setLiveFolder(*window, m_live);
        Probe::pollLive(*window);
        driver.pressNext(QMessageBox::Yes);
        window->clearResults();
        QVERIFY(!Probe::liveMode(*window));
        QVERIFY(!Probe::liveTimerActive(*window));
        QCOMPARE(status(*window), QStringLiteral("Results cleared."));

        Probe::setLiveFolder(*window, m_live);
        driver.pressNext(QMessageBox::Yes);
        window->clearProject();
        QVERIFY(!Probe::liveMode(*window));
        QVERIFY(listed(*window).isEmpty());
        QCOMPARE(status(*window), QStringLiteral("Ready."));
    }

    void clearResultsDuringAndAfterRun() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::startRun(*window, {kA});
        window->clearResults();
        QCOMPARE(Probe::boxTexts(driver), QStringList{"Clear Results: Please abort the running analysis before clearing results."});
        QVERIFY(Probe::running(*window));
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(*Probe::status(*window, kA), FitStatus::Finished);
        QVERIFY(Probe::solver(*window));

        driver.clearSeen();
        driver.pressNext(QMessageBox::No);
        window->clearResults();
        QVERIFY(Probe::status(*window, kA));
        driver.pressNext(QMessageBox::Yes);
        window->clearResults();
        QVERIFY(!Probe::status(*window, kA));
        QVERIFY(!Probe::solver(*window));  // the next run builds one over the new store
        Probe::startRun(*window, {kB});
        QVERIFY(Probe::solver(*window));
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(*Probe::status(*window, kB), FitStatus::Finished);
    }

    void clearProjectDuringAndAfterRun() {
        ModalDriver driver;
        auto window = makeWindow();
        Probe::startRun(*window, {kA, kB});
        driver.pressNext(QMessageBox::Yes);
        window->clearProject();
        QVERIFY(Probe::boxTexts(driver).front().endsWith(
            QStringLiteral("\nAn analysis is currently running and will be aborted.")));
        QVERIFY(!Probe::running(*window));
        QVERIFY(!Probe::solver(*window));
        QVERIFY(listed(*window).isEmpty());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->isEnabled());
        QVERIFY(window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"))->toPlainText().isEmpty());
        QCOMPARE(window->windowTitle().contains(QStringLiteral("Untitled")), true);
        QVERIFY(Probe::waitForRunEnd(*window));
        QCOMPARE(status(*window), QStringLiteral("Ready."));  // the old run's completion is dropped

        Probe::loadDemo(*window, m_folder.path());
        Probe::startRun(*window, {kA});
        QVERIFY(Probe::waitForRunEnd(*window));
        QVERIFY(Probe::solver(*window));
        driver.pressNext(QMessageBox::Yes);
        window->clearProject();
        QVERIFY(!Probe::solver(*window));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUILiveQtTest)
#include "ApplicationGUILiveQtTest.moc"
