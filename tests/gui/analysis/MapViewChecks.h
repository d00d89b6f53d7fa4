#pragma once

// What the maps of the 2D view and the stoichiometry pie show a user, read
// from the widgets on screen, and the map's own menu driven as a user drives
// it.

#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/HeatRasterData.h"
#include "gui/analysis/PieItem.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

namespace dorvane::guitest {

// The maps of the 2D view in their order, as the user sees them.
inline QList<QwtPlot*> maps(ApplicationGUI& window) {
    QList<QwtPlot*> found;
    auto* area = window.findChild<QWidget*>(QStringLiteral("plot_area_2"))->findChild<QScrollArea*>();
    if (!area || !area->isVisible()) return found;
    for (PlotWidget* plot : area->widget()->findChildren<PlotWidget*>()) {
        if (!plot->isHidden()) found << plot->plot();
    }
    return found;
}

// The text a map's canvas says instead of a map; empty when it says none.
inline QString noticeOn(QwtPlot* map) {
    QString notice;
    for (QwtPlotItem* item : map->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (const auto* label = dynamic_cast<const PlotNotice*>(item)) notice = label->message();
    }
    return notice;
}

// What one map shows: its title, whether a map is drawn, its notice, its
// dots and its ring.
inline QString mapView(QwtPlot* map) {
    if (!map) return QStringLiteral("(no map)");
    const QString notice = noticeOn(map);
    int dots = 0;
    for (QwtPlotItem* item : map->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        dots += static_cast<int>(static_cast<QwtPlotCurve*>(item)->dataSize());
    }
    return QString("\"%1\", %2, notice \"%3\", %4 dots, %5 rings")
        .arg(map->title().text())
        .arg(map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty() ? "no map" : "map")
        .arg(notice)
        .arg(dots)
        .arg(map->itemList(QwtPlotItem::Rtti_PlotMarker).size());
}

inline QStringList mapViews(ApplicationGUI& window) {
    QStringList shown;
    for (QwtPlot* map : maps(window)) shown << mapView(map);
    return shown;
}

inline bool allMapsDrawn(ApplicationGUI& window, int count) {
    const QList<QwtPlot*> shown = maps(window);
    if (shown.size() != count) return false;
    for (QwtPlot* map : shown) {
        if (map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty()) return false;
    }
    return true;
}

// The raster a drawn map paints its pixels from; null without a map.
inline const HeatRasterData* rasterOf(QwtPlot* map) {
    if (!map) return nullptr;
    const QwtPlotItemList drawn = map->itemList(QwtPlotItem::Rtti_PlotSpectrogram);
    if (drawn.isEmpty()) return nullptr;
    return dynamic_cast<const HeatRasterData*>(static_cast<QwtPlotSpectrogram*>(drawn.first())->data());
}

// Whether a drawn map paints its pixels from the triangles between its
// points, as the Delaunay mode does, rather than from a grid.
inline bool triangulated(QwtPlot* map) {
    const HeatRasterData* raster = rasterOf(map);
    return raster && raster->sampler().trianglesUsable();
}

// The colour bar's range of a drawn map.
inline QPair<double, double> colourRange(QwtPlot* map) {
    const QwtScaleDiv& bar = map->axisScaleDiv(QwtPlot::yRight);
    return {bar.lowerBound(), bar.upperBound()};
}

// Picks the interpolation mode in the map's own menu, as a user does: a
// right click on its canvas, "Interpolation", then the mode.
inline void chooseInterpolation(QwtPlot* map, const QString& mode) {
    QVERIFY(map && map->isVisible());
    ModalDriver driver;
    driver.chooseNextMenuItem("Interpolation");
    driver.chooseNextMenuItem(mode);
    QWidget* canvas = map->canvas();
    const QPoint at = canvas->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &event);
    QVERIFY(driver.allAnswered());
}

// The mode the map's own menu shows checked under "Interpolation", read as
// a user reads it: a right click on its canvas, the menu looked at, closed.
inline QString checkedInterpolation(QwtPlot* map) {
    QString checked;
    if (!map || !map->isVisible()) return checked;
    ModalDriver driver;
    driver.answerNext([&checked](QWidget* shown) {
        auto* menu = qobject_cast<QMenu*>(shown);
        if (!menu) return;
        for (QAction* entry : menu->actions()) {
            if (!entry->menu() || entry->text() != QLatin1String("Interpolation")) continue;
            for (QAction* mode : entry->menu()->actions()) {
                if (mode->isChecked()) checked = mode->text();
            }
        }
        menu->close();
    });
    QWidget* canvas = map->canvas();
    const QPoint at = canvas->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &event);
    return driver.allAnswered() ? checked : QStringLiteral("(no menu)");
}

// The entries of the maps' Interpolation menu.
inline const QStringList kInterpolationModes{"None",       "Linear",     "Quadratic", "Cubic",
                                             "IDW",        "Upsampling", "Delaunay (tricontourf-like)"};

// The slices of the stoichiometry pie, "label value" each, in drawing order.
inline QStringList pieSlices(ApplicationGUI& window) {
    QStringList slices;
    auto* pie = window.findChild<QWidget*>(QStringLiteral("widget_piechart"))->findChild<QwtPlot*>();
    for (QwtPlotItem* item : pie->itemList()) {
        if (const auto* drawn = dynamic_cast<const PieItem*>(item)) {
            for (const PieItem::Slice& slice : drawn->slices()) slices << QString("%1 %2").arg(slice.label).arg(slice.value);
        }
    }
    return slices;
}

}  // namespace dorvane::guitest
