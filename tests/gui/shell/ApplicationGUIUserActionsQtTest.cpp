// What every visible view shows after each step a user takes in the main
// window, each step taken through the real action, widget or keys.
#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/PieItem.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/ViewerSettingsDialog.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ProjectFile.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/examples/BundledExample.h"
#include "tests/gui/shell/ReadableViewChecks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegion>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>

#include <qwt_abstract_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;
using namespace dorvane::guitest;
using ViewsProbe = dorvane::ApplicationGUIViewsProbe;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

constexpr int kSampleCount = 36;
// The first 30 points of the map have results in the fixture's project.
constexpr int kFittedCount = 30;

// A copy of the example map with two projects: one with the fit results of
// its first points, one without results.
class ExampleProjects {
public:
    ExampleProjects() {
        const QDir source(ViewsProbe::examplePath());
        dorvane::testing::copyBundledExample(dorvane::testing::kSimnraMapExample, m_folder.path().toStdString());
        // The spectra name their format by id; it is looked up among the user's formats.
        QVERIFY(dorvane::guitest::installParserDefinition(source.filePath("formats/demo-two-column.toml")));

        QFile configFile(source.filePath("simnra_map.toml"));
        configFile.open(QIODevice::ReadOnly | QIODevice::Text);
        const QString config = QString::fromUtf8(configFile.readAll());
        write(withoutResults(), config);

        QString results;
        QFile truth(source.filePath("truth.csv"));
        truth.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream lines(&truth);
        lines.readLine();
        for (int row = 0; row < kFittedCount && !lines.atEnd(); ++row) {
            const QStringList fields = lines.readLine().split(',');
            results += QString("\n[[BatchResults]]\nSample = \"%1\"\nChi2 = 1.5\nEvalCount = 400\nStatus = \"Finished\"\n"
                               "[BatchResults.Breakdown]\nRBS165 = 1.0\nRBS135 = 2.0\n"
                               "[BatchResults.Parameters]\nThickness_1 = %2\n")
                           .arg(fields[0], fields[1]);
        }
        write(withResults(), config + results);

        // The demo project beside it.
        copyDemoProject(m_folder.filePath("demo"));
    }

    // A copy of the demo project in the folder, with short fits and no result
    // project written at the end of a run; returns the project's path.
    static QString copyDemoProject(const QString& folder) {
        dorvane::testing::copyBundledExample(dorvane::testing::kDemoExample, folder.toStdString());
        const QDir target(folder);
        QFile demoFile(target.filePath("demo.toml"));
        demoFile.open(QIODevice::ReadOnly | QIODevice::Text);
        QString demoConfig = QString::fromUtf8(demoFile.readAll());
        demoFile.close();
        demoConfig.replace("MaxEvals = [600, 200]", "MaxEvals = [40, 10]");
        demoConfig.replace("Export_dorv = true", "Export_dorv = false");
        write(target.filePath("demo.toml"), demoConfig);
        return target.filePath("demo.toml");
    }

    QString withResults() const { return m_folder.filePath("fitted.dorv"); }
    QString withoutResults() const { return m_folder.filePath("unfitted.dorv"); }

private:
    static void write(const QString& path, const QString& text) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate);
        file.write(text.toUtf8());
    }

    QTemporaryDir m_temporary;
    QDir m_folder{m_temporary.path()};
};

// The main window as its user sees it: every look-up goes through the
// widgets' object names and what the plots hold.
class Screen {
public:
    explicit Screen(ApplicationGUI& window) : window(window) {}

    ApplicationGUI& window;

    template <typename T>
    T* named(const char* name) const {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QAction* action(const char* name) const { return named<QAction>(name); }
    QListWidget* samples() const { return named<QListWidget>("listWidget_samples"); }
    QComboBox* methods() const { return named<QComboBox>("comboBox_3"); }
    QComboBox* viewerMode() const { return named<QComboBox>("comboBox"); }
    QComboBox* quantity() const { return named<QComboBox>("comboBox_2"); }
    QTableWidget* parameterTable() const { return named<QTableWidget>("tableWidget"); }
    QTableWidget* resultTable() const { return named<QTableWidget>("tableWidget_2"); }
    QSlider* slider() const { return named<QSlider>("horizontalSlider"); }

    QwtPlot* spectrum() const {
        PlotWidget* plot = named<QWidget>("plot_area_1")->findChild<PlotWidget*>();
        return plot ? plot->plot() : nullptr;
    }
    // The depth-profile group's plot that shows, found by its x axis title.
    QwtPlot* view(const QString& xTitle) const {
        for (PlotWidget* plot : named<QWidget>("plot_area_2")->findChildren<PlotWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (plot->plot()->axisTitle(QwtPlot::xBottom).text().startsWith(xTitle)) return plot->plot();
        }
        return nullptr;
    }
    QwtPlot* fitStatus() const { return view("X position"); }
    QwtPlot* depthProfile() const { return view("Depth ("); }
    QwtPlot* showDepthProfile() const {
        select(viewerMode(), "Point (1D)");
        return depthProfile();
    }
    QList<QwtPlot*> heatmaps() const {
        QList<QwtPlot*> maps;
        auto* area = named<QWidget>("plot_area_2")->findChild<QScrollArea*>();
        if (!area || !area->isVisible()) return maps;
        for (PlotWidget* plot : area->widget()->findChildren<PlotWidget*>()) maps << plot->plot();
        return maps;
    }
    QwtPlot* pie() const { return named<QWidget>("widget_piechart")->findChild<QwtPlot*>(); }

    void select(QComboBox* box, const QString& text) const {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }
    void clickSample(int row) const {
        QListWidget* list = samples();
        list->scrollToItem(list->item(row));
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    void openContextMenuOnSamples(int row) const {
        QListWidget* list = samples();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
};

QList<QwtPlotCurve*> curves(QwtPlot* plot) {
    QList<QwtPlotCurve*> found;
    if (!plot) return found;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) found << static_cast<QwtPlotCurve*>(item);
    return found;
}

QwtPlotCurve* curveTitled(QwtPlot* plot, const QString& title) {
    for (QwtPlotCurve* curve : curves(plot)) {
        if (curve->title().text() == title) return curve;
    }
    return nullptr;
}

// The largest count of a drawn curve; NaN when the curve is not drawn, which
// no comparison accepts.
double largestY(const QwtPlotCurve* curve) {
    if (!curve) return std::numeric_limits<double>::quiet_NaN();
    double largest = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < curve->dataSize(); ++i) largest = std::max(largest, curve->sample(i).y());
    return largest;
}

// Dots of the Fit Status map per legend text.
int statusDots(const Screen& screen, const QString& status) {
    QwtPlotCurve* curve = curveTitled(screen.fitStatus(), status);
    return curve ? static_cast<int>(curve->dataSize()) : 0;
}

int allStatusDots(const Screen& screen) {
    int dots = 0;
    for (QwtPlotCurve* curve : curves(screen.fitStatus())) dots += static_cast<int>(curve->dataSize());
    return dots;
}

// The sample dots drawn on a heat map.
QwtPlotCurve* indicator(QwtPlot* map) {
    for (QwtPlotCurve* curve : curves(map)) {
        if (curve->symbol()) return curve;
    }
    return nullptr;
}

int heatmapDots(const Screen& screen) {
    const QList<QwtPlot*> maps = screen.heatmaps();
    if (maps.isEmpty() || !indicator(maps.front()) || !indicator(maps.front())->isVisible()) return 0;
    return static_cast<int>(indicator(maps.front())->dataSize());
}

const dorvane::PieItem* pieItem(const Screen& screen) {
    for (QwtPlotItem* item : screen.pie()->itemList()) {
        if (auto* pie = dynamic_cast<const dorvane::PieItem*>(item)) return pie;
    }
    return nullptr;
}

QString pieFirstSlice(const Screen& screen) {
    const dorvane::PieItem* pie = pieItem(screen);
    return pie && !pie->slices().isEmpty() ? pie->slices().front().label : QString();
}

// The largest count the spectrum plot draws; NaN without a "Data" curve.
double largestDrawnCount(QwtPlot* plot) {
    double largest = largestY(curveTitled(plot, "Data"));
    if (QwtPlotCurve* simulated = curveTitled(plot, "Simulated")) largest = std::max(largest, largestY(simulated));
    return largest;
}

// The spectrum's y range holds the whole drawn spectrum of the method shown.
void checkSpectrumFitsItsRange(const Screen& screen) {
    QwtPlot* plot = screen.spectrum();
    QVERIFY(curveTitled(plot, "Data") != nullptr);
    const double largest = largestDrawnCount(plot);
    QVERIFY2(plot->axisScaleDiv(QwtPlot::yLeft).upperBound() >= largest,
             qPrintable(QString("y range ends at %1 below the data's %2")
                            .arg(plot->axisScaleDiv(QwtPlot::yLeft).upperBound())
                            .arg(largest)));
}

QPair<double, double> shownRange(QwtPlot* plot, int axis) {
    const QwtScaleDiv& scale = plot->axisScaleDiv(axis);
    return {scale.lowerBound(), scale.upperBound()};
}

double largestDepth(QwtPlot* profile) {
    double depth = 0.0;
    for (QwtPlotCurve* curve : curves(profile)) depth = std::max(depth, curve->maxXValue());
    return depth;
}

// Turns the mouse wheel away from the user over the middle of the plot.
void wheelZoomIn(QwtPlot* plot, int notches) {
    QWidget* canvas = plot->canvas();
    const QPoint at = canvas->rect().center();
    QWheelEvent wheel(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
}

// Zooms into the plot with the wheel and clicks Map_5000_X_0_Y, whose data
// reach further than the first point's: the user's zoom stays.
void checkZoomStaysOnSampleClick(const Screen& screen, QwtPlot* plot) {
    const QPair<double, double> wholeX = shownRange(plot, QwtPlot::xBottom);
    const QPair<double, double> wholeY = shownRange(plot, QwtPlot::yLeft);
    wheelZoomIn(plot, 3);
    const QPair<double, double> zoomedX = shownRange(plot, QwtPlot::xBottom);
    const QPair<double, double> zoomedY = shownRange(plot, QwtPlot::yLeft);
    QVERIFY(zoomedX.second - zoomedX.first < wholeX.second - wholeX.first);
    QVERIFY(zoomedY.second - zoomedY.first < wholeY.second - wholeY.first);
    screen.clickSample(5);
    QCOMPARE(screen.samples()->currentRow(), 5);
    QCOMPARE(shownRange(plot, QwtPlot::xBottom), zoomedX);
    QCOMPARE(shownRange(plot, QwtPlot::yLeft), zoomedY);
}

// How far up the first map's values reach: the top of its raster.
double mappedTop(const Screen& screen) {
    const QList<QwtPlot*> maps = screen.heatmaps();
    if (maps.isEmpty()) return 0.0;
    const QwtPlotItemList rasters = maps.front()->itemList(QwtPlotItem::Rtti_PlotSpectrogram);
    if (rasters.isEmpty()) return 0.0;
    return static_cast<const QwtPlotSpectrogram*>(rasters.front())->data()->interval(Qt::YAxis).maxValue();
}

void waitForHeatmaps(const Screen& screen, int dots) {
    QTRY_COMPARE_WITH_TIMEOUT(heatmapDots(screen), dots, 20000);
    QVERIFY(!screen.heatmaps().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!screen.heatmaps().front()->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty(), 20000);
}

// Every listed point has its dot, fitted or not.
void showThicknessMaps(const Screen& screen, int dots = kSampleCount) {
    screen.select(screen.quantity(), "Thickness_1");
    screen.select(screen.viewerMode(), "Cross Section (2D)");
    waitForHeatmaps(screen, dots);
}

// Switches the theme through the View menu's action; the palette change is
// queued behind the toggle, as it is for the user.
void toggleTheme(const Screen& screen, bool dark) {
    QAction* darkMode = screen.action("actionDark_Mode");
    QCOMPARE(darkMode->isChecked(), !dark);
    darkMode->trigger();
    QCOMPARE(darkMode->isChecked(), dark);
    QVERIFY(curveTitled(screen.spectrum(), "Data") != nullptr);
    QTRY_COMPARE(curveTitled(screen.spectrum(), "Data")->pen().color(), QColor(dark ? Qt::white : Qt::black));
}

// Drags a zoom rectangle over the middle of the plot with the left button.
void dragZoom(QwtPlot* plot) {
    QWidget* canvas = plot->canvas();
    const QPoint from(canvas->width() * 2 / 5, canvas->height() / 5);
    const QPoint to(canvas->width() * 3 / 5, canvas->height() * 3 / 5);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove only moves the cursor, which sends nothing offscreen:
    // the moves with the button held are sent as the window system would.
    for (const QPoint& at : {(from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

// Zooms the plot as a user does: a dragged rectangle, the wheel, a reset by
// a right double click; after each the mirror axes show the ranges of their twins.
void checkMirrorAxesFollowZooms(QwtPlot* plot) {
    QVERIFY(plot && plot->isVisible());
    QCOMPARE(mirrorMismatch(plot), QString());
    const QPair<double, double> whole = shownRange(plot, QwtPlot::xBottom);
    dragZoom(plot);
    QVERIFY(shownRange(plot, QwtPlot::xBottom).second - shownRange(plot, QwtPlot::xBottom).first <
            whole.second - whole.first);
    QCOMPARE(mirrorMismatch(plot), QString());
    wheelZoomIn(plot, 2);
    QCOMPARE(mirrorMismatch(plot), QString());
    wheelZoomIn(plot, -1);
    QCOMPARE(mirrorMismatch(plot), QString());
    QTest::mouseDClick(plot->canvas(), Qt::RightButton, Qt::NoModifier, plot->canvas()->rect().center());
    QCOMPARE(shownRange(plot, QwtPlot::xBottom), whole);
    QCOMPARE(mirrorMismatch(plot), QString());
}

// Calculate Spectrum (F10) for the selected sample, as from the menu; the
// element curves are drawn when the calculation ends, which the status line
// says (those the point got when it was shown may have come before).
void calculateSpectrum(const Screen& screen) {
    ModalDriver driver;
    screen.action("actionCalculate_Spectrum")->trigger();
    const QString calculated = "Spectrum of " + screen.samples()->currentItem()->text() + " calculated: ";
    QTRY_VERIFY_WITH_TIMEOUT(screen.named<QLabel>("statusText")->text().startsWith(calculated), 60000);
    QVERIFY(curveTitled(screen.spectrum(), "Au") && curveTitled(screen.spectrum(), "Si"));
}

// WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The element curves wear the theme's first two colours (Au, then Si) and
// stand out from the canvas.
void checkElementColours(const Screen& screen, const char* gold, const char* silicon) {
    QwtPlot* plot = screen.spectrum();
    QCOMPARE(curveTitled(plot, "Au")->pen().color(), QColor(gold));
    QCOMPARE(curveTitled(plot, "Si")->pen().color(), QColor(silicon));
    const QColor canvas = plot->canvasBackground().color();
    for (const char* element : {"Au", "Si"}) {
        const double ratio = contrast(curveTitled(plot, element)->pen().color(), canvas);
        QVERIFY2(ratio >= 3.0, qPrintable(QString("%1 at contrast %2:1").arg(element).arg(ratio)));
    }
}

// The spectrum, the depth profile and the Fit Status map, each shown in turn:
// no legend lies on drawn data or runs out of its canvas, and the map's
// legend stands beside its points.
void checkLegendsHideNoData(const Screen& screen) {
    QCOMPARE(dataUnderLegend(screen.spectrum()), QString());
    QCOMPARE(legendOutOfTheCanvas(screen.spectrum()), QString());
    QCOMPARE(dataUnderLegend(screen.showDepthProfile()), QString());
    QCOMPARE(legendOutOfTheCanvas(screen.depthProfile()), QString());
    screen.select(screen.viewerMode(), "Fit Status");
    QVERIFY(screen.fitStatus()->isVisible());
    QCOMPARE(dataUnderLegend(screen.fitStatus()), QString());
    QCOMPARE(legendAmongPoints(screen.fitStatus()), QString());
    QCOMPARE(legendOutOfTheCanvas(screen.fitStatus()), QString());
}

// At the window's size, with the element curves calculated: the legends in
// the dark theme, then in the light one.
void checkLegendsInBothThemes(Screen& screen, const QSize& size) {
    screen.window.resize(size);
    calculateSpectrum(screen);
    checkLegendsHideNoData(screen);
    toggleTheme(screen, false);
    checkLegendsHideNoData(screen);
}

// Clicks the tab with the given text, as a user does.
void clickTab(QTabWidget* tabs, const QString& text) {
    QTabBar* bar = tabs->tabBar();
    for (int index = 0; index < bar->count(); ++index) {
        if (bar->tabText(index) == text) QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    QCOMPARE(bar->tabText(tabs->currentIndex()), text);
}

// At the window's size: the element maps with the plot controls open show
// their titles, axes and colour bars whole, and so does the pie's title;
// the settings dialog shows its table headers and threshold field whole.
void checkEverythingWhole(Screen& screen, const QSize& size) {
    screen.window.resize(size);
    QCheckBox* controls = screen.named<QCheckBox>("checkBox_edp");
    if (!controls->isChecked()) QTest::mouseClick(controls, Qt::LeftButton);
    screen.select(screen.quantity(), "All elements");
    screen.select(screen.viewerMode(), "Cross Section (2D)");
    QTRY_COMPARE_WITH_TIMEOUT(screen.heatmaps().size(), 2, 20000);
    auto* area = screen.named<QWidget>("plot_area_2")->findChild<QScrollArea*>();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.heatmaps().back()->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty(), 20000);
    QCoreApplication::processEvents();
    const QString where = QString("%1 x %2: ").arg(size.width()).arg(size.height());
    for (QwtPlot* map : screen.heatmaps()) {
        const QString title = where + map->title().text();
        QVERIFY2(titleWhole(map->titleLabel()), qPrintable(title + " cut"));
        QVERIFY2(titleMeasuredAsDrawn(map->titleLabel()), qPrintable(title + " measured narrower than drawn"));
        QVERIFY2(wholeIn(map->titleLabel(), area->viewport()), qPrintable(title + " title out of sight"));
        QVERIFY2(wholeIn(map->axisWidget(QwtPlot::xBottom), area->viewport()), qPrintable(title + " x axis out of sight"));
        QVERIFY2(wholeIn(map->axisWidget(QwtPlot::yLeft), area->viewport()), qPrintable(title + " y axis out of sight"));
        QVERIFY2(wholeIn(map->axisWidget(QwtPlot::yRight), area->viewport()), qPrintable(title + " colour bar out of sight"));
    }
    // The pie's longest titles are those whose depth reads with an exponent
    // ("1.1e+02"); the arrow keys step the slider to the first of them.
    QSlider* slider = screen.slider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    while (!screen.pie()->title().text().contains("e+") && slider->value() < slider->maximum()) {
        QTest::keyClick(slider, Qt::Key_Right);
    }
    QVERIFY(screen.pie()->title().text().contains(" at depth: "));
    QVERIFY(screen.pie()->title().text().contains("e+"));
    QCoreApplication::processEvents();
    const QString pieTitle = where + screen.pie()->title().text();
    QVERIFY2(titleWhole(screen.pie()->titleLabel()), qPrintable(pieTitle + " cut"));
    QVERIFY2(titleMeasuredAsDrawn(screen.pie()->titleLabel()), qPrintable(pieTitle + " measured narrower than drawn"));
    QVERIFY2(wholeIn(screen.pie()->titleLabel(), screen.named<QWidget>("widget_piechart")),
             qPrintable(pieTitle + " wider than the pie's area"));

    QCOMPARE(screen.parameterTable()->rowCount() > 0, true);
    const QStringList cutNames = cellsCutWithoutToolTip(screen.parameterTable());
    QVERIFY2(cutNames.isEmpty(), qPrintable(where + "parameter table cuts " + cutNames.join(", ")));

    screen.action("actionDorvane_Settings")->trigger();
    auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* tabs = dialog->findChild<QTabWidget*>("settingsTabs");
    clickTab(tabs, "Fit");
    QCoreApplication::processEvents();
    QVERIFY2(headerWhole(dialog->findChild<QTableWidget*>("linkTable")->horizontalHeader()), "link table header cut");
    QVERIFY2(headerWhole(dialog->findChild<QTableWidget*>("parameterTable")->horizontalHeader()),
             "parameter table header cut");
    clickTab(tabs, "Analysis");
    QCoreApplication::processEvents();
    auto* threshold = qobject_cast<QLineEdit*>(dialog->findChild<QTableWidget*>("selectionTable")->cellWidget(0, 2));
    QVERIFY(threshold != nullptr);
    QVERIFY2(fieldWhole(threshold), qPrintable(QString("threshold \"%1\" in %2 pixels")
                                                   .arg(threshold->text()).arg(threshold->width())));
    dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog->isVisible());
}

// ---- The views of the current sample, whichever way it became current.

QStringList columnTexts(QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, column);
        texts << (cell ? cell->text() : QString("(none)"));
    }
    return texts;
}

// The value the result table shows in the row with this label.
QString markerText(QwtPlot* plot, const QString& title) {
    QStringList markers;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotMarker)) {
        const auto* marker = static_cast<QwtPlotMarker*>(item);
        if (marker->title().text() == title) markers << QString("%1, %2").arg(marker->xValue()).arg(marker->yValue());
    }
    return markers.join("; ");
}

// What the views show of the current sample: the spectrum, both tables, and
// the Fit Status map's dot, the depth profile or the heat maps' ring,
// whichever is shown.
QStringList sampleViews(const Screen& screen) {
    QStringList shown;
    const QwtPlotCurve* data = curveTitled(screen.spectrum(), "Data");
    shown << QString("spectrum: %1 channels, largest %2").arg(data ? int(data->dataSize()) : 0).arg(largestY(data));
    shown << "results: " + columnTexts(screen.resultTable(), 1).join(" | ");
    shown << "parameters: " + columnTexts(screen.parameterTable(), 2).join(" | ");
    if (screen.fitStatus()->isVisible()) shown << "selected dot at " + markerText(screen.fitStatus(), "selected");
    if (screen.depthProfile()->isVisible()) {
        for (QwtPlotCurve* curve : curves(screen.depthProfile())) {
            shown << QString("profile of %1 to %2").arg(curve->title().text()).arg(curve->maxXValue());
        }
    }
    for (QwtPlot* map : screen.heatmaps()) shown << "ring at " + markerText(map, QString());
    return shown;
}

// Nothing of a sample is shown: no spectrum, both tables empty, no count of
// free parameters, and no depth profile or marker in the view that shows.
void checkNoSampleShown(const Screen& screen) {
    QCOMPARE(curves(screen.spectrum()).size(), 0);
    QCOMPARE(screen.resultTable()->rowCount(), 0);
    QCOMPARE(screen.parameterTable()->rowCount(), 0);
    QCOMPARE(screen.named<QPushButton>("pushButton_2")->text(), QString("Parameter Viewer"));
    if (screen.fitStatus()->isVisible()) QCOMPARE(markerText(screen.fitStatus(), "selected"), QString());
    if (screen.depthProfile()->isVisible()) QCOMPARE(curves(screen.depthProfile()).size(), 0);
    for (QwtPlot* map : screen.heatmaps()) QCOMPARE(markerText(map, QString()), QString());
}

// The views after clicking the row, coming from another one: what a click
// shows of that sample.
QStringList viewsAfterClicking(const Screen& screen, int row) {
    screen.clickSample(row == 0 ? 1 : 0);
    screen.clickSample(row);
    return sampleViews(screen);
}

// Moves through the list with the keys; after each key every view shows the
// new current sample just as a click on it would.
void checkKeysMoveEveryView(const Screen& screen) {
    QListWidget* list = screen.samples();
    screen.clickSample(0);
    // A page further is as far as the list's height goes: -1.
    const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Down, 1},  {Qt::Key_Up, 0},      {Qt::Key_End, kSampleCount - 1},
                                               {Qt::Key_Home, 0},  {Qt::Key_PageDown, -1}, {Qt::Key_PageUp, -1}};
    for (const auto& [key, expected] : presses) {
        const int before = list->currentRow();
        const QStringList viewsBefore = sampleViews(screen);
        QTest::keyClick(list, key);
        const int row = list->currentRow();
        if (expected >= 0) QCOMPARE(row, expected);
        if (key == Qt::Key_PageDown) QVERIFY2(row > before + 1, qPrintable(QString::number(row)));
        if (key == Qt::Key_PageUp) QVERIFY2(row < before, qPrintable(QString::number(row)));
        const QStringList shown = sampleViews(screen);
        QVERIFY2(shown != viewsBefore, qPrintable(shown.join('\n')));
        QCOMPARE(shown, viewsAfterClicking(screen, row));
    }
}

// Shows the window at the given size and gives it the keys, as a user's
// desktop does with a window just opened. The window opens fitted to the
// offscreen screen (800 x 600): a larger size is given afterwards, as a user
// drags the window's corner.
void showActiveAt(QWidget& window, const QSize& size) {
    window.show();
    window.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A right-click as the platform gives it: the press, then the context menu,
// which takes the release and which the user closes.
void rightClickSample(const Screen& screen, int row) {
    QListWidget* list = screen.samples();
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    ModalDriver driver;
    driver.answerNext([](QWidget* menu) { menu->close(); });
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    screen.openContextMenuOnSamples(row);
    QVERIFY(driver.allAnswered());
    QTest::mouseRelease(&screen.window, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
}

QString statusLine(const Screen& screen) { return screen.named<QLabel>("statusText")->text(); }

// Opens path with the platform's Open keys. When the window holds unsaved
// work, unsavedAnswer names the button that answers its question; without
// one, no such question may come (its default would save over the fixture).
void openWithKeys(const Screen& screen, const QString& path, const QString& unsavedAnswer = {}) {
    // A dialog closed before gives the keys back to the window.
    screen.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    ModalDriver driver;
    driver.chooseNextFile(path);
    if (!unsavedAnswer.isEmpty()) driver.pressNextButtonText(unsavedAnswer);
    QTest::keySequence(&screen.window, QKeySequence::Open);
    QVERIFY(driver.allAnswered());
    const auto asked = std::count_if(driver.seen().begin(), driver.seen().end(),
                                     [](const ModalRecord& seen) { return seen.title == "Unsaved Changes"; });
    QCOMPARE(int(asked), unsavedAnswer.isEmpty() ? 0 : 1);
}

void saveAs(const Screen& screen, const QString& path) {
    ModalDriver driver;
    driver.chooseNextFile(path);
    screen.action("actionSave_project_as")->trigger();
    QVERIFY(driver.allAnswered());
    QVERIFY(QFileInfo::exists(path));
}

QString readText(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return QString::fromUtf8(file.readAll());
}

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate);
    file.write(text.toUtf8());
}

std::vector<std::string> exampleSampleNames() {
    std::vector<std::string> names;
    QFile truth(ViewsProbe::examplePath() + "/truth.csv");
    truth.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream lines(&truth);
    lines.readLine();
    while (!lines.atEnd()) names.push_back(lines.readLine().split(',').value(0).toStdString());
    return names;
}

// Every result row of a project file by sample, as text that shows all that is stored.
std::map<std::string, QString> storedResults(const QString& path) {
    const std::vector<std::string> names = exampleSampleNames();
    std::map<std::string, QString> rows;
    for (const auto& [sample, entry] : dorvane::readProjectResults(path.toStdString(), {names.begin(), names.end()})) {
        QStringList parameters;
        for (const auto& [name, value] : std::map<std::string, double>(entry.parameters.begin(), entry.parameters.end())) {
            parameters << QString("%1=%2").arg(QString::fromStdString(name)).arg(value);
        }
        rows[sample] = QString("%1 chi2=%2 evaluations=%3 %4")
                           .arg(int(entry.status))
                           .arg(entry.chi2)
                           .arg(entry.evalCount)
                           .arg(parameters.join(' '));
    }
    return rows;
}

// Gold thicknesses of the three samples the cut list keeps, from truth.csv.
const QStringList kKeptSamples{"Map_0_X_0_Y", "Map_1000_X_0_Y", "Map_0_X_1000_Y"};
constexpr double kKeptThinnest = 100.0;
constexpr double kKeptThickest = 130.0;

// Maps, dots, the pie and the progress show the three listed samples, not
// the 30 results the store and the file keep.
void checkListedSamplesOnly(const Screen& screen) {
    QCOMPARE(screen.samples()->count(), kKeptSamples.size());
    showThicknessMaps(screen, kKeptSamples.size());
    const QwtScaleDiv& colours = screen.heatmaps().front()->axisScaleDiv(QwtPlot::yRight);
    QVERIFY2(colours.lowerBound() >= kKeptThinnest && colours.upperBound() <= kKeptThickest,
             qPrintable(QString("colour bar %1 to %2").arg(colours.lowerBound()).arg(colours.upperBound())));
    screen.select(screen.named<QComboBox>("comboBox_viewtype"), "Pie Chart (Bulk)");
    const dorvane::PieItem* pie = pieItem(screen);
    QVERIFY(pie != nullptr);
    // Integrated over depth, a point's gold share is its gold over the gold
    // and the 5000e15 at/cm2 of silicon under it; the pie is their mean.
    double gold = 0.0;
    for (const double thickness : {100.0, 130.0, 115.0}) gold += thickness / (thickness + 5000.0) / 3.0;
    QCOMPARE(pie->slices().size(), 2);
    for (const dorvane::PieItem::Slice& slice : pie->slices()) {
        QCOMPARE(slice.value, slice.label == "Au" ? gold : 1.0 - gold);
    }
    QCOMPARE(screen.named<QProgressBar>("progressBar")->value(), 100);
    screen.select(screen.viewerMode(), "Fit Status");
    QCOMPARE(statusDots(screen, "Finished"), kKeptSamples.size());
    QCOMPARE(allStatusDots(screen), kKeptSamples.size());
}

// The fixture's demo project, found from the folder of its map projects.
QString demoProject() { return QDir::current().absoluteFilePath("demo/demo.toml"); }

// A demo project of its own beside the fixture's, which other steps save
// results into: without results whatever ran before.
QString freshDemoProject() {
    static int copies = 0;
    return ExampleProjects::copyDemoProject(QDir::current().absoluteFilePath(QString("demo-%1").arg(++copies)));
}

// Right-clicks the middle of the plot's canvas and picks the entry of its menu.
void chooseInPlotMenu(QwtPlot* plot, const QString& entry) {
    QVERIFY(plot && plot->isVisible());
    ModalDriver driver;
    driver.chooseNextMenuItem(entry);
    QWidget* canvas = plot->canvas();
    const QPoint at = canvas->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &event);
    QVERIFY(driver.allAnswered());
}

// Where the plot draws the value, on its canvas.
QPoint canvasPointOf(QwtPlot* plot, const QPointF& value) {
    return QPointF(plot->canvasMap(QwtPlot::xBottom).transform(value.x()),
                   plot->canvasMap(QwtPlot::yLeft).transform(value.y()))
        .toPoint();
}

// A right double click as the windowing system delivers it: both presses,
// the second followed by the double click. (The menu that the first press
// opens in a real session is not part of this.)
void rightDoubleClick(QWidget* canvas, const QPoint& at) {
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, at);
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseDClick(canvas, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, at);
}

// The value the parameter table shows in the row of this parameter.
QString parameterValue(const Screen& screen, const QString& name) {
    QTableWidget* table = screen.parameterTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == name) {
            return table->item(row, 2) ? table->item(row, 2)->text() : QString("(none)");
        }
    }
    return QString("(no row)");
}

// The depth at which the depth profile's gold ends; -1 without a gold curve.
double goldEndsAt(QwtPlot* profile) {
    const QwtPlotCurve* gold = curveTitled(profile, "Au");
    if (!gold) return -1.0;
    double end = -1.0;
    for (size_t i = 0; i < gold->dataSize(); ++i) {
        if (gold->sample(i).y() > 0.5) end = std::max(end, gold->sample(i).x());
    }
    return end;
}

// The spectrum shows the whole of what it draws and no more: every channel
// of the measured spectrum, counts from 0 to the largest drawn.
void checkSpectrumShowsAllItDraws(const Screen& screen) {
    QwtPlot* plot = screen.spectrum();
    const QwtPlotCurve* data = curveTitled(plot, "Data");
    QVERIFY(data != nullptr);
    QCOMPARE(shownRange(plot, QwtPlot::xBottom), qMakePair(0.0, double(data->dataSize() - 1)));
    QCOMPARE(shownRange(plot, QwtPlot::yLeft), qMakePair(0.0, largestDrawnCount(plot)));
    QCOMPARE(mirrorMismatch(plot), QString());
}

// The depth profile shows the whole of what it draws and no more.
void checkProfileShowsAllItDraws(const Screen& screen) {
    QwtPlot* profile = screen.depthProfile();
    QVERIFY(profile && profile->isVisible() && !curves(profile).isEmpty());
    double concentration = 0.0;
    for (QwtPlotCurve* curve : curves(profile)) concentration = std::max(concentration, curve->maxYValue());
    QCOMPARE(shownRange(profile, QwtPlot::xBottom), qMakePair(0.0, largestDepth(profile)));
    QCOMPARE(shownRange(profile, QwtPlot::yLeft), qMakePair(0.0, concentration));
}

// Cuts the sample list to the given points with Load Samples of the settings
// dialog, choosing both spectra of each, and saves the dialog.
void loadSamples(const Screen& screen, const QStringList& samples) {
    screen.action("actionDorvane_Settings")->trigger();
    auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog != nullptr);
    QStringList files;
    for (const QString& sample : samples) {
        for (const char* method : {"RBS165", "RBS135"}) {
            files << QDir::current().absoluteFilePath(QString("spectra/%1_%2.txt").arg(sample, method));
        }
    }
    {
        ModalDriver driver;
        driver.chooseNextFiles(files);
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadSamplesButton"), Qt::LeftButton);
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(driver.seen().size()), 1);
    }
    dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(screen.samples()->count(), samples.size());
}

// The points a plot's curves draw with symbols, sorted.
QList<QPointF> drawnPoints(QwtPlot* plot) {
    QList<QPointF> points;
    for (QwtPlotCurve* curve : curves(plot)) {
        if (!curve->symbol()) continue;
        for (std::size_t i = 0; i < curve->dataSize(); ++i) points << curve->sample(i);
    }
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    return points;
}

// The axis shows the values in the middle third of a range that reads them
// apart: at positions of a few mm a range of a unit would show them all at 0.
void checkAxisAround(QwtPlot* plot, int axis, const QList<double>& values) {
    const QPair<double, double> range = shownRange(plot, axis);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double width = range.second - range.first;
    const QString shown = QString("axis %1 shows %2 to %3").arg(axis).arg(range.first).arg(range.second);
    QVERIFY2(range.first < *lowest && *highest < range.second, qPrintable(shown));
    QVERIFY2(width <= 0.011, qPrintable(shown));
    const double middle = (*lowest + *highest) / 2.0;
    QVERIFY2(middle > range.first + width / 3.0 && middle < range.second - width / 3.0, qPrintable(shown));
}

void checkPointsOnTheirAxes(QwtPlot* plot, const QList<QPointF>& points) {
    QCOMPARE(drawnPoints(plot), points);
    QList<double> xs;
    QList<double> ys;
    for (const QPointF& point : points) {
        xs << point.x();
        ys << point.y();
    }
    checkAxisAround(plot, QwtPlot::xBottom, xs);
    checkAxisAround(plot, QwtPlot::yLeft, ys);
}

const PlotNotice* noticeOf(QwtPlot* plot) {
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (const auto* notice = dynamic_cast<const PlotNotice*>(item)) return notice;
    }
    return nullptr;
}

// The map's notice reads in the theme (its text stands out from its box and
// from the canvas) and hides none of the map's points.
void checkNoticeReadable(QwtPlot* map) {
    const PlotNotice* notice = noticeOf(map);
    QVERIFY(notice != nullptr);
    map->replot();
    const QwtText text = notice->text();
    const QColor box = text.backgroundBrush().color();
    QVERIFY2(contrast(text.color(), box) >= 4.5, qPrintable(text.color().name() + " on " + box.name()));
    QVERIFY2(contrast(text.color(), map->canvasBackground().color()) >= 4.5, qPrintable(text.color().name()));
    const int margin = notice->margin();
    const QRectF canvas = QRectF(map->canvas()->contentsRect()).adjusted(margin, margin, -margin, -margin);
    const QRectF drawn = notice->textRect(canvas, QSizeF());
    for (const QPointF& point : drawnPoints(map)) {
        const QPointF at(map->canvasMap(QwtPlot::xBottom).transform(point.x()),
                         map->canvasMap(QwtPlot::yLeft).transform(point.y()));
        QVERIFY2(!drawn.adjusted(-4, -4, 4, 4).contains(at),
                 qPrintable(QString("point at (%1, %2) under the notice").arg(at.x()).arg(at.y())));
    }
}

// With too few positions for a map: the Fit Status map and the thickness
// map draw the points at their own coordinates, in the middle of axes around
// them, and the thickness map says why it is no map, readable in both themes.
void checkPointsWithoutMap(Screen& screen, const QList<QPointF>& points, const QString& notice) {
    screen.select(screen.viewerMode(), "Fit Status");
    QVERIFY(screen.fitStatus()->isVisible());
    QCOMPARE(statusDots(screen, "Finished"), points.size());
    checkPointsOnTheirAxes(screen.fitStatus(), points);

    screen.select(screen.quantity(), "Thickness_1");
    screen.select(screen.viewerMode(), "Cross Section (2D)");
    QCOMPARE(screen.heatmaps().size(), 1);
    QwtPlot* map = screen.heatmaps().front();
    QVERIFY(map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty());
    QVERIFY(noticeOf(map) != nullptr);
    QCOMPARE(noticeOf(map)->message(), notice);
    checkPointsOnTheirAxes(map, points);
    checkNoticeReadable(map);
    toggleTheme(screen, false);
    checkNoticeReadable(map);
    checkPointsOnTheirAxes(map, points);
}


// The labels of the axis' major ticks within its range, in order.
QStringList majorTickLabels(QwtPlot* plot, int axis) {
    const QwtScaleDiv& scale = plot->axisScaleDiv(axis);
    QStringList labels;
    for (const double value : scale.ticks(QwtScaleDiv::MajorTick)) {
        if (scale.contains(value)) labels << plot->axisScaleDraw(axis)->label(value).text();
    }
    return labels;
}

// ---- Maps that cannot show values: the listed points where they lie, and why.

// The positions of the example map's points, sorted as drawnPoints sorts them.
QList<QPointF> examplePositions() {
    QList<QPointF> positions;
    for (const std::string& name : exampleSampleNames()) {
        const QStringList fields = QString::fromStdString(name).split('_');
        positions << QPointF(fields[1].toDouble() * 1e-6, fields[3].toDouble() * 1e-6);
    }
    std::sort(positions.begin(), positions.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    return positions;
}

const QList<QPointF> kDemoPositions{{0.0, 0.0}, {0.0, 0.0005}, {0.0005, 0.0}, {0.0005, 0.0005}};
const QString kNoResultYet("No fit result yet");

// The 2D view shows one frame per title: no map and no colour bar, the
// reason, and the points drawn at their positions, in the middle of axes
// around them.
void checkFramesWithoutValues(const Screen& screen, const QStringList& titles, const QList<QPointF>& points,
                              const QString& reason) {
    QTRY_COMPARE_WITH_TIMEOUT(screen.heatmaps().size(), int(titles.size()), 20000);
    QStringList shownTitles;
    for (QwtPlot* frame : screen.heatmaps()) {
        shownTitles << frame->title().text();
        QVERIFY(frame->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty());
        QVERIFY(!frame->axisEnabled(QwtPlot::yRight));
        QVERIFY(frame->axisEnabled(QwtPlot::xBottom) && frame->axisEnabled(QwtPlot::yLeft));
        QVERIFY(noticeOf(frame) != nullptr);
        QCOMPARE(noticeOf(frame)->message(), reason);
        checkPointsOnTheirAxes(frame, points);
    }
    QCOMPARE(shownTitles, titles);
}

// The element maps of the fitted map, both drawn.
void showElementMaps(const Screen& screen) {
    screen.select(screen.quantity(), "All elements");
    screen.select(screen.viewerMode(), "Cross Section (2D)");
    const auto drawn = [&screen] {
        const QList<QwtPlot*> maps = screen.heatmaps();
        return !maps.isEmpty() && std::all_of(maps.begin(), maps.end(), [](QwtPlot* map) {
            return !map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty();
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(), 20000);
}

// Runs the open project's analysis to its end.
void runToTheEnd(const Screen& screen) {
    screen.action("actionRun_Analysis")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(screen.named<QLabel>("statusText")->text(), QString("Analysis finished."), 300000);
}

// ---- The maps of an emptied list, and of a list in Batch positioning.

// What each heat map shows: its title, its map, its notice, its dots, its
// ring and whether it has a colour bar.
QStringList heatmapViews(const Screen& screen) {
    QStringList shown;
    for (QwtPlot* map : screen.heatmaps()) {
        const PlotNotice* notice = noticeOf(map);
        shown << QString("title \"%1\", %2 maps, notice \"%3\", %4 dots, ring at \"%5\", %6")
                     .arg(map->title().text())
                     .arg(map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).size())
                     .arg(notice ? notice->message() : QString())
                     .arg(drawnPoints(map).size())
                     .arg(markerText(map, QString()))
                     .arg(map->axisEnabled(QwtPlot::yRight) ? "colour bar" : "no colour bar");
    }
    return shown;
}

// The maps of two elements the user chooses in the element dialogs.
void showTwoElementMaps(const Screen& screen) {
    showThicknessMaps(screen);
    ModalDriver driver;
    driver.fillNextInput("Au");
    driver.fillNextInput("Si");
    pickInSelector(screen.quantity(), "Two elements");
    QVERIFY(driver.allAnswered());
    const auto bothDrawn = [&screen] {
        const QList<QwtPlot*> maps = screen.heatmaps();
        return maps.size() == 2 && !maps[0]->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty() &&
               !maps[1]->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(bothDrawn(), 20000);
}

// The ways a user empties the sample list; the driver meets every box on the way.
using EmptyingStep = std::function<void(const Screen&, ModalDriver&)>;

void removeAllWithTheContextMenu(const Screen& screen, ModalDriver& driver) {
    driver.chooseNextMenuItem("Remove All Samples");
    screen.openContextMenuOnSamples(0);
    QVERIFY(driver.allAnswered());
}

void startLiveOnAnEmptyFolder(const Screen& screen, ModalDriver& driver) {
    const QString live = QDir::current().absoluteFilePath("empty-live-folder");
    QVERIFY(QDir().mkpath(live));
    driver.chooseNextFile(live);
    screen.action("actionLive_Analysis")->trigger();
    QVERIFY(driver.allAnswered());
    QCOMPARE(screen.samples()->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(screen.named<QLabel>("statusText")->text(),
                              QString("Live analysis: waiting for new files..."), 20000);
    screen.action("actionAbort_Analysis")->trigger();
}

void removeAllInTheSettingsDialog(const Screen& screen, ModalDriver& driver) {
    // The dialog is modal itself; the test works it.
    driver.answerNext([](QWidget*) {});
    screen.action("actionDorvane_Settings")->trigger();
    QTRY_VERIFY(driver.allAnswered());
    auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>("removeAllSamplesButton"), Qt::LeftButton);
    dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
    QVERIFY(!dialog->isVisible());
}

void clearTheProject(const Screen& screen, ModalDriver& driver) {
    driver.pressNext(QMessageBox::Yes);
    screen.action("actionClear_Project")->trigger();
    QVERIFY(driver.allAnswered());
}

// After the list is emptied in the 2D view the maps show nothing of the old
// list, neither its values, dots and ring nor the axes of its positions, and
// each says why; no element is asked for, there being nothing to map.
void checkEmptiedListShowsNoMap(const Screen& screen, const QString& quantity, const EmptyingStep& empty) {
    if (quantity == "Two elements") {
        showTwoElementMaps(screen);
    } else {
        showThicknessMaps(screen);
    }
    if (QTest::currentTestFailed()) return;
    ModalDriver driver;
    empty(screen, driver);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(screen.samples()->count(), 0);
    QStringList asked;
    for (const ModalRecord& seen : driver.seen()) {
        if (seen.title == "Select element") asked << seen.text;
    }
    QCOMPARE(asked, QStringList());
    const QList<QwtPlot*> frames = screen.heatmaps();
    QVERIFY(!frames.isEmpty());
    QStringList expected;
    for (QwtPlot* frame : frames) {
        expected << QString("title \"%1\", 0 maps, notice \"The sample list is empty\", 0 dots, ring at \"\", "
                            "no colour bar")
                        .arg(frame->title().text());
        QVERIFY2(!frame->axisEnabled(QwtPlot::xBottom) && !frame->axisEnabled(QwtPlot::yLeft),
                 "axes of the emptied list's positions");
    }
    QCOMPARE(heatmapViews(screen), expected);
}

// Positioning mode "Batch", chosen in the settings dialog.
void chooseBatchPositioning(const Screen& screen) {
    screen.action("actionDorvane_Settings")->trigger();
    auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
    QVERIFY(dialog != nullptr);
    dialog->findChild<QComboBox*>("Analysis.Positioning_mode")->setCurrentText("Batch");
    dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
    QVERIFY(!dialog->isVisible());
}

// In Batch mode the sample of row i of a list of n lies at (i mod c, i div c)
// with c = ceil(sqrt(n)): the places of the listed samples (only of those
// with results when `onlyFitted`), sorted.
QList<QPointF> gridPlaces(const Screen& screen, bool onlyFitted) {
    const std::vector<std::string> names = exampleSampleNames();
    QSet<QString> fitted;
    for (int i = 0; i < kFittedCount; ++i) fitted.insert(QString::fromStdString(names[static_cast<std::size_t>(i)]));
    QListWidget* list = screen.samples();
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(list->count()))));
    QList<QPointF> places;
    for (int row = 0; row < list->count(); ++row) {
        if (!onlyFitted || fitted.contains(list->item(row)->text())) places << QPointF(row % columns, row / columns);
    }
    std::sort(places.begin(), places.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    return places;
}

// The thickness map draws every listed point, and the Fit Status map every
// fitted one, where the list, as it is now, places it.
void checkMapsPlacePointsByTheList(const Screen& screen) {
    const QList<QPointF> places = gridPlaces(screen, true);
    QVERIFY(!places.isEmpty());
    screen.select(screen.quantity(), "Thickness_1");
    screen.select(screen.viewerMode(), "Cross Section (2D)");
    const auto mapDots = [&screen] {
        return screen.heatmaps().isEmpty() ? QList<QPointF>() : drawnPoints(screen.heatmaps().front());
    };
    QTRY_COMPARE_WITH_TIMEOUT(mapDots(), gridPlaces(screen, false), 20000);
    screen.select(screen.viewerMode(), "Fit Status");
    const QwtPlotCurve* finished = curveTitled(screen.fitStatus(), "Finished");
    QVERIFY(finished != nullptr);
    QList<QPointF> finishedDots;
    for (std::size_t i = 0; i < finished->dataSize(); ++i) finishedDots << finished->sample(i);
    std::sort(finishedDots.begin(), finishedDots.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    QCOMPARE(finishedDots, places);
}

struct Row {
    const char* name;
    bool openWithResults;
    std::function<void(Screen&)> step;
};

const QColor kQueuedDark("#7b7b7b");
const QColor kQueuedLight("#636363");

const std::vector<Row>& rows() {
    static const std::vector<Row> table{
        {"open a project with results", true,
         [](Screen& screen) {
             QListWidget* list = screen.samples();
             QCOMPARE(list->count(), kSampleCount);
             QCOMPARE(list->currentRow(), 0);
             QCOMPARE(screen.viewerMode()->currentText(), QString("Fit Status"));
             // The file keeps no simulated spectra: the fitted point's are
             // worked out aside and come after its measured one, per element too.
             QTRY_COMPARE_WITH_TIMEOUT(curves(screen.spectrum()).size(), 4, 300000);
             QVERIFY(curveTitled(screen.spectrum(), "Simulated") != nullptr);
             QCOMPARE(curveTitled(screen.spectrum(), "Data")->pen().color(), QColor(Qt::white));
             checkSpectrumFitsItsRange(screen);
             QVERIFY(screen.resultTable()->rowCount() > 0);
             QVERIFY(screen.parameterTable()->rowCount() > 0);
             QCOMPARE(statusDots(screen, "Finished"), kFittedCount);
             QCOMPARE(allStatusDots(screen), kSampleCount);
             QVERIFY(screen.fitStatus()->isVisible());
             QCOMPARE(pieFirstSlice(screen), QString("Au"));
             QVERIFY2(screen.slider()->toolTip().startsWith("Depth slider (median depth "),
                      qPrintable(screen.slider()->toolTip()));
             QVERIFY(screen.slider()->toolTip().endsWith("× 1e15 at/cm2)"));
             QVERIFY(!screen.window.windowTitle().contains(QChar(0x25C9)));
         }},
        {"open a project without results", false,
         [](Screen& screen) {
             QCOMPARE(screen.samples()->currentRow(), 0);
             QCOMPARE(curves(screen.spectrum()).size(), 1);
             checkSpectrumFitsItsRange(screen);
             QVERIFY(screen.parameterTable()->rowCount() > 0);
             QCOMPARE(statusDots(screen, "Finished"), 0);
             QCOMPARE(allStatusDots(screen), kSampleCount);
             QCOMPARE(pieFirstSlice(screen), QString("N/A"));
             QVERIFY(screen.slider()->toolTip().isEmpty());
         }},
        {"click a sample", true,
         [](Screen& screen) {
             const double firstLargest = largestY(curveTitled(screen.spectrum(), "Data"));
             screen.clickSample(5);
             QCOMPARE(screen.samples()->currentRow(), 5);
             QVERIFY(std::isfinite(firstLargest));
             QVERIFY(largestY(curveTitled(screen.spectrum(), "Data")) != firstLargest);
             QVERIFY(screen.resultTable()->rowCount() > 0);
             // Map_5000_X_0_Y lies 5 mm along x.
             QwtPlotMarker* marker = nullptr;
             for (QwtPlotItem* item : screen.fitStatus()->itemList(QwtPlotItem::Rtti_PlotMarker)) {
                 marker = static_cast<QwtPlotMarker*>(item);
             }
             QVERIFY(marker != nullptr);
             QCOMPARE(marker->value(), QPointF(0.005, 0.0));
         }},
        {"click samples with higher and then lower counts", true,
         [](Screen& screen) {
             QwtPlot* plot = screen.spectrum();
             // Map_1000_X_0_Y counts higher than the first point, Map_5000_X_0_Y higher still.
             for (int row : {1, 5, 0}) {
                 const double shownBefore = shownRange(plot, QwtPlot::yLeft).second;
                 screen.clickSample(row);
                 QCOMPARE(screen.samples()->currentRow(), row);
                 // The fitted point's simulated spectrum is drawn once it is worked out.
                 QTRY_VERIFY_WITH_TIMEOUT(curveTitled(plot, "Simulated") != nullptr, 300000);
                 if (row != 0) QVERIFY(largestDrawnCount(plot) > shownBefore);
                 checkSpectrumFitsItsRange(screen);
                 // The whole spectrum and no more: a range kept from a sample
                 // with higher counts would flatten this one.
                 QCOMPARE(shownRange(plot, QwtPlot::yLeft), qMakePair(0.0, largestDrawnCount(plot)));
             }
         }},
        {"zoom into the spectrum, then click a sample", true,
         [](Screen& screen) {
             QwtPlot* plot = screen.spectrum();
             checkZoomStaysOnSampleClick(screen, plot);
             // Resetting the zoom shows the whole spectrum of the sample now drawn.
             QTest::mouseDClick(plot->canvas(), Qt::RightButton, Qt::NoModifier, plot->canvas()->rect().center());
             QCOMPARE(shownRange(plot, QwtPlot::yLeft), qMakePair(0.0, largestDrawnCount(plot)));
         }},
        {"click a thicker and then a thinner sample in the depth profile", true,
         [](Screen& screen) {
             QwtPlot* profile = screen.showDepthProfile();
             QVERIFY(profile && profile->isVisible());
             // The gold of Map_5000_X_0_Y is 150e15 at/cm2 thicker than that of the first point.
             for (int row : {5, 0}) {
                 const double shownBefore = shownRange(profile, QwtPlot::xBottom).second;
                 screen.clickSample(row);
                 QCOMPARE(screen.samples()->currentRow(), row);
                 if (row != 0) QVERIFY(largestDepth(profile) > shownBefore);
                 QCOMPARE(shownRange(profile, QwtPlot::xBottom), qMakePair(0.0, largestDepth(profile)));
             }
         }},
        {"zoom into the depth profile, then click a sample", true,
         [](Screen& screen) {
             QwtPlot* profile = screen.showDepthProfile();
             QVERIFY(profile && profile->isVisible());
             checkZoomStaysOnSampleClick(screen, profile);
         }},
        {"switch the method both ways", true,
         [](Screen& screen) {
             QComboBox* methods = screen.methods();
             QCOMPARE(methods->count(), 2);
             methods->setFocus();
             const int first = methods->currentIndex();
             const double before = largestY(curveTitled(screen.spectrum(), "Data"));
             QVERIFY(std::isfinite(before));
             QTest::keyClick(methods, first == 0 ? Qt::Key_Down : Qt::Key_Up);
             QVERIFY(methods->currentIndex() != first);
             QVERIFY(largestY(curveTitled(screen.spectrum(), "Data")) != before);
             checkSpectrumFitsItsRange(screen);
             QTest::keyClick(methods, first == 0 ? Qt::Key_Up : Qt::Key_Down);
             QCOMPARE(methods->currentIndex(), first);
             QCOMPARE(largestY(curveTitled(screen.spectrum(), "Data")), before);
             checkSpectrumFitsItsRange(screen);
         }},
        {"Ctrl+D", true,
         [](Screen& screen) {
             QComboBox* methods = screen.methods();
             screen.samples()->setFocus();
             for (int press = 0; press < 2; ++press) {
                 const int before = methods->currentIndex();
                 QTest::keyClick(screen.samples(), Qt::Key_D, Qt::ControlModifier);
                 QVERIFY(methods->currentIndex() != before);
                 checkSpectrumFitsItsRange(screen);
             }
         }},
        {"dark to light to dark", true,
         [](Screen& screen) {
             auto queuedColour = [&screen] {
                 const QwtPlotCurve* queued = curveTitled(screen.fitStatus(), "In Queue");
                 return queued ? queued->symbol()->brush().color() : QColor();
             };
             // A point without result: its status "In Queue" is written in the theme's text colour.
             screen.clickSample(kFittedCount + 1);
             QCOMPARE(screen.samples()->currentRow(), kFittedCount + 1);
             auto statusColour = [&screen] {
                 QTableWidget* table = screen.resultTable();
                 for (int row = 0; row < table->rowCount(); ++row) {
                     if (table->item(row, 0) && table->item(row, 0)->text() == "Fit Status") {
                         return table->item(row, 1)->foreground().color();
                     }
                 }
                 return QColor();
             };
             QCOMPARE(statusColour(), QColor(Qt::white));
             QCOMPARE(queuedColour(), kQueuedDark);
             toggleTheme(screen, false);
             QCOMPARE(statusColour(), QColor(Qt::black));
             QCOMPARE(queuedColour(), kQueuedLight);
             QVERIFY(pieItem(screen) != nullptr);
             QCOMPARE(pieItem(screen)->textColor(), QColor(Qt::black));
             QCOMPARE(screen.pie()->legend()->palette().color(QPalette::WindowText), QColor(Qt::black));
             QCOMPARE(screen.pie()->legend()->palette().color(QPalette::Text), QColor(Qt::black));
             toggleTheme(screen, true);
             QCOMPARE(queuedColour(), kQueuedDark);
             QCOMPARE(pieItem(screen)->textColor(), QColor(Qt::white));
             QCOMPARE(screen.pie()->legend()->palette().color(QPalette::WindowText), QColor(Qt::white));
             QCOMPARE(statusColour(), QColor(Qt::white));
         }},
        {"dark to light in the 2D view", true,
         [](Screen& screen) {
             // A dot of the theme's text colour in a ring of the other one.
             showThicknessMaps(screen);
             QVERIFY(indicator(screen.heatmaps().front()) != nullptr);
             QCOMPARE(indicator(screen.heatmaps().front())->symbol()->brush().color(), QColor(Qt::white));
             QCOMPARE(indicator(screen.heatmaps().front())->symbol()->pen().color(), QColor(Qt::black));
             toggleTheme(screen, false);
             QVERIFY(indicator(screen.heatmaps().front()) != nullptr);
             QCOMPARE(indicator(screen.heatmaps().front())->symbol()->brush().color(), QColor(Qt::black));
             QCOMPARE(indicator(screen.heatmaps().front())->symbol()->pen().color(), QColor(Qt::white));
         }},
        {"Depth in nm on and off", true,
         [](Screen& screen) {
             screen.select(screen.viewerMode(), "Point (1D)");
             QVERIFY(screen.depthProfile()->isVisible());
             QCOMPARE(screen.depthProfile()->axisTitle(QwtPlot::xBottom).text(), QString("Depth (1e15 at/cm2)"));
             QVERIFY(!curves(screen.depthProfile()).isEmpty());
             QAction* depthInNm = screen.action("actionDepth_in_nm");
             QVERIFY(depthInNm->isEnabled());
             depthInNm->trigger();
             QVERIFY(depthInNm->isChecked());
             QCOMPARE(screen.depthProfile()->axisTitle(QwtPlot::xBottom).text(), QString("Depth (nm)"));
             QVERIFY2(screen.slider()->toolTip().endsWith(" nm)"), qPrintable(screen.slider()->toolTip()));
             QVERIFY(screen.pie()->title().text().endsWith(" nm"));
             QVERIFY(!curves(screen.depthProfile()).isEmpty());
             depthInNm->trigger();
             QVERIFY(!depthInNm->isChecked());
             QCOMPARE(screen.depthProfile()->axisTitle(QwtPlot::xBottom).text(), QString("Depth (1e15 at/cm2)"));
             QVERIFY(screen.slider()->toolTip().endsWith("× 1e15 at/cm2)"));
             QVERIFY(screen.pie()->title().text().endsWith("× 1e15 at/cm2"));
         }},
        {"Live show off and on in the 2D view", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             QCheckBox* liveShow = screen.named<QCheckBox>("checkBox_3");
             if (!liveShow->isChecked()) QTest::mouseClick(liveShow, Qt::LeftButton);
             QVERIFY(liveShow->isChecked());
             QTest::mouseClick(liveShow, Qt::LeftButton);
             QVERIFY(!liveShow->isChecked());
             // A result arrives and is stored without a redraw of the map,
             // as a live run's do: the first of the last row, beyond the
             // rows the map was made of.
             QCOMPARE(mappedTop(screen), 0.004);
             dorvane::ResultUpdate report;
             report.sample = "Map_0_X_5000_Y";
             report.chi2 = 1.0;
             report.parameters = {{"Thickness_1", 150.0}};
             RunsProbe::postProgress(screen.window, report);
             QTRY_VERIFY((RunsProbe::fireFlushTimer(screen.window),
                          RunsProbe::status(screen.window, report.sample) == dorvane::FitStatus::Finished &&
                              !RunsProbe::flushContinuationArmed(screen.window)));
             QCOMPARE(mappedTop(screen), 0.004);
             QTest::mouseClick(liveShow, Qt::LeftButton);
             QVERIFY(liveShow->isChecked());
             QTRY_COMPARE_WITH_TIMEOUT(mappedTop(screen), 0.005, 20000);
             QCOMPARE(heatmapDots(screen), kSampleCount);
         }},
        {"Plot Data Point Indicator off and on in the 2D view", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             QCheckBox* indicators = screen.named<QCheckBox>("checkBox");
             QVERIFY(indicators->isChecked());
             QTest::mouseClick(indicators, Qt::LeftButton);
             QVERIFY(!indicators->isChecked());
             QCOMPARE(heatmapDots(screen), 0);
             QTest::mouseClick(indicators, Qt::LeftButton);
             QCOMPARE(heatmapDots(screen), kSampleCount);
         }},
        {"accept the exclusion dialog", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             ModalDriver driver;
             driver.answerNext([](QWidget* widget) {
                 auto* dialog = qobject_cast<dorvane::ViewerSettingsDialog*>(widget);
                 const QList<QComboBox*> boxes = widget->findChildren<QComboBox*>();
                 if (!dialog || boxes.size() != 2) {
                     widget->close();
                     return;
                 }
                 // The thinnest gold, 100e15 atoms/cm2, is at the first point only.
                 QComboBox* variable = boxes[0];
                 QComboBox* method = boxes[1];
                 variable->setCurrentIndex(variable->findText("Thickness_1"));
                 method->setCurrentIndex(method->findData("max"));
                 dialog->findChild<QDoubleSpinBox*>()->setValue(100.0);
                 for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                     if (button->text() == "Search and add") QTest::mouseClick(button, Qt::LeftButton);
                 }
                 dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
             });
             screen.action("actionViewer_Settings")->trigger();
             QVERIFY(driver.allAnswered());
             waitForHeatmaps(screen, kSampleCount - 1);
             QListWidget* list = screen.samples();
             QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
             QCOMPARE(list->currentRow(), 1);
             QVERIFY(screen.resultTable()->rowCount() > 0);
         }},
        {"remove all samples", true,
         [](Screen& screen) {
             ModalDriver driver;
             driver.chooseNextMenuItem("Remove All Samples");
             screen.openContextMenuOnSamples(0);
             QVERIFY(driver.allAnswered());
             QCOMPARE(screen.samples()->count(), 0);
             QCOMPARE(screen.named<QPushButton>("pushButton")->text(), QString("Sample Points: 0"));
             QCOMPARE(curves(screen.spectrum()).size(), 0);
             QCOMPARE(screen.resultTable()->rowCount(), 0);
             QCOMPARE(screen.parameterTable()->rowCount(), 0);
             QCOMPARE(allStatusDots(screen), 0);
             QCOMPARE(pieFirstSlice(screen), QString("N/A"));
         }},
        {"Clear Project", true,
         [](Screen& screen) {
             QwtPlot* profile = screen.showDepthProfile();
             screen.clickSample(5);
             QVERIFY(!curves(profile).isEmpty());
             QVERIFY(screen.named<QPushButton>("pushButton_2")->text().startsWith("Free Parameters: "));
             ModalDriver driver;
             driver.pressNext(QMessageBox::Yes);
             screen.action("actionClear_Project")->trigger();
             QVERIFY(driver.allAnswered());
             QCOMPARE(screen.samples()->count(), 0);
             checkNoSampleShown(screen);
             if (QTest::currentTestFailed()) return;
             QCOMPARE(pieFirstSlice(screen), QString("N/A"));
             screen.select(screen.viewerMode(), "Fit Status");
             QCOMPARE(allStatusDots(screen), 0);
             checkNoSampleShown(screen);
         }},
        {"start live analysis on an empty folder", true,
         [](Screen& screen) {
             QwtPlot* profile = screen.showDepthProfile();
             screen.clickSample(5);
             QVERIFY(!curves(profile).isEmpty());
             const QString live = QDir::current().absoluteFilePath("empty-live-folder");
             QVERIFY(QDir().mkpath(live));
             ModalDriver driver;
             driver.chooseNextFile(live);
             screen.action("actionLive_Analysis")->trigger();
             QVERIFY(driver.allAnswered());
             // The folder is still being read: the samples and views of the
             // previous spectrum folder are gone, and none is listed.
             QCOMPARE(screen.samples()->count(), 0);
             QVERIFY(screen.samples()->currentItem() == nullptr);
             checkNoSampleShown(screen);
             if (QTest::currentTestFailed()) return;
             QTRY_COMPARE_WITH_TIMEOUT(statusLine(screen), QString("Live analysis: waiting for new files..."), 20000);
             QCOMPARE(screen.samples()->count(), 0);
             checkNoSampleShown(screen);
             if (QTest::currentTestFailed()) return;
             QCOMPARE(pieFirstSlice(screen), QString("N/A"));
             screen.select(screen.viewerMode(), "Fit Status");
             QCOMPARE(allStatusDots(screen), 0);
             checkNoSampleShown(screen);
             if (QTest::currentTestFailed()) return;
             screen.action("actionAbort_Analysis")->trigger();
             QCOMPARE(statusLine(screen), QString("Live analysis stopped."));
         }},
        {"step onto samples whose spectra are missing: every view shows the sample before the box says why", true,
         [](Screen& screen) {
             const QDir folder = QDir::current();
             QVERIFY(folder.mkpath("no-spectra"));
             const QString project = folder.absoluteFilePath("no-spectra.dorv");
             QString text = readText(folder.filePath("fitted.dorv"));
             QVERIFY(text.contains("Spectrum_dir = \"spectra\""));
             writeText(project, text.replace("Spectrum_dir = \"spectra\"", "Spectrum_dir = \"no-spectra\""));
             openWithKeys(screen, project);
             if (QTest::currentTestFailed()) return;
             for (const QString& mode : QStringList{"Fit Status", "Point (1D)", "Cross Section (2D)"}) {
                 if (mode == "Cross Section (2D)") {
                     showThicknessMaps(screen);
                 } else {
                     screen.select(screen.viewerMode(), mode);
                 }
                 const int row = screen.samples()->currentRow();
                 const QStringList before = sampleViews(screen);
                 QStringList behindTheBox;
                 QString said;
                 ModalDriver driver;
                 // What the window shows while the box is open.
                 driver.answerNext([&](QWidget* box) {
                     behindTheBox = sampleViews(screen);
                     const auto* message = qobject_cast<QMessageBox*>(box);
                     said = box->windowTitle() + ": " + (message ? message->text() : QString());
                     box->close();
                 });
                 QTest::keyClick(screen.samples(), Qt::Key_Down);
                 QTRY_VERIFY(driver.allAnswered());
                 QCOMPARE(screen.samples()->currentRow(), row + 1);
                 QVERIFY2(said.startsWith("Spectrum Viewer: Spectrum file not found:\n"), qPrintable(said));
                 QVERIFY2(behindTheBox != before, qPrintable(mode + ":\n" + behindTheBox.join('\n')));
                 QCOMPARE(behindTheBox, sampleViews(screen));
             }
         }},
        {"delete one sample", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             screen.clickSample(2);
             ModalDriver driver;
             driver.pressNext(QMessageBox::Yes);
             QTest::keyClick(screen.samples(), Qt::Key_Delete);
             QVERIFY(driver.allAnswered());
             QCOMPARE(screen.samples()->count(), kSampleCount - 1);
             QVERIFY(screen.samples()->findItems("Map_2000_X_0_Y", Qt::MatchExactly).isEmpty());
             QCOMPARE(screen.samples()->currentRow(), 0);
             // A fitted point: its measured spectrum at once, its simulated
             // and element spectra once they are worked out.
             QTRY_COMPARE_WITH_TIMEOUT(curves(screen.spectrum()).size(), 4, 300000);
             checkSpectrumFitsItsRange(screen);
             QVERIFY(screen.resultTable()->rowCount() > 0);
             waitForHeatmaps(screen, kSampleCount - 1);
         }},
        {"change the positioning mode", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             screen.action("actionDorvane_Settings")->trigger();
             auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
             QVERIFY(dialog != nullptr);
             dialog->findChild<QComboBox*>("Analysis.Positioning_mode")->setCurrentText("Batch");
             dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
             QVERIFY(!dialog->isVisible());
             // 36 names lie on a 6 x 6 grid of unit steps; by name they lay within 5 mm.
             auto rightmostDot = [&screen] {
                 const QwtPlotCurve* dots = screen.heatmaps().isEmpty() ? nullptr : indicator(screen.heatmaps().front());
                 return dots ? dots->maxXValue() : 0.0;
             };
             QTRY_COMPARE_WITH_TIMEOUT(rightmostDot(), 5.0, 20000);
             QCOMPARE(heatmapDots(screen), kSampleCount);
             screen.select(screen.viewerMode(), "Fit Status");
             QVERIFY(curveTitled(screen.fitStatus(), "Finished") != nullptr);
             QCOMPARE(curveTitled(screen.fitStatus(), "Finished")->maxXValue(), 5.0);
         }},
        {"Save in the settings dialog with a changed sample list", true,
         [](Screen& screen) {
             screen.action("actionDorvane_Settings")->trigger();
             auto* dialog = screen.window.findChild<dorvane::SettingsDialog*>();
             QVERIFY(dialog != nullptr);
             QTest::mouseClick(dialog->findChild<QPushButton*>("removeAllSamplesButton"), Qt::LeftButton);
             dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
             QVERIFY(!dialog->isVisible());
             QCOMPARE(screen.samples()->count(), 0);
             QCOMPARE(screen.named<QPushButton>("pushButton")->text(), QString("Sample Points: 0"));
             QCOMPARE(screen.resultTable()->rowCount(), 0);
             QCOMPARE(screen.parameterTable()->rowCount(), 0);
             QCOMPARE(allStatusDots(screen), 0);
             QVERIFY(screen.window.windowTitle().contains(QChar(0x25C9)));
         }},
        {"Remove All Samples in the 2D view", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Thickness_1", removeAllWithTheContextMenu); }},
        {"Remove All Samples in the 2D view of two elements", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Two elements", removeAllWithTheContextMenu); }},
        {"start live analysis on an empty folder in the 2D view", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Thickness_1", startLiveOnAnEmptyFolder); }},
        {"start live analysis on an empty folder in the 2D view of two elements", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Two elements", startLiveOnAnEmptyFolder); }},
        {"Clear Project in the 2D view", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Thickness_1", clearTheProject); }},
        {"Clear Project in the 2D view of two elements", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Two elements", clearTheProject); }},
        {"empty the list in the settings dialog in the 2D view", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Thickness_1", removeAllInTheSettingsDialog); }},
        {"empty the list in the settings dialog in the 2D view of two elements", true,
         [](Screen& screen) { checkEmptiedListShowsNoMap(screen, "Two elements", removeAllInTheSettingsDialog); }},
        {"Batch positioning, then Load Samples cuts the list", true,
         [](Screen& screen) {
             chooseBatchPositioning(screen);
             showThicknessMaps(screen);
             // Four fitted points from all over the 6 x 6 grid of the full list.
             loadSamples(screen, {"Map_2000_X_1000_Y", "Map_4000_X_2000_Y", "Map_1000_X_3000_Y", "Map_5000_X_4000_Y"});
             checkMapsPlacePointsByTheList(screen);
         }},
        {"Batch positioning, then delete one sample", true,
         [](Screen& screen) {
             chooseBatchPositioning(screen);
             showThicknessMaps(screen);
             screen.clickSample(2);
             ModalDriver driver;
             driver.pressNext(QMessageBox::Yes);
             QTest::keyClick(screen.samples(), Qt::Key_Delete);
             QVERIFY(driver.allAnswered());
             QCOMPARE(screen.samples()->count(), kSampleCount - 1);
             checkMapsPlacePointsByTheList(screen);
         }},
        {"zoom the spectrum and the depth profile: the mirror axes follow", true,
         [](Screen& screen) {
             checkMirrorAxesFollowZooms(screen.spectrum());
             checkMirrorAxesFollowZooms(screen.showDepthProfile());
         }},
        {"Calculate Spectrum, then dark to light and back: the element curves follow", true,
         [](Screen& screen) {
             calculateSpectrum(screen);
             checkElementColours(screen, "#ff4040", "#00e5ff");
             toggleTheme(screen, false);
             checkElementColours(screen, "#c00000", "#007a9a");
             toggleTheme(screen, true);
             checkElementColours(screen, "#ff4040", "#00e5ff");
         }},
        {"at the default size in both themes no legend hides data", true,
         [](Screen& screen) { checkLegendsInBothThemes(screen, QSize(1286, 753)); }},
        {"at 1600 x 1000 in both themes no legend hides data", true,
         [](Screen& screen) { checkLegendsInBothThemes(screen, QSize(1600, 1000)); }},
        {"at 1024 x 640 in both themes no legend hides data", true,
         [](Screen& screen) { checkLegendsInBothThemes(screen, QSize(1024, 640)); }},
        {"at the default size, at 1024 x 640 and at 1600 x 1000 every title, axis and header is whole", true,
         [](Screen& screen) {
             checkEverythingWhole(screen, QSize(1286, 753));
             checkEverythingWhole(screen, QSize(1024, 640));
             checkEverythingWhole(screen, QSize(1600, 1000));
         }},
        {"the keys move every view of the Fit Status view", true, [](Screen& screen) { checkKeysMoveEveryView(screen); }},
        {"the keys move every view of the depth-profile view", true,
         [](Screen& screen) {
             QVERIFY(screen.showDepthProfile()->isVisible());
             checkKeysMoveEveryView(screen);
         }},
        {"the keys move every view of the 2D view", true,
         [](Screen& screen) {
             showThicknessMaps(screen);
             checkKeysMoveEveryView(screen);
         }},
        {"right-click a sample", true,
         [](Screen& screen) {
             screen.clickSample(0);
             const QStringList first = sampleViews(screen);
             rightClickSample(screen, 5);
             QCOMPARE(screen.samples()->currentRow(), 5);
             const QStringList shown = sampleViews(screen);
             QVERIFY(shown != first);
             QCOMPARE(shown, viewsAfterClicking(screen, 5));
         }},
        {"Load Samples cuts the list, then Save as and open again", true,
         [](Screen& screen) {
             const QString fitted = QDir::current().absoluteFilePath("fitted.dorv");
             showThicknessMaps(screen);
             loadSamples(screen, kKeptSamples);
             if (QTest::currentTestFailed()) return;
             checkListedSamplesOnly(screen);
             if (QTest::currentTestFailed()) return;

             // The results of the samples the list left out are saved as they were.
             const QString saved = QDir::current().absoluteFilePath("three-listed.dorv");
             saveAs(screen, saved);
             if (QTest::currentTestFailed()) return;
             const std::map<std::string, QString> stored = storedResults(fitted);
             QCOMPARE(int(stored.size()), kFittedCount);
             QVERIFY(storedResults(saved) == stored);
             openWithKeys(screen, saved);
             checkListedSamplesOnly(screen);
         }},
        {"open a project whose spectra are missing or unreadable", true,
         [](Screen& screen) {
             QVERIFY(curveTitled(screen.spectrum(), "Data") != nullptr);
             const QDir folder = QDir::current();
             QVERIFY(folder.mkpath("lost-spectra"));
             const QString suffix = screen.methods()->currentText() + ".txt";
             writeText(folder.filePath("lost-spectra/Map_1000_X_0_Y_" + suffix), "not a spectrum\n");
             const QString lost = folder.absoluteFilePath("lost.dorv");
             QString project = readText(folder.filePath("fitted.dorv"));
             QVERIFY(project.contains("Spectrum_dir = \"spectra\""));
             writeText(lost, project.replace("Spectrum_dir = \"spectra\"", "Spectrum_dir = \"lost-spectra\""));

             ModalDriver driver;
             driver.chooseNextFile(lost);
             QTest::keySequence(&screen.window, QKeySequence::Open);
             QVERIFY(driver.allAnswered());
             auto viewerBoxes = [&driver] {
                 QStringList texts;
                 for (const auto& seen : driver.seen()) {
                     if (seen.title == "Spectrum Viewer") texts << seen.text;
                 }
                 return texts;
             };
             QCOMPARE(screen.samples()->currentRow(), 0);
             QTRY_COMPARE(viewerBoxes().size(), 1);
             QVERIFY2(viewerBoxes().back().startsWith("Spectrum file not found:\n") &&
                          viewerBoxes().back().endsWith("Map_0_X_0_Y_" + suffix),
                      qPrintable(viewerBoxes().back()));
             // Nothing of the project before stays under the new project's first sample.
             QCOMPARE(curves(screen.spectrum()).size(), 0);

             QTest::keyClick(screen.samples(), Qt::Key_Down);
             QCOMPARE(screen.samples()->currentRow(), 1);
             QTRY_COMPARE(viewerBoxes().size(), 2);
             QVERIFY2(viewerBoxes().back().startsWith("Spectrum file could not be read:\n") &&
                          viewerBoxes().back().contains("Map_1000_X_0_Y_" + suffix + "\n\n"),
                      qPrintable(viewerBoxes().back()));
             QCOMPARE(curves(screen.spectrum()).size(), 0);

             // Coming back to a sample, the viewer's frame says it again;
             // the box of a file comes once.
             QTest::keyClick(screen.samples(), Qt::Key_Up);
             QTRY_VERIFY(noticeOf(screen.spectrum()) &&
                         noticeOf(screen.spectrum())->message().startsWith("Spectrum file not found:\n"));
             QCoreApplication::processEvents();
             QCOMPARE(viewerBoxes().size(), 2);
             QCOMPARE(curves(screen.spectrum()).size(), 0);
         }},
        {"Calculate Spectrum on a fitted point, then Save as", true,
         [](Screen& screen) {
             QCOMPARE(screen.samples()->currentRow(), 0);
             const QStringList results = columnTexts(screen.resultTable(), 1);
             QCOMPARE(valueBeside(screen.resultTable(), "Evaluations"), QString("400"));
             const std::map<std::string, QString> stored = storedResults(QDir::current().filePath("fitted.dorv"));
             screen.action("actionCalculate_Spectrum")->trigger();
             QTRY_VERIFY_WITH_TIMEOUT(statusLine(screen).startsWith("Spectrum of Map_0_X_0_Y calculated: χ² = "),
                                      300000);
             QVERIFY(curveTitled(screen.spectrum(), "Simulated") != nullptr);
             QCOMPARE(columnTexts(screen.resultTable(), 1), results);
             const QString saved = QDir::current().absoluteFilePath("calculated.dorv");
             saveAs(screen, saved);
             if (QTest::currentTestFailed()) return;
             QVERIFY(storedResults(saved) == stored);
             QVERIFY2(statusLine(screen).startsWith("Spectrum of Map_0_X_0_Y calculated: χ² = "),
                      qPrintable(statusLine(screen)));
         }},
        {"F10, as the Calculate menu's entry names it, draws the simulated spectrum", true,
         [](Screen& screen) {
             screen.clickSample(0);
             // Drawn from the stored parameters once the point was shown; F10 calculates it again.
             QTRY_VERIFY_WITH_TIMEOUT(curveTitled(screen.spectrum(), "Simulated") != nullptr, 300000);
             screen.window.activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(&screen.window));
             QTest::keyClick(screen.samples(), Qt::Key_F10);
             QTRY_VERIFY_WITH_TIMEOUT(statusLine(screen).startsWith("Spectrum of Map_0_X_0_Y calculated: χ² = "),
                                      300000);
             QVERIFY(curveTitled(screen.spectrum(), "Simulated") != nullptr);
         }},
        {"an unfitted point shows no numbers in Point info", true,
         [](Screen& screen) {
             screen.clickSample(kFittedCount + 1);
             for (const char* label : {"χ²", "χ²-RBS165", "χ²-RBS135", "Evaluations", "Time Elapsed (s)"}) {
                 QCOMPARE(valueBeside(screen.resultTable(), QString::fromUtf8(label)), QString());
             }
             QCOMPARE(valueBeside(screen.resultTable(), "Fit Status"), QString("In Queue"));
             screen.clickSample(0);
             QCOMPARE(valueBeside(screen.resultTable(), "χ²"), QString("1.5"));
             QCOMPARE(valueBeside(screen.resultTable(), "χ²-RBS165"), QString("1"));
             QCOMPARE(valueBeside(screen.resultTable(), "Evaluations"), QString("400"));
         }},
        {"open another project after a run", true,
         [](Screen& screen) {
             {
                 ModalDriver driver;
                 // The menu's entry opens the Fit dialog once the menu has closed, as a click does.
                 driver.answerNext([](QWidget* widget) {
                     auto* menu = qobject_cast<QMenu*>(widget);
                     QVERIFY(menu != nullptr);
                     for (QAction* action : menu->actions()) {
                         if (action->text() == "Fit This Sample") menu->setActiveAction(action);
                     }
                     QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
                 });
                 driver.pressNextButtonText("Fit");
                 screen.openContextMenuOnSamples(kFittedCount + 1);
                 QTRY_VERIFY(driver.allAnswered());
             }
             QTRY_COMPARE_WITH_TIMEOUT(statusLine(screen), QString("Analysis finished."), 300000);
             QCOMPARE(screen.named<QLabel>("label_eta")->text(), QString(" 0 h"));
             // The run's result is not in the project's file yet.
             openWithKeys(screen, QDir::current().absoluteFilePath("unfitted.dorv"), "Discard");
             QCOMPARE(statusLine(screen), QString("Ready."));
             QCOMPARE(screen.named<QLabel>("label_time")->text(), QString("00:00:00"));
             QCOMPARE(screen.named<QLabel>("label_eta")->text(), QString(" --"));
         }},
        {"zoom the spectrum, Reset Zoom in another project after a run, open the map again", true,
         [](Screen& screen) {
             const QString map = QDir::current().absoluteFilePath("fitted.dorv");
             dragZoom(screen.spectrum());
             openWithKeys(screen, demoProject());
             checkSpectrumShowsAllItDraws(screen);
             dragZoom(screen.spectrum());
             chooseInPlotMenu(screen.spectrum(), "Reset Zoom");
             checkSpectrumShowsAllItDraws(screen);
             screen.action("actionRun_Analysis")->trigger();
             QTRY_COMPARE_WITH_TIMEOUT(statusLine(screen), QString("Analysis finished."), 300000);
             checkSpectrumShowsAllItDraws(screen);
             openWithKeys(screen, map, "Save");
             QCOMPARE(screen.samples()->count(), kSampleCount);
             // The gold peaks near channel 450 whatever the demo's channels were.
             for (int row : {0, 5, 23, 35}) {
                 if (row != 0) screen.clickSample(row);
                 QCOMPARE(screen.samples()->currentRow(), row);
                 checkSpectrumShowsAllItDraws(screen);
                 QVERIFY(shownRange(screen.spectrum(), QwtPlot::xBottom).second > 450);
             }
         }},
        {"zoom the depth profile, Reset Zoom in another project, open the map again", true,
         [](Screen& screen) {
             const QString map = QDir::current().absoluteFilePath("fitted.dorv");
             dragZoom(screen.showDepthProfile());
             openWithKeys(screen, demoProject());
             checkProfileShowsAllItDraws(screen);
             dragZoom(screen.depthProfile());
             chooseInPlotMenu(screen.depthProfile(), "Reset Zoom");
             checkProfileShowsAllItDraws(screen);
             openWithKeys(screen, map);
             for (int row : {0, 5}) {
                 if (row != 0) screen.clickSample(row);
                 QCOMPARE(screen.samples()->currentRow(), row);
                 checkProfileShowsAllItDraws(screen);
             }
         }},
        {"Load Samples of two points on one row", true,
         [](Screen& screen) {
             loadSamples(screen, {"Map_0_X_3000_Y", "Map_5000_X_3000_Y"});
             checkPointsWithoutMap(screen, {{0.0, 0.003}, {0.005, 0.003}},
                                   "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m");
             // The y axis tells the one value the points share, in the unit
             // its title names.
             QCOMPARE(majorTickLabels(screen.heatmaps().front(), QwtPlot::yLeft), QStringList{"3000"});
             QCOMPARE(screen.heatmaps().front()->axisTitle(QwtPlot::yLeft).text(), QString("Y (\u00b5m)"));
         }},
        {"Load Samples of one point", true,
         [](Screen& screen) {
             loadSamples(screen, {"Map_2000_X_3000_Y"});
             checkPointsWithoutMap(screen, {{0.002, 0.003}}, "Cannot draw a map:\nthere is only one sample point");
             QCOMPARE(majorTickLabels(screen.heatmaps().front(), QwtPlot::xBottom), QStringList{"2000"});
             QCOMPARE(majorTickLabels(screen.heatmaps().front(), QwtPlot::yLeft), QStringList{"3000"});
         }},
        {"open the demo over the map's element maps", true,
         [](Screen& screen) {
             showElementMaps(screen);
             openWithKeys(screen, freshDemoProject());
             checkFramesWithoutValues(screen, {"Ti", "O", "Si"}, kDemoPositions, kNoResultYet);
         }},
        {"open the map before a run over the demo's element maps after a run", true,
         [](Screen& screen) {
             // Opening a project makes its folder the current one.
             const QString map = QDir::current().absoluteFilePath("unfitted.dorv");
             openWithKeys(screen, freshDemoProject());
             runToTheEnd(screen);
             showElementMaps(screen);
             QCOMPARE(screen.heatmaps().size(), 3);
             openWithKeys(screen, map, "Discard");
             checkFramesWithoutValues(screen, {"Au", "Si"}, examplePositions(), kNoResultYet);
         }},
        {"a right double click on the maps resets the zoom, keeps the colour bar and the sample shown", true,
         [](Screen& screen) {
             screen.clickSample(0);
             // Map_5000_X_0_Y lies at (0.005, 0): the right button's clicks
             // over it open the plot's menu and reset the zoom, and pick no
             // point; the left button's click picks it.
             const QPointF fifth(0.005, 0.0);
             QwtPlot* fitStatus = screen.fitStatus();
             rightDoubleClick(fitStatus->canvas(), canvasPointOf(fitStatus, fifth));
             QCOMPARE(screen.samples()->currentRow(), 0);
             QCOMPARE(markerText(fitStatus, "selected"), QString("0, 0"));
             showThicknessMaps(screen);
             QwtPlot* map = screen.heatmaps().front();
             // The colour bar spans the fitted thicknesses, whatever the zoom.
             const QPair<double, double> colours = shownRange(map, QwtPlot::yRight);
             QVERIFY2(colours.first >= 100.0 && colours.second <= 400.0,
                      qPrintable(QString("%1 to %2").arg(colours.first).arg(colours.second)));
             const QPair<double, double> whole = shownRange(map, QwtPlot::xBottom);
             wheelZoomIn(map, 1);
             const QPair<double, double> zoomed = shownRange(map, QwtPlot::xBottom);
             QVERIFY(zoomed.second - zoomed.first < whole.second - whole.first);
             QCOMPARE(shownRange(map, QwtPlot::yRight), colours);
             rightDoubleClick(map->canvas(), canvasPointOf(map, fifth));
             QCOMPARE(shownRange(map, QwtPlot::xBottom), whole);
             QCOMPARE(shownRange(map, QwtPlot::yRight), colours);
             QVERIFY(map->axisWidget(QwtPlot::yRight)->isColorBarEnabled());
             QCOMPARE(screen.samples()->currentRow(), 0);
             QCOMPARE(markerText(map, QString()), QString("0, 0"));
             wheelZoomIn(map, 1);
             chooseInPlotMenu(map, "Reset Zoom");
             QCOMPARE(shownRange(map, QwtPlot::xBottom), whole);
             QCOMPARE(shownRange(map, QwtPlot::yRight), colours);
             QTest::mouseClick(map->canvas(), Qt::LeftButton, Qt::NoModifier, canvasPointOf(map, fifth));
             QCOMPARE(screen.samples()->currentRow(), 5);
             QCOMPARE(markerText(map, QString()), QString("0.005, 0"));
         }},
        {"Clear Results: the point shown has the project's values and depth profile again", true,
         [](Screen& screen) {
             QwtPlot* profile = screen.showDepthProfile();
             screen.clickSample(1);
             screen.clickSample(0);
             // Map_0_X_0_Y was fitted to 100e15 at/cm2 of gold; the project starts from 200.
             QCOMPARE(parameterValue(screen, "Thickness_1"), QString("100"));
             QCOMPARE(goldEndsAt(profile), 100.0);
             {
                 ModalDriver driver;
                 driver.pressNext(QMessageBox::Yes);
                 screen.action("actionClear_Old_Results")->trigger();
                 QVERIFY(driver.allAnswered());
             }
             QCOMPARE(statusLine(screen), QString("Results cleared."));
             QCOMPARE(screen.samples()->currentRow(), 0);
             QCOMPARE(valueBeside(screen.resultTable(), "Fit Status"), QString("In Queue"));
             QCOMPARE(valueBeside(screen.resultTable(), "χ²"), QString());
             QCOMPARE(parameterValue(screen, "Thickness_1"), QString("200"));
             QCOMPARE(goldEndsAt(profile), 200.0);
         }},
        {"Load Samples from two fitted points to one without a result in the 2D view", true,
         [](Screen& screen) {
             loadSamples(screen, {"Map_0_X_3000_Y", "Map_5000_X_3000_Y"});
             checkPointsWithoutMap(screen, {{0.0, 0.003}, {0.005, 0.003}},
                                   "Cannot draw a map:\nall sample points lie at Y = 3000 \u00b5m");
             loadSamples(screen, {"Map_5000_X_5000_Y"});
             checkFramesWithoutValues(screen, {"Thickness_1"}, {{0.005, 0.005}}, kNoResultYet);
         }},
    };
    return table;
}

// ---- The layout at the window's default size and at a small one.

// The first dot or ring of the map that the canvas shows only in part;
// empty when all are whole.
QString marksCutByTheCanvas(QwtPlot* map) {
    const QRectF canvas = map->canvas()->contentsRect();
    const auto cut = [&](const QwtSymbol* symbol, const QPointF& value) {
        const QPointF at(map->canvasMap(QwtPlot::xBottom).transform(value.x()),
                         map->canvasMap(QwtPlot::yLeft).transform(value.y()));
        const double radius = std::max(symbol->size().width(), symbol->size().height()) / 2.0 +
                              std::max(symbol->pen().widthF(), 1.0) / 2.0;
        const QRectF drawn(at - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        return canvas.contains(drawn) ? QString()
                                      : QString("(%1, %2) drawn at (%3, %4) in the canvas (%5, %6) %7 x %8 of \"%9\"")
                                            .arg(value.x()).arg(value.y()).arg(at.x()).arg(at.y())
                                            .arg(canvas.x()).arg(canvas.y()).arg(canvas.width()).arg(canvas.height())
                                            .arg(map->title().text());
    };
    for (QwtPlotCurve* curve : curves(map)) {
        if (!curve->symbol()) continue;
        for (std::size_t i = 0; i < curve->dataSize(); ++i) {
            if (const QString where = cut(curve->symbol(), curve->sample(i)); !where.isEmpty()) return "dot " + where;
        }
    }
    for (QwtPlotItem* item : map->itemList(QwtPlotItem::Rtti_PlotMarker)) {
        const auto* marker = static_cast<QwtPlotMarker*>(item);
        if (!marker->symbol()) continue;
        if (const QString where = cut(marker->symbol(), marker->value()); !where.isEmpty()) return "ring " + where;
    }
    return QString();
}

// The texts of the column's cells that its width, or the viewport, shows
// only in part, and whether the table would wrap them.
QStringList cellsNotWhole(const QTableWidget* table, int column) {
    QStringList cut;
    if (table->wordWrap()) cut << "(the table wraps its cells)";
    const int right = table->columnViewportPosition(column) + table->columnWidth(column);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, column);
        if (!cell) continue;
        const int needed = QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 8;
        if (needed > table->columnWidth(column) || right > table->viewport()->width()) cut << cell->text();
    }
    return cut;
}

// Whether the row labelled so shows whole in the table as the window lays it
// out, without scrolling.
bool rowInSight(const QTableWidget* table, const QString& label) {
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, 0);
        if (!cell || cell->text() != label) continue;
        const QRect shown = table->visualItemRect(cell);
        return table->isVisible() && (QRegion(shown) - table->viewport()->visibleRegion()).isEmpty();
    }
    return false;
}

}  // namespace

class ApplicationGUIUserActionsQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_projects = std::make_unique<ExampleProjects>(); }

    void viewsFollowTheUsersStep_data() {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < rows().size(); ++row) {
            QTest::newRow(rows()[row].name) << static_cast<int>(row);
        }
    }

    void viewsFollowTheUsersStep() {
        QFETCH(int, row);
        const Row& step = rows()[static_cast<std::size_t>(row)];
        ApplicationSettings settings;
        settings.darkMode = true;
        ApplicationGUI window(QDir::currentPath(), settings, nullptr);
        showActiveAt(window, QSize(1400, 900));

        // Opened as a user does: the platform's Open keys, then the file dialog.
        {
            ModalDriver driver;
            driver.chooseNextFile(step.openWithResults ? m_projects->withResults() : m_projects->withoutResults());
            QTest::keySequence(&window, QKeySequence::Open);
            QVERIFY(driver.allAnswered());
            QCOMPARE(driver.seen().size(), std::size_t(1));
        }
        // The closed file dialog gives the focus back to the window.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Screen screen(window);
        QCOMPARE(screen.samples()->count(), kSampleCount);
        step.step(screen);
    }

    // Before any view is drawn, the plot shown at start-up already wears the
    // window's theme.
    void aNewWindowsPlotsWearTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void aNewWindowsPlotsWearTheTheme() {
        QFETCH(bool, dark);
        ApplicationSettings settings;
        settings.darkMode = dark;
        ApplicationGUI window(QDir::currentPath(), settings, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Screen screen(window);
        // The plot theme sets a canvas a shade off the window colour, so that
        // the plot stands out from the window around it.
        const QColor background = QApplication::palette().color(QPalette::Window);
        const QColor canvas = dark ? background.lighter(125) : background.darker(103);
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        for (QwtPlot* plot : {screen.fitStatus(), screen.spectrum()}) {
            QVERIFY(plot && plot->isVisible());
            QCOMPARE(plot->canvasBackground().color(), canvas);
            QCOMPARE(plot->axisWidget(QwtPlot::xBottom)->palette().color(QPalette::WindowText), text);
        }
    }

    // The Viewer Mode selector of a new window names "Fit Status": that view,
    // and no other, shows from the first paint on.
    void aNewWindowShowsTheViewItsSelectorNames() {
        ApplicationGUI window(QDir::currentPath(), ApplicationSettings(), nullptr);
        const Screen screen(window);
        QCOMPARE(screen.viewerMode()->currentText(), QString("Fit Status"));
        QWidget* area = screen.named<QWidget>("plot_area_2");
        const auto shownViews = [&] {
            QStringList shown;
            for (PlotWidget* plot : area->findChildren<PlotWidget*>()) {
                if (plot->isVisibleTo(&window)) shown << plot->plot()->axisTitle(QwtPlot::xBottom).text();
            }
            return shown;
        };
        QCOMPARE(shownViews(), QStringList{"X position (\u00b5m)"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shownViews(), QStringList{"X position (\u00b5m)"});
        QVERIFY(screen.fitStatus()->isVisible());
        QVERIFY(!area->findChild<QScrollArea*>()->isVisible());
    }

    // With the demo's three element maps after a run, at the window's
    // default size and on a small screen: the tick labels of every axis
    // stand apart, every dot and the ring are whole, the fitted values show
    // whole, and Point info shows its Fit Status without scrolling.
    void theLayoutHoldsAtTheDefaultAndASmallSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1286 x 753") << QSize(1286, 753);
        QTest::newRow("1024 x 640") << QSize(1024, 640);
    }

    void theLayoutHoldsAtTheDefaultAndASmallSize() {
        QFETCH(QSize, size);
        ApplicationSettings settings;
        settings.darkMode = true;
        settings.checkBox_edp = true;
        settings.checkBox_spectrum = true;
        ApplicationGUI window(QDir::currentPath(), settings, nullptr);
        showActiveAt(window, size);
        Screen screen(window);
        openWithKeys(screen, freshDemoProject());
        runToTheEnd(screen);
        screen.clickSample(1);
        screen.clickSample(0);
        showElementMaps(screen);
        QCOMPARE(screen.heatmaps().size(), 3);
        QCoreApplication::processEvents();

        for (QwtPlot* map : screen.heatmaps()) {
            for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
                QCOMPARE(tickLabelsRunTogether(map, axis), QString());
            }
            QCOMPARE(marksCutByTheCanvas(map), QString());
        }
        // The first point lies on a corner of the maps, with the ring.
        QCOMPARE(markerText(screen.heatmaps().front(), QString()), QString("0, 0"));

        QCOMPARE(cellsNotWhole(screen.parameterTable(), 2), QStringList());
        QCOMPARE(cellsNotWhole(screen.resultTable(), 1), QStringList());
        QCOMPARE(valueBeside(screen.resultTable(), "Fit Status"), QString("Finished"));
        QVERIFY(rowInSight(screen.resultTable(), "Fit Status"));
        QVERIFY(rowInSight(screen.resultTable(), "Time Elapsed (s)"));

        // The Fit Status map of a run with every state shown keeps all of its
        // legend's entries in sight.
        screen.select(screen.viewerMode(), "Fit Status");
        QVERIFY(screen.fitStatus()->isVisible());
        QCOMPARE(legendOutOfTheCanvas(screen.fitStatus()), QString());
    }

    // A window made smaller after the values were drawn, as a user drags its
    // corner, still shows each fitted value whole.
    void theFittedValuesStayWholeWhenTheWindowIsMadeSmaller() {
        ApplicationSettings settings;
        settings.darkMode = true;
        ApplicationGUI window(QDir::currentPath(), settings, nullptr);
        showActiveAt(window, QSize(1286, 753));
        Screen screen(window);
        openWithKeys(screen, freshDemoProject());
        runToTheEnd(screen);
        screen.clickSample(1);
        screen.clickSample(0);
        QCoreApplication::processEvents();
        QCOMPARE(cellsNotWhole(screen.parameterTable(), 2), QStringList());
        QVERIFY(parameterValue(screen, "NRA_particlesSr").contains("e+"));

        const int wide = screen.parameterTable()->viewport()->width();
        window.resize(1024, 640);
        QTRY_VERIFY(screen.parameterTable()->viewport()->width() < wide);
        QCoreApplication::processEvents();
        QCOMPARE(cellsNotWhole(screen.parameterTable(), 2), QStringList());
    }

    void saveAndOpenHaveThePlatformsKeys() {
        ApplicationGUI window(QDir::currentPath(), ApplicationSettings(), nullptr);
        const Screen screen(window);
        QCOMPARE(screen.action("actionSave")->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(screen.action("actionOpen_File")->shortcut(), QKeySequence(QKeySequence::Open));
    }

private:
    std::unique_ptr<ExampleProjects> m_projects;
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIUserActionsQtTest)
#include "ApplicationGUIUserActionsQtTest.moc"
