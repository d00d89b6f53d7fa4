// The maps of the 2D view through runs and project changes, as a user takes
// the steps: the elements chosen for "Two elements" are kept by every redraw
// that follows (a run's, a project's) and asked for only when the user picks
// the entry; leaving a project after a run, in any viewer mode, keeps the
// window whole; a map's own dialog outlives whatever is redrawn under it;
// while a run has fitted only some points, the maps keep every listed point
// in view; a click picks the nearest point that lies somewhere; a view
// without a map says why.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/analysis/MapViewChecks.h"
#include "tests/gui/analysis/SampleNameLayouts.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/SelectedSampleRing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QFormLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

using dorvane::ApplicationGUI;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

// The settings' parameter table: name, "Fit?", value, bounds.
constexpr int kParameterValueColumn = 2;

// What the maps say when they have no values to show.
const QString kEmptyList("The sample list is empty");
const QString kNoResultYet("No fit result yet");

QComboBox* viewerMode(ApplicationGUI& window) { return widget<QComboBox>(window, "comboBox"); }
QComboBox* shownQuantity(ApplicationGUI& window) { return widget<QComboBox>(window, "comboBox_2"); }

// The first word of each map's title: the element or quantity it maps.
QStringList mapSubjects(ApplicationGUI& window) {
    QStringList subjects;
    for (QwtPlot* map : maps(window)) subjects << map->title().text().section(' ', 0, 0);
    return subjects;
}

int elementQuestions(const ModalDriver& driver) {
    int asked = 0;
    for (const ModalRecord& seen : driver.seen()) asked += seen.title == QLatin1String("Select element");
    return asked;
}

bool sawBox(const ModalDriver& driver, const QString& title) {
    for (const ModalRecord& seen : driver.seen()) {
        if (seen.className == QLatin1String("QMessageBox") && seen.title == title) return true;
    }
    return false;
}

// The 2D view of the two elements the user picks, each map drawn.
void showTwoElements(ApplicationGUI& window, const QString& first, const QString& second) {
    viewerMode(window)->setCurrentText("Cross Section (2D)");
    ModalDriver driver;
    driver.fillNextInput(first);
    driver.fillNextInput(second);
    pickInSelector(shownQuantity(window), "Two elements");
    QVERIFY(driver.allAnswered());
    QCOMPARE(elementQuestions(driver), 2);
    QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(window, 2), kBoundMs);
    QCOMPARE(mapSubjects(window), QStringList({first, second}));
}

// Run Analysis, answered OK on "Analysis finished" (the projects export their
// results at the end of a run, as the demo does); the driver meets every box.
void runToTheEnd(ApplicationGUI& window, ModalDriver& driver) {
    action(window, "actionRun_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sawBox(driver, "Analysis finished"), kBoundMs);
    QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(window), kBoundMs);
}

// Files > Open of the project, with a driver of its own: unsaved work of the
// run, should the window ask about it once the file is chosen, is
// discarded. Returns how often an element was asked for meanwhile.
int openThroughFilesOpen(ApplicationGUI& window, const QString& project) {
    ModalDriver opening;
    opening.chooseNextFile(project);
    opening.pressNext(QMessageBox::Discard);
    action(window, "actionOpen_File")->trigger();
    return elementQuestions(opening);
}

// The first project with Ti (a layer of TiO2) replaced by N.
QString projectWithoutTitanium(const TwoProjects& projects) {
    QFile source(projects.first());
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QString text = QString::fromUtf8(source.readAll());
    text.replace("Ti:", "N:").replace("Cons_1_Ti", "Cons_1_N");
    const QString path = projects.firstFolder() + "/nitride.dorv";
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) return {};
    target.write(text.toUtf8());
    return path;
}

// The shipped 6 x 6 map (gold on silicon, points 1 mm apart) as a project
// of its own, fitted by the Dummy simulator with cheap fits, so that a test
// can hold its run; its spectra stay in the example.
QString writeMapProject(const QString& folder) {
    const QString example = QStringLiteral(DORVANE_SOURCE_DIR "/examples/simnra");
    if (!dorvane::guitest::installParserDefinition(example + "/formats/demo-two-column.toml")) return QString();
    QDir().mkpath(folder);
    QFile::copy(RunsProbe::demoPath() + "/dummy_reference.txt", folder + "/dummy_reference.txt");
    QFile source(example + "/simnra_map.toml");
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QString text = QString::fromUtf8(source.readAll());
    text.replace("Simulator = \"SIMNRA\"", "Simulator = \"Dummy\"")
        .replace("Reference_file = \"rbs_165.toml\"", "Reference_file = \"dummy_reference.txt\"")
        .replace("Reference_file = \"rbs_135.toml\"", "Reference_file = \"dummy_reference.txt\"")
        .replace("Spectrum_dir = \"spectra\"", "Spectrum_dir = \"" + example + "/spectra\"")
        .replace("MaxEvals = [300, 100]", "MaxEvals = [40, 10]")
        .replace("Nparallels = 4", "Nparallels = 1")
        .replace("Nthreads = 2", "Nthreads = 1");
    const QString configPath = folder + "/map.toml";
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) return {};
    config.write(text.toUtf8());
    config.close();
    dorvane::InputConfig loaded;
    loaded.loadConfig(configPath.toStdString());
    const toml::table table = loaded.toTomlTable();
    const QString project = folder + "/map.dorv";
    const std::string failure = dorvane::writeProjectFileFrom(project.toStdString(), &table, {},
                                                              std::filesystem::u8path(folder.toStdString()));
    return failure.empty() ? project : QString();
}

// The listed points of the example map in list order, 6 to a row from Y = 0.
QStringList mapPoints() {
    QStringList points;
    for (int y = 0; y <= 5000; y += 1000) {
        for (int x = 0; x <= 5000; x += 1000) points << QString("Map_%1_X_%2_Y").arg(x).arg(y);
    }
    return points;
}

// A finished fit of the point as the analysis thread reports it.
dorvane::ResultUpdate finishedFit(const QString& point, double goldThickness) {
    dorvane::ResultUpdate update;
    update.sample = point.toStdString();
    update.chi2 = 1.0;
    update.evaluations = 50;
    update.status = dorvane::FitStatus::Finished;
    update.parameters = {{"Thickness_1", goldThickness}};
    return update;
}

// What one map shows of its points and axes: whether a map is drawn, its
// notice, how many dots it has, and how many of them lie outside its axes.
QString mapCoverage(QwtPlot* map) {
    if (!map) return QStringLiteral("(no map)");
    const QString notice = noticeOn(map);
    const QwtScaleDiv& across = map->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv& up = map->axisScaleDiv(QwtPlot::yLeft);
    int dots = 0;
    int outside = 0;
    if (const auto* curve = dorvane::SampleDotsCurve::of(*map)) {
        for (std::size_t i = 0; i < curve->dataSize(); ++i) {
            const QPointF point = curve->sample(static_cast<int>(i));
            ++dots;
            outside += !map->axisEnabled(QwtPlot::xBottom) || !map->axisEnabled(QwtPlot::yLeft) ||
                       !across.contains(point.x()) || !up.contains(point.y());
        }
    }
    return QString("%1, notice \"%2\", %3 dots, %4 outside the axes")
        .arg(map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty() ? "no map" : "map")
        .arg(notice)
        .arg(dots)
        .arg(outside);
}

// The demo's points where they lie, in list order.
const std::pair<const char*, QPointF> kDemoPositions[] = {{"Demo_0_X_0_Y", {0.0, 0.0}},
                                                          {"Demo_500_X_0_Y", {0.0005, 0.0}},
                                                          {"Demo_0_X_500_Y", {0.0, 0.0005}},
                                                          {"Demo_500_X_500_Y", {0.0005, 0.0005}}};

// The Fit Status map, found by its x axis title among the views (the heat
// maps' axes name positions too, inside their scroll area).
QwtPlot* fitStatusMap(ApplicationGUI& window) {
    for (PlotWidget* plot :
         widget<QWidget>(window, "plot_area_2")->findChildren<PlotWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (plot->plot()->axisTitle(QwtPlot::xBottom).text().startsWith(QLatin1String("X position"))) return plot->plot();
    }
    return nullptr;
}

QPoint canvasPointOf(QwtPlot* plot, const QPointF& position) {
    return QPointF(plot->canvasMap(QwtPlot::xBottom).transform(position.x()),
                   plot->canvasMap(QwtPlot::yLeft).transform(position.y()))
        .toPoint();
}

// Where the plot's markers of this title lie: "x, y", several apart by "; ".
QString markersTitled(QwtPlot* plot, const QString& title) {
    QStringList markers;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotMarker)) {
        const auto* marker = static_cast<QwtPlotMarker*>(item);
        if (marker->title().text() == title) markers << QString("%1, %2").arg(marker->xValue()).arg(marker->yValue());
    }
    return markers.join("; ");
}

// Where the map's ring around the selected point lies; empty without one.
QString ringOf(QwtPlot* map) {
    const auto* ring = dorvane::SelectedSampleRing::of(*map);
    return ring ? QString("%1, %2").arg(ring->xValue()).arg(ring->yValue()) : QString();
}

// The mouse moved over the canvas without a button held, as the window
// system reports it to a canvas that tracks the mouse (QTest::mouseMove
// sends nothing offscreen).
void hover(QWidget* canvas, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
}

// A demo project in the folder that lists the points, each with a Finished
// fit of the chi-square given, and their spectra (the demo's first point's,
// so that the spectrum view has something to read).
QString writeFittedPoints(const QString& folder, const std::vector<std::pair<std::string, double>>& points) {
    ProjectOptions options;
    options.samples.clear();
    for (const auto& [name, chi2] : points) {
        options.samples.push_back(name);
        dorvane::ResultEntry entry = finishedEntry();
        entry.chi2 = chi2;
        options.stored.emplace_back(name, entry);
    }
    TwoProjects::write(folder, "points.dorv", options.samples, options);
    for (const std::string& name : options.samples) {
        for (const char* method : {"RBS", "NRA"}) {
            QFile::copy(QString("%1/spectra/Demo_0_X_0_Y_%2.txt").arg(folder, method),
                        QString("%1/spectra/%2_%3.txt").arg(folder, QString::fromStdString(name), method));
        }
    }
    return folder + "/points.dorv";
}

// Names of points as a stage writes them, "Scan_839_X_545_Y": a grid of
// `columns` points 1000 um apart along a line at 33 degrees, `rows` rows
// `rowSpacing` um apart across it, each position written with `decimals`
// decimals. Each point gets a Finished fit to start from.
std::vector<std::pair<std::string, double>> scanPoints(int columns, int rows, double rowSpacing, int decimals) {
    const double angle = 33.0 * std::acos(-1.0) / 180.0;
    std::vector<std::pair<std::string, double>> points;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const double along = 1000.0 * column;
            const double across = rowSpacing * row;
            const double x = along * std::cos(angle) - across * std::sin(angle);
            const double y = along * std::sin(angle) + across * std::cos(angle);
            const QString name = QString("Scan_%1_X_%2_Y").arg(x, 0, 'f', decimals).arg(y, 0, 'f', decimals);
            points.emplace_back(name.toStdString(), 1.0 + column + row);
        }
    }
    return points;
}

// Picks the interpolation mode in the one map's menu and lets whatever
// gridding the choice started end and be drawn.
void chooseAndDraw(ApplicationGUI& window, const QString& mode) {
    chooseInterpolation(maps(window).value(0), mode);
    if (QTest::currentTestFailed()) return;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kBoundMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The edges of a map's plot at which something is drawn: its axis titles and
// labels stand whole inside it, none cut off at its left or bottom edge.
QString inkAtEdges(QwtPlot* map) {
    const QImage image = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    QStringList edges;
    bool left = false;
    bool bottom = false;
    for (int y = 0; y < image.height(); ++y) left = left || image.pixel(0, y) != background;
    for (int x = 0; x < image.width(); ++x) bottom = bottom || image.pixel(x, image.height() - 1) != background;
    if (left) edges << "left";
    if (bottom) edges << "bottom";
    return edges.join(", ");
}

const QString kDelaunay = QStringLiteral("Delaunay (tricontourf-like)");

// The one map of the view, in each interpolation mode picked from its menu
// in turn: what it shows begins with `shown`, and its colour bar is there
// only when a map is drawn, as without one it would give colours to nothing.
// A map drawn in the Delaunay mode is painted from its triangles, not from
// the nearest-point grid that stands in for points without an area.
void showsInEveryInterpolationMode(ApplicationGUI& window, const QString& shown, bool drawn) {
    for (const QString& mode : kInterpolationModes) {
        chooseAndDraw(window, mode);
        if (QTest::currentTestFailed()) return;
        const QStringList views = mapViews(window);
        QCOMPARE(views.size(), 1);
        QVERIFY2(views[0].startsWith(shown), qPrintable(mode + ": " + views[0]));
        QCOMPARE(maps(window)[0]->axisEnabled(QwtPlot::yRight), drawn);
        if (mode == kDelaunay) QCOMPARE(triangulated(maps(window)[0]), drawn);
        QCOMPARE(inkAtEdges(maps(window)[0]), QString());
    }
}

// Names of a scan of 6 x 6 points 0.5 um apart in x and 0.25 um in y, times
// `scale`, each number written in `format`, with a chi-square that grows
// linearly along both axes: 10 at the first point, 2 more a column, 1 more
// a row.
std::vector<std::pair<std::string, double>> smallScan(const char* format, double scale) {
    std::vector<std::pair<std::string, double>> points;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            const std::string name = dorvane::testing::nameLayouts::name(
                "S", dorvane::testing::nameLayouts::written(format, 0.5 * column * scale),
                dorvane::testing::nameLayouts::written(format, 0.25 * row * scale));
            points.emplace_back(name, 10.0 + 2.0 * column + row);
        }
    }
    return points;
}

// Names of a 4 x 4 grid of points `pitch` um apart, as %g writes them, with
// a chi-square of its own each: 100 at the first point, 10 more a column,
// 28 more a row.
std::vector<std::pair<std::string, double>> gridPoints(double pitch) {
    std::vector<std::pair<std::string, double>> points;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::string name =
                dorvane::testing::nameLayouts::name("S", dorvane::testing::nameLayouts::written("%g", pitch * column),
                                                    dorvane::testing::nameLayouts::written("%g", pitch * row));
            points.emplace_back(name, 100.0 + 10.0 * column + 28.0 * row);
        }
    }
    return points;
}

// The colours of one row of the map's canvas, from its first point's x to
// its last point's, halfway between two rows of points (where no dot lies).
QList<QRgb> paintedRow(QwtPlot* map, double y, double xmin, double xmax) {
    const QImage canvas = map->canvas()->grab().toImage();
    const int row = qRound(map->transform(QwtPlot::yLeft, y));
    const int from = qRound(map->transform(QwtPlot::xBottom, xmin)) + 2;
    const int to = qRound(map->transform(QwtPlot::xBottom, xmax)) - 2;
    QList<QRgb> colours;
    for (int column = from; column <= to; ++column) colours << canvas.pixel(column, row);
    return colours;
}

}  // namespace

class ApplicationGUIMapRedrawsQtTest : public QObject {
    Q_OBJECT
private slots:
    void leavingTheProjectAfterARunKeepsTheWindowWhole_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("edpControl");
        QTest::addColumn<QString>("step");
        const char* modes[] = {"Fit Status", "Point (1D)", "Cross Section (2D)", "Scatter (3D)"};
        for (const char* step : {"Clear project", "Open project", "quit"}) {
            for (const char* mode : modes) {
                QTest::addRow("%s, %s", mode, step) << QString(mode) << true << QString(step);
            }
            QTest::addRow("Cross Section (2D) without EDP Control, %s", step)
                << QString("Cross Section (2D)") << false << QString(step);
        }
    }

    // Run, OK on "Analysis finished", then the project is left: what the
    // view shows afterwards is of the new project only.
    void leavingTheProjectAfterARunKeepsTheWindowWhole() {
        QFETCH(QString, mode);
        QFETCH(bool, edpControl);
        QFETCH(QString, step);
        TwoProjects projects(ProjectOptions{true, 40, false});
        auto window = windowWithProject(projects.first());
        widget<QCheckBox>(*window, "checkBox_edp")->setChecked(edpControl);
        viewerMode(*window)->setCurrentText(mode);
        QCOMPARE(viewerMode(*window)->currentText(), mode);
        {
            ModalDriver driver;
            runToTheEnd(*window, driver);
        }
        QCOMPARE(statusLine(*window), QStringLiteral("Analysis finished."));
        // "All elements": a map of each of the project's three elements, once
        // the gridding the run's end started has been drawn.
        if (mode == "Cross Section (2D)") QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 3), kBoundMs);

        ModalDriver driver;
        if (step == "Clear project") {
            driver.pressNext(QMessageBox::Yes);
            action(*window, "actionClear_Project")->trigger();
            QVERIFY(driver.allAnswered());
            QCOMPARE(listedSamples(*window), QStringList());
            QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
            // Nothing of the run's: the frames of the new project's maps say
            // that its list is empty.
            if (mode == "Cross Section (2D)") QVERIFY(!maps(*window).isEmpty());
            for (const QString& shown : mapViews(*window)) {
                QVERIFY2(shown.endsWith("no map, notice \"" + kEmptyList + "\", 0 dots, 0 rings"), qPrintable(shown));
            }
        } else if (step == "Open project") {
            QCOMPARE(openThroughFilesOpen(*window, projects.second()), 0);
            QCOMPARE(listedSamples(*window), QStringList({QString::fromStdString(kDemoSamples[0]),
                                                          QString::fromStdString(kDemoSamples[1])}));
            QCOMPARE(window->windowTitle().section(' ', 0, 0), kSecondName);
            // The opened project has no results: no map of the run's, its two
            // points with the ring on the first and the reason.
            if (mode == "Cross Section (2D)") QVERIFY(!maps(*window).isEmpty());
            for (const QString& shown : mapViews(*window)) {
                QVERIFY2(shown.endsWith("no map, notice \"" + kNoResultYet + "\", 2 dots, 1 rings"), qPrintable(shown));
            }
        } else {
            driver.pressNext(QMessageBox::Yes);
            QVERIFY(window->close());
            QVERIFY(driver.allAnswered());
            QVERIFY(!window->isVisible());
            window.reset();
        }
        QCOMPARE(elementQuestions(driver), 0);
    }

    // The elements picked are mapped through a run (its end redraws them),
    // a project opened meanwhile and Clear Project, without a question; a
    // picked element the opened project does not hold says so on its map.
    void theChosenElementsStayThroughRunsAndProjects() {
        TwoProjects projects(ProjectOptions{true, 40, true});
        const QString nitride = projectWithoutTitanium(projects);
        QVERIFY(!nitride.isEmpty());
        auto window = windowWithProject(projects.first());
        widget<QCheckBox>(*window, "checkBox_3")->setChecked(true);
        showTwoElements(*window, "Ti", "O");
        if (QTest::currentTestFailed()) return;

        ModalDriver driver;
        runToTheEnd(*window, driver);
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 2), kBoundMs);
        QCOMPARE(mapSubjects(*window), QStringList({"Ti", "O"}));
        QCOMPARE(elementQuestions(driver), 0);

        QCOMPARE(openThroughFilesOpen(*window, nitride), 0);
        QCOMPARE(window->windowTitle().section(' ', 0, 0), QStringLiteral("nitride.dorv"));
        QCOMPARE(shownQuantity(*window)->currentText(), QStringLiteral("Two elements"));
        const QString missing = QString::fromStdString(dorvane::missingElementNotice("Ti", "Two elements"));
        QTRY_COMPARE_WITH_TIMEOUT(mapView(maps(*window).value(0)),
                                  QString("\"Ti\", no map, notice \"%1\", 4 dots, 1 rings").arg(missing), kBoundMs);
        const QString oxygen = mapView(maps(*window).value(1));
        QVERIFY2(oxygen.startsWith("\"O at depth: ") && oxygen.endsWith("\", map, notice \"\", 4 dots, 1 rings"),
                 qPrintable(oxygen));
        QCOMPARE(mapSubjects(*window), QStringList({"Ti", "O"}));

        driver.pressNext(QMessageBox::Yes);
        action(*window, "actionClear_Project")->trigger();
        QVERIFY(driver.allAnswered());
        // Clear Project lets go of the chosen elements: one frame says why.
        QCOMPARE(mapViews(*window),
                 QStringList({"\"Two elements\", no map, notice \"" + kEmptyList + "\", 0 dots, 0 rings"}));
        QCOMPARE(elementQuestions(driver), 0);
    }

    // Clear Project lets go of the elements picked for "Two elements"; the
    // same project opened again and run to the end shows, under the entry
    // still shown, a frame that says to pick them again.
    void anElementViewWithoutAChoiceSaysToPickAgain() {
        TwoProjects projects(ProjectOptions{true, 40, true});
        auto window = windowWithProject(projects.first());
        showTwoElements(*window, "Ti", "O");
        if (QTest::currentTestFailed()) return;

        const QString reason = QString::fromStdString(dorvane::noElementNotice("Two elements", true));
        QCOMPARE(reason, QStringLiteral("Cannot draw a map:\nno element chosen;\npick \"Two elements\" again"));
        {
            ModalDriver driver;
            driver.pressNext(QMessageBox::Yes);
            action(*window, "actionClear_Project")->trigger();
            QVERIFY(driver.allAnswered());
            QCOMPARE(openThroughFilesOpen(*window, projects.first()), 0);
            QCOMPARE(shownQuantity(*window)->currentText(), QStringLiteral("Two elements"));
            runToTheEnd(*window, driver);
            // The run's end draws the view at once: no gridding is asked for.
            QTRY_COMPARE_WITH_TIMEOUT(
                mapViews(*window),
                QStringList({"\"Two elements\", no map, notice \"" + reason + "\", 4 dots, 1 rings"}), kBoundMs);
            QCOMPARE(elementQuestions(driver), 0);
        }
        // Picked again, the elements are mapped.
        showTwoElements(*window, "O", "Ti");
    }

    // A click on a map, or the mouse over the Fit Status map, finds the
    // point nearest to it among those that lie somewhere, whatever the
    // list holds first: every view then shows that point.
    void aClickPicksTheNearestPointThatLiesSomewhere_data() {
        QTest::addColumn<QString>("nowhere");
        QTest::addColumn<QString>("mode");
        for (const char* mode : {"Cross Section (2D)", "Fit Status"}) {
            QTest::addRow("%s, NaN in X and Y", mode) << QStringLiteral("Ref_nan_X_nan_Y") << QString(mode);
            QTest::addRow("%s, inf in X", mode) << QStringLiteral("Ref_inf_X_0_Y") << QString(mode);
        }
    }

    void aClickPicksTheNearestPointThatLiesSomewhere() {
        QFETCH(QString, nowhere);
        QFETCH(QString, mode);
        TwoProjects projects(ProjectOptions{false, 40, true});
        std::vector<std::string> samples{nowhere.toStdString()};
        samples.insert(samples.end(), kDemoSamples.begin(), kDemoSamples.end());
        const QString folder = projects.scratch() + "/nowhere";
        TwoProjects::write(folder, "nowhere.dorv", samples, ProjectOptions{false, 40, true});
        // A measurement of its own, a reference taken off the map.
        for (const char* method : {"RBS", "NRA"}) {
            QVERIFY(QFile::copy(QString("%1/spectra/Demo_0_X_0_Y_%2.txt").arg(folder, method),
                                QString("%1/spectra/%2_%3.txt").arg(folder, nowhere, method)));
        }
        auto window = windowWithProject(folder + "/nowhere.dorv");
        QCOMPARE(listedSamples(*window).size(), 5);
        QCOMPARE(listedSamples(*window).first(), nowhere);
        auto* list = widget<QListWidget>(*window, "listWidget_samples");
        viewerMode(*window)->setCurrentText(mode);

        if (mode == "Cross Section (2D)") {
            // "All elements": a map of each of Ti, O and Si, clicked in turn.
            QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 3), kBoundMs);
            int clicks = 0;
            for (const auto& [name, position] : kDemoPositions) {
                QwtPlot* clicked = maps(*window).value(clicks++ % 3);
                QTest::mouseClick(clicked->canvas(), Qt::LeftButton, Qt::NoModifier,
                                  canvasPointOf(clicked, position));
                QVERIFY(list->currentItem());
                QCOMPARE(list->currentItem()->text(), QString(name));
                const QString at = QString("%1, %2").arg(position.x()).arg(position.y());
                for (QwtPlot* map : maps(*window)) QCOMPARE(ringOf(map), at);
            }
            return;
        }
        QwtPlot* status = fitStatusMap(*window);
        QVERIFY(status && status->isVisible());
        // From the last point back, so that each click picks another one.
        for (int i = static_cast<int>(std::size(kDemoPositions)) - 1; i >= 0; --i) {
            const auto& [name, position] = kDemoPositions[i];
            const QString at = QString("%1, %2").arg(position.x()).arg(position.y());
            hover(status->canvas(), canvasPointOf(status, position));
            QCOMPARE(markersTitled(status, "hover"), at);
            QTest::mouseClick(status->canvas(), Qt::LeftButton, Qt::NoModifier, canvasPointOf(status, position));
            QVERIFY(list->currentItem());
            QCOMPARE(list->currentItem()->text(), QString(name));
            QCOMPARE(markersTitled(status, "selected"), at);
        }
    }

    // The map of a setup value that the project keeps FIXED says so, with
    // its value, once the points are fitted; a FREE one is mapped.
    void aFixedQuantitysMapSaysItsValue_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("view");
        const QString fixed("\"%1\", no map, notice \"%1 is fixed at %2 for every sample point\", 4 dots, 1 rings");
        const QString mapped("\"%1\", map, notice \"\", 4 dots, 1 rings");
        QTest::newRow("RBS_fwhm") << "RBS_fwhm" << fixed.arg("RBS_fwhm").arg(25);
        QTest::newRow("NRA_beamEnergy") << "NRA_beamEnergy" << fixed.arg("NRA_beamEnergy").arg(3000);
        QTest::newRow("RBS_calibrationLinear") << "RBS_calibrationLinear" << fixed.arg("RBS_calibrationLinear").arg(2.6);
        QTest::newRow("Thickness_2") << "Thickness_2" << fixed.arg("Thickness_2").arg(5000);
        QTest::newRow("RBS_particlesSr, FREE") << "RBS_particlesSr" << mapped.arg("RBS_particlesSr");
        QTest::newRow("Thickness_1, FREE") << "Thickness_1" << mapped.arg("Thickness_1");
    }

    void aFixedQuantitysMapSaysItsValue() {
        QFETCH(QString, quantity);
        QFETCH(QString, view);
        TwoProjects projects(ProjectOptions{true, 40, false});
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        runToTheEnd(*window, driver);
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), quantity);
        QCOMPARE(shownQuantity(*window)->currentText(), quantity);
        QTRY_COMPARE_WITH_TIMEOUT(mapViews(*window), QStringList({view}), kBoundMs);
        QCOMPARE(elementQuestions(driver), 0);
    }

    // The value the user types into the settings' parameter table is the
    // value the map says, with every digit the table shows.
    void aFixedQuantitysMapSaysTheValueAsTheParameterTableShowsIt() {
        TwoProjects projects(ProjectOptions{true, 40, false});
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        runToTheEnd(*window, driver);
        const QString typed("25.123456789012");

        driver.answerNext([&](QWidget* dialog) {
            clickTab(dialog->findChild<QTabWidget*>("settingsTabs"), "Fit");
            auto* table = dialog->findChild<QTableWidget*>("parameterTable");
            const QList<QTableWidgetItem*> named = table->findItems("RBS_fwhm", Qt::MatchExactly);
            QCOMPARE(named.size(), 1);
            typeIntoCell(table, named.front()->row(), kParameterValueColumn, typed);
            QTest::mouseClick(
                dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save),
                Qt::LeftButton);
        });
        action(*window, "actionDorvane_Settings")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "RBS_fwhm");

        QTRY_VERIFY_WITH_TIMEOUT(mapViews(*window).join("").contains("is fixed at"), kBoundMs);
        QCOMPARE(mapViews(*window), QStringList({"\"RBS_fwhm\", no map, notice \"RBS_fwhm is fixed at " + typed +
                                                 " for every sample point\", 4 dots, 1 rings"}));

        QCOMPARE(boxes(driver).size(), std::size_t{1});

        // The window keeps its settings dialog: a second driver meets it anew.
        ModalDriver reading;
        QString tableShows;
        reading.answerNext([&](QWidget* dialog) {
            auto* table = dialog->findChild<QTableWidget*>("parameterTable");
            const QList<QTableWidgetItem*> named = table->findItems("RBS_fwhm", Qt::MatchExactly);
            if (!named.isEmpty()) tableShows = table->item(named.front()->row(), kParameterValueColumn)->text();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        action(*window, "actionDorvane_Settings")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(reading.allAnswered(), kBoundMs);
        QCOMPARE(tableShows, typed);
    }

    // "Set Axes Limits..." of a map is open while the run ends and redraws
    // the maps: the dialog is answered, the map it belongs to is still there
    // and no element is asked for.
    void aMapsDialogOutlivesTheRunEndUnderIt() {
        TwoProjects projects(ProjectOptions{true, 40, true});
        auto window = windowWithProject(projects.first());
        widget<QCheckBox>(*window, "checkBox_3")->setChecked(true);
        showTwoElements(*window, "Ti", "O");
        if (QTest::currentTestFailed()) return;

        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);

        QPointer<QWidget> owner = maps(*window)[0]->parentWidget();
        QPointer<QDialog> limits;
        ModalDriver driver;
        driver.chooseNextMenuItem("Set Axes Limits...");
        driver.answerNext([&](QWidget* dialog) {
            limits = qobject_cast<QDialog*>(dialog);
            // From the dialog's own event loop, not the driver's poll: the
            // run ends while the dialog is open, its end is handed over, and
            // only then is the dialog answered.
            QTimer::singleShot(0, dialog, [&] {
                hold.release();
                QVERIFY(RunsProbe::waitForWorkerDone(*window));
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                if (limits) limits->accept();
            });
        });
        QWidget* canvas = maps(*window)[0]->canvas();
        const QPoint at = canvas->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        QVERIFY(driver.allAnswered());
        QVERIFY(!limits);

        QTRY_VERIFY_WITH_TIMEOUT(sawBox(driver, "Analysis finished"), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 2), kBoundMs);
        QVERIFY(owner);
        QCOMPARE(maps(*window)[0]->parentWidget(), owner.data());
        QCOMPARE(mapSubjects(*window), QStringList({"Ti", "O"}));
        QCOMPARE(elementQuestions(driver), 0);
        QCOMPARE(driver.seen().at(1).title, QStringLiteral("Set Axes Limits"));
    }

    // Whatever changes the number of maps while a map's own dialog is open
    // (here the Show entry, set underneath): that map leaves the view, but
    // it and its dialog live until the dialog is answered.
    void aMapWithItsDialogOpenIsDeletedOnlyOnceItCloses() {
        TwoProjects projects(ProjectOptions{true, 40, true});
        auto window = windowWithProject(projects.first());
        showTwoElements(*window, "Ti", "O");
        if (QTest::currentTestFailed()) return;

        QPointer<PlotWidget> owner = qobject_cast<PlotWidget*>(maps(*window)[0]->parentWidget());
        QVERIFY(owner);
        bool ownerAliveUnderTheDialog = false;
        int mapsUnderTheDialog = 0;
        ModalDriver driver;
        driver.chooseNextMenuItem("Set Axes Limits...");
        driver.answerNext([&](QWidget* dialog) {
            QTimer::singleShot(0, dialog, [&, dialog] {
                shownQuantity(*window)->setCurrentText("Chi2");
                // The new map shows at once; it is drawn once the dialog is answered.
                QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
                mapsUnderTheDialog = maps(*window).size();
                ownerAliveUnderTheDialog = !owner.isNull();
                const auto boxes = dialog->findChildren<QDoubleSpinBox*>();
                if (!boxes.isEmpty()) boxes.front()->setValue(100.0);
                static_cast<QDialog*>(dialog)->accept();
            });
        });
        QWidget* canvas = maps(*window)[0]->canvas();
        const QPoint at = canvas->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        QVERIFY(driver.allAnswered());
        QCOMPARE(mapsUnderTheDialog, 1);
        QVERIFY(ownerAliveUnderTheDialog);
        QTRY_VERIFY(owner.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1), kBoundMs);
        QCOMPARE(mapSubjects(*window), QStringList({"Chi2"}));
    }

    // While a run goes on only some points have results: each map shows
    // every listed point at its place, with axes around all of them, draws
    // its map from the points with values, and says so truthfully while
    // those span no area. Once the run ends the maps show all its values.
    void mapsDuringARunShowEveryListedPoint() {
        QTemporaryDir scratch;
        const QString project = writeMapProject(scratch.path() + "/map");
        QVERIFY(!project.isEmpty());
        auto window = windowWithProject(project);
        QCOMPARE(listedSamples(*window), mapPoints());
        // Live show: the maps follow the fits.
        widget<QCheckBox>(*window, "checkBox_3")->setChecked(true);
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Thickness_1");
        QTRY_COMPARE_WITH_TIMEOUT(mapCoverage(maps(*window).value(0)),
                                  "no map, notice \"" + kNoResultYet + "\", 36 dots, 0 outside the axes", kBoundMs);

        ModalDriver driver;
        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);
        QVERIFY(RunsProbe::running(*window));

        struct Stage {
            int fitted;  // the first points of the list, row by row
            QString shown;
        };
        const QString cannot("Cannot draw a map:\n");
        const Stage stages[] = {
            {1, "no map, notice \"" + cannot + "only one sample point has a value\", 36 dots, 0 outside the axes"},
            // The whole first row, which lies at Y = 0 while the list does not.
            {6, "no map, notice \"" + cannot +
                    "the points with values\nall lie at Y = 0 \u00b5m\", 36 dots, 0 outside the axes"},
            {12, "map, notice \"\", 36 dots, 0 outside the axes"},
        };
        const QStringList points = mapPoints();
        int reported = 0;
        for (const Stage& stage : stages) {
            for (; reported < stage.fitted; ++reported) {
                RunsProbe::postProgress(*window, finishedFit(points[reported], 150.0 + 10.0 * reported));
            }
            // The flush comes when the test says, not after its 5 s.
            QTRY_COMPARE_WITH_TIMEOUT((RunsProbe::fireFlushTimer(*window), mapCoverage(maps(*window).value(0))),
                                      stage.shown, kBoundMs);
            QCOMPARE(maps(*window).size(), 1);
            QCOMPARE(maps(*window)[0]->title().text(), QStringLiteral("Thickness_1"));
        }
        // The map of twelve values spans their values, not the missing ones'.
        QCOMPARE(colourRange(maps(*window)[0]).first, 150.0);
        QVERIFY(colourRange(maps(*window)[0]).second <= 150.0 + 10.0 * 11);

        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(*window), kBoundMs);
        QCOMPARE(statusLine(*window), QStringLiteral("Analysis finished."));
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const QString& point : points) {
            const auto entry = RunsProbe::entry(*window, point.toStdString());
            QVERIFY2(entry && entry->status == dorvane::FitStatus::Finished, qPrintable(point));
            const double thickness = entry->parameters.at("Thickness_1");
            lowest = std::min(lowest, thickness);
            highest = std::max(highest, thickness);
        }
        QTRY_COMPARE_WITH_TIMEOUT(mapCoverage(maps(*window).value(0)), "map, notice \"\", 36 dots, 0 outside the axes",
                                  kBoundMs);
        const QPair<double, double> afterRun = colourRange(maps(*window)[0]);
        QVERIFY2(lowest <= afterRun.first && afterRun.first < afterRun.second && afterRun.second <= highest,
                 qPrintable(QString("%1..%2 of values %3..%4")
                                .arg(afterRun.first)
                                .arg(afterRun.second)
                                .arg(lowest)
                                .arg(highest)));
        // As the map of the same results drawn afresh.
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1), kBoundMs);
        pickInSelector(shownQuantity(*window), "Thickness_1");
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1) && maps(*window)[0]->title().text() == "Thickness_1",
                                 kBoundMs);
        QCOMPARE(colourRange(maps(*window)[0]), afterRun);
        QCOMPARE(mapCoverage(maps(*window)[0]), QStringLiteral("map, notice \"\", 36 dots, 0 outside the axes"));
        QCOMPARE(elementQuestions(driver), 0);
    }

    // Finished points that all lie on one slanted line span no area: the
    // Chi2 map says so in every interpolation mode and draws nothing, as it
    // does for a row or a column; no mode paints values no point has.
    void pointsOnASlantedLineMakeNoMapInAnyMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("points");
        for (const QString& mode : kInterpolationModes) {
            QTest::addRow("%s, (0, 0) and (10, 10) um", qPrintable(mode)) << mode << 2;
            QTest::addRow("%s, three points on the diagonal", qPrintable(mode)) << mode << 3;
        }
    }

    void pointsOnASlantedLineMakeNoMapInAnyMode() {
        QFETCH(QString, mode);
        QFETCH(int, points);
        std::vector<std::pair<std::string, double>> fitted{{"Line_0_X_0_Y", 2.0}, {"Line_10_X_10_Y", 8.0}};
        if (points == 3) fitted.insert(fitted.begin() + 1, {"Line_5_X_5_Y", 4.0});
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/line", fitted));
        QCOMPARE(listedSamples(*window).size(), points);
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QCOMPARE(shownQuantity(*window)->currentText(), QStringLiteral("Chi2"));
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        chooseInterpolation(maps(*window)[0], mode);
        if (QTest::currentTestFailed()) return;

        const QString view = QString("\"Chi2\", no map, notice \"Cannot draw a map:\nall sample points lie on one "
                                     "line\", %1 dots, 1 rings")
                                 .arg(points);
        // Whatever gridding the steps started has ended and been handed over:
        // no map is drawn after all.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kBoundMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(mapViews(*window), QStringList{view});
        // Without a map the colour bar would give colours to nothing.
        QVERIFY(!maps(*window)[0]->axisEnabled(QwtPlot::yRight));
    }

    // Points that a stage writes in whole micrometres on one slanted line
    // stray from it by up to half a micrometre: after a run, the map says
    // that they lie on one line in every interpolation mode, as it does for
    // the same line written with six decimals. A grid written the same way,
    // rotated or thin, is drawn in every mode.
    void pointsWrittenOnOneLineMakeNoMapInAnyModeAndGridsDo_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("rowSpacing");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("20 points on a 33-degree line, in whole um") << 20 << 1 << 0.0 << 0 << false;
        QTest::newRow("the same line with six decimals") << 20 << 1 << 0.0 << 6 << false;
        QTest::newRow("a 5 x 4 grid turned by 33 degrees, in whole um") << 5 << 4 << 1000.0 << 0 << true;
        QTest::newRow("a thin grid: two rows 5 um apart, in whole um") << 10 << 2 << 5.0 << 0 << true;
    }

    void pointsWrittenOnOneLineMakeNoMapInAnyModeAndGridsDo() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(double, rowSpacing);
        QFETCH(int, decimals);
        QFETCH(bool, drawn);
        const std::vector<std::pair<std::string, double>> points = scanPoints(columns, rows, rowSpacing, decimals);
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/scan", points));
        QCOMPARE(listedSamples(*window).size(), columns * rows);
        QVERIFY(listedSamples(*window).contains(decimals == 0 ? "Scan_839_X_545_Y" : "Scan_838.670568_X_544.639035_Y"));

        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(*window) && action(*window, "actionRun_Analysis")->isEnabled(),
                                 kBoundMs);
        QCOMPARE(statusLine(*window), QStringLiteral("Analysis finished."));
        QCOMPARE(statusDots(*window, "Finished"), columns * rows);

        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        const QString shown = drawn ? QString("\"Chi2\", map, notice \"\", %1 dots").arg(columns * rows)
                                    : QString("\"Chi2\", no map, notice \"Cannot draw a map:\nall sample points lie "
                                              "on one line\", %1 dots")
                                          .arg(columns * rows);
        showsInEveryInterpolationMode(*window, shown, drawn);
    }

    // Grids whose names write their numbers at several resolutions (printf's
    // %g, one coarse reference point, an origin written "0") are drawn in
    // every interpolation mode; line scans, however written, say that their
    // points lie on one line.
    void gridsAreDrawnHoweverTheirNamesAreWritten_data() {
        QTest::addColumn<int>("layout");
        const std::vector<dorvane::testing::SampleNameLayout> layouts = dorvane::testing::sampleNameLayouts();
        for (std::size_t index = 0; index < layouts.size(); ++index) {
            QTest::newRow(layouts[index].what) << static_cast<int>(index);
        }
    }

    void gridsAreDrawnHoweverTheirNamesAreWritten() {
        QFETCH(int, layout);
        const dorvane::testing::SampleNameLayout named =
            dorvane::testing::sampleNameLayouts()[static_cast<std::size_t>(layout)];
        std::vector<std::pair<std::string, double>> points;
        for (const std::string& name : named.names) points.emplace_back(name, 1.0 + 0.5 * points.size());
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/named", points));
        QCOMPARE(listedSamples(*window).size(), static_cast<int>(points.size()));

        ModalDriver driver;
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        const bool drawn = *named.notice == '\0';
        const QString shown = QString("\"Chi2\", %1, notice \"%2\", %3 dots")
                                  .arg(drawn ? "map" : "no map", QString::fromUtf8(named.notice))
                                  .arg(points.size());
        showsInEveryInterpolationMode(*window, shown, drawn);
        // What a map cannot show it says on its canvas, never in a box.
        QVERIFY(boxes(driver).empty());
    }

    // A scan of half micrometres is triangulated in the Delaunay mode, as
    // the same scan in millimetres is: the map paints the values between
    // its points from the triangles, a colour for every shade of the
    // chi-square along a row, where the nearest-point picture that stands
    // in for points without an area shows one block of colour a column.
    void aMicrometreScanIsTriangulatedAsAMillimetreOneIs_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("scale");
        QTest::newRow("0.5 x 0.25 um, names with two decimals") << "%.2f" << 1.0;
        QTest::newRow("0.5 x 0.25 um, names as %g writes them") << "%g" << 1.0;
        QTest::newRow("0.5 x 0.25 mm, names as %g writes them") << "%g" << 1000.0;
    }

    void aMicrometreScanIsTriangulatedAsAMillimetreOneIs() {
        QFETCH(QString, format);
        QFETCH(double, scale);
        const QByteArray written = format.toLatin1();
        const std::vector<std::pair<std::string, double>> points = smallScan(written.constData(), scale);
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/scan", points));
        QCOMPARE(listedSamples(*window).size(), 36);

        ModalDriver driver;
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        chooseAndDraw(*window, kDelaunay);
        if (QTest::currentTestFailed()) return;
        QwtPlot* map = maps(*window).value(0);
        QCOMPARE(checkedInterpolation(map), kDelaunay);
        QCOMPARE(mapView(map), QStringLiteral("\"Chi2\", map, notice \"\", 36 dots, 1 rings"));
        QVERIFY(triangulated(map));

        // Between the points the map holds the chi-square the points'
        // triangles give it, linear in the position.
        const double um = 1e-6 * scale;
        const dorvane::HeatRasterData* raster = rasterOf(map);
        for (const auto& [column, row] : {std::pair{0.5, 0.5}, std::pair{2.25, 3.5}, std::pair{4.75, 0.25}}) {
            QVERIFY(qAbs(raster->value(0.5 * column * um, 0.25 * row * um) - (10.0 + 2.0 * column + row)) < 1e-9);
        }
        // And so does the picture: halfway between two rows of points, the
        // canvas changes its colour all along the row.
        const QList<QRgb> colours = paintedRow(map, 0.25 * 2.5 * um, 0.0, 2.5 * um);
        QVERIFY2(colours.size() > 60, qPrintable(QString::number(colours.size())));
        const QSet<QRgb> shades(colours.begin(), colours.end());
        QVERIFY2(shades.size() > 12, qPrintable(QString("%1 colours along the row").arg(shades.size())));
        QVERIFY(boxes(driver).empty());
    }

    // The same 4 x 4 grid of points, 0.1 um, 1 um, 1 mm or 1 m apart, in
    // each interpolation mode picked from the map's menu: at each point's own
    // place the map shows that point's own chi-square, at every scale. In
    // IDW a map of micrometres showed one colour near the mean.
    // Its axes read the positions in a unit fit for the scale, which their
    // titles name, with labels of a few digits.
    void eachPointsValueStandsAtItsPlaceInEveryModeAtEveryScale_data() {
        QTest::addColumn<double>("pitch");  // um
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("lastLabel");  // of the x axis, at the last column
        QTest::newRow("0.1 um") << 0.1 << QString("\u00b5m") << QString("0.30");
        QTest::newRow("1 um") << 1.0 << QString("\u00b5m") << QString("3.0");
        QTest::newRow("1 mm") << 1000.0 << QString("\u00b5m") << QString("3000");
        QTest::newRow("1 m") << 1e6 << QString("mm") << QString("3000");
    }

    void eachPointsValueStandsAtItsPlaceInEveryModeAtEveryScale() {
        QFETCH(double, pitch);
        QFETCH(QString, unit);
        QFETCH(QString, lastLabel);
        const std::vector<std::pair<std::string, double>> points = gridPoints(pitch);
        std::vector<QPointF> places;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) places.push_back(QPointF(pitch * column * 1e-6, pitch * row * 1e-6));
        }
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/grid", points));
        QCOMPARE(listedSamples(*window).size(), 16);

        ModalDriver driver;
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        for (const QString& mode : kInterpolationModes) {
            chooseAndDraw(*window, mode);
            if (QTest::currentTestFailed()) return;
            QwtPlot* map = maps(*window).value(0);
            QCOMPARE(checkedInterpolation(map), mode);
            QCOMPARE(mapView(map), QStringLiteral("\"Chi2\", map, notice \"\", 16 dots, 1 rings"));
            const dorvane::HeatRasterData* raster = rasterOf(map);
            QVERIFY(raster);
            // A thousandth of the chi-squares' range: far below a shade of
            // the colour bar.
            const double tolerance = 1e-3 * (points.back().second - points.front().second);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double shown = raster->value(places[i].x(), places[i].y());
                QVERIFY2(qAbs(shown - points[i].second) <= tolerance,
                         qPrintable(QString("%1: %2 shows %3").arg(mode, QString::fromStdString(points[i].first))
                                        .arg(shown)));
            }
            QCOMPARE(colourRange(map), qMakePair(points.front().second, points.back().second));
            QCOMPARE(map->axisTitle(QwtPlot::xBottom).text(), "X (" + unit + ")");
            QCOMPARE(map->axisTitle(QwtPlot::yLeft).text(), "Y (" + unit + ")");
            const QwtScaleDiv& across = map->axisScaleDiv(QwtPlot::xBottom);
            QStringList labels;
            for (const double tick : across.ticks(QwtScaleDiv::MajorTick)) {
                if (across.contains(tick)) labels << map->axisScaleDraw(QwtPlot::xBottom)->label(tick).text();
            }
            QVERIFY2(labels.size() >= 2 && labels.last() == lastLabel, qPrintable(labels.join(", ")));
        }
        QVERIFY(boxes(driver).empty());
    }

    // The Show list counts the layers as a reader does: the map of the first
    // layer's thickness comes before the second's.
    void theShowListCountsTheLayersInOrder() {
        TwoProjects projects;
        auto window = windowWithProject(projects.first());
        QStringList thicknesses;
        for (int item = 0; item < shownQuantity(*window)->count(); ++item) {
            const QString text = shownQuantity(*window)->itemText(item);
            if (text.startsWith("Thickness")) thicknesses << text;
        }
        QCOMPARE(thicknesses, QStringList({"Thickness_1", "Thickness_2"}));
    }

    // "Set Axes Limits..." of a map of 0.1 um takes its limits in the unit
    // its axes show: six decimals of metres could not tell them apart.
    void aMicrometreMapsAxesLimitsAreEnteredInItsUnit() {
        QTemporaryDir scratch;
        auto window = windowWithProject(writeFittedPoints(scratch.path() + "/grid", gridPoints(0.1)));
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Chi2");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 1, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1), kBoundMs);
        QwtPlot* map = maps(*window)[0];

        ModalDriver driver;
        driver.chooseNextMenuItem("Set Axes Limits...");
        QStringList rows;
        QList<double> shown;
        driver.answerNext([&rows, &shown](QWidget* modal) {
            auto* form = modal->findChild<QFormLayout*>();
            for (int row = 0; row < 4; ++row) {
                rows << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
                auto* box = qobject_cast<QDoubleSpinBox*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
                shown << box->value();
                if (row == 1) box->setValue(0.2);  // X Max: 0.2 um
            }
            QMetaObject::invokeMethod(modal, "accept");
        });
        QWidget* canvas = map->canvas();
        const QPoint at = canvas->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        QVERIFY(driver.allAnswered());
        QCOMPARE(rows, QStringList({"X Min (\u00b5m):", "X Max (\u00b5m):", "Y Min (\u00b5m):", "Y Max (\u00b5m):"}));
        QCOMPARE(shown, QList<double>({0.0, 0.3, 0.0, 0.3}));
        QCOMPARE(map->axisScaleDiv(QwtPlot::xBottom).upperBound(), 0.2e-6);
        QCOMPARE(map->axisScaleDiv(QwtPlot::yLeft).upperBound(), 0.3e-6);
    }

    // While a run reports, the points fitted so far lie on a diagonal of the
    // map: the map says so rather than filling the square around them; one
    // more point off that line, and the map is drawn.
    void mapsDuringARunSayWhenThePointsWithValuesLieOnASlantedLine() {
        QTemporaryDir scratch;
        const QString project = writeMapProject(scratch.path() + "/map");
        QVERIFY(!project.isEmpty());
        auto window = windowWithProject(project);
        widget<QCheckBox>(*window, "checkBox_3")->setChecked(true);
        viewerMode(*window)->setCurrentText("Cross Section (2D)");
        pickInSelector(shownQuantity(*window), "Thickness_1");
        QTRY_COMPARE_WITH_TIMEOUT(mapCoverage(maps(*window).value(0)),
                                  "no map, notice \"" + kNoResultYet + "\", 36 dots, 0 outside the axes", kBoundMs);

        ModalDriver driver;
        BatchHold hold;
        action(*window, "actionRun_Analysis")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(hold.entered() > 0, kBoundMs);
        // Reports the fits, and once the window holds them all, lets the flush
        // come, then its redraw in the turn after it, and every gridding that
        // starts end and be drawn.
        const auto reportAndFlush = [&window](const std::vector<std::pair<const char*, double>>& fits) {
            for (const auto& [point, thickness] : fits) RunsProbe::postProgress(*window, finishedFit(point, thickness));
            QTRY_COMPARE_WITH_TIMEOUT(RunsProbe::pendingUpdates(*window), fits.size(), kBoundMs);
            RunsProbe::fireFlushTimer(*window);
            QCOMPARE(RunsProbe::pendingUpdates(*window), std::size_t{0});
            QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::flushContinuationArmed(*window), kBoundMs);
            QVERIFY(QThreadPool::globalInstance()->waitForDone(kBoundMs));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        reportAndFlush({{"Map_0_X_0_Y", 150.0}, {"Map_1000_X_1000_Y", 200.0}, {"Map_3000_X_3000_Y", 170.0}});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(mapCoverage(maps(*window).value(0)),
                 QStringLiteral("no map, notice \"Cannot draw a map:\nthe points with values\nall lie on one line\", "
                                "36 dots, 0 outside the axes"));

        reportAndFlush({{"Map_1000_X_0_Y", 180.0}});
        if (QTest::currentTestFailed()) return;
        QCOMPARE(mapCoverage(maps(*window).value(0)), QStringLiteral("map, notice \"\", 36 dots, 0 outside the axes"));
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(*window), kBoundMs);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIMapRedrawsQtTest)
#include "ApplicationGUIMapRedrawsQtTest.moc"
