/*
 * Handles the events that ApplicationGUI's event filter sees on its widgets. eventFilter passes
 * each event to handleWatchedEvent through guarded, and the base filter still runs unless the
 * handler consumed the event. The handler checks its cases in order: Delete on the sample list, a
 * resize of the table viewport, mouse moves and presses on the Fit Status canvas, the context menu
 * of a colour bar, legend clicks on the spectrum and depth-profile plots, and then clicks on the
 * 2D heatmaps. Clicks select the sample list row of the nearest point, after toPlot maps canvas
 * pixels to plot values.
 */
#include "gui/shell/ApplicationGUI.h"

#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/ViewGeometry.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

namespace dorvane {

namespace {

// Only the bottom and left axis maps are used, so the result is in those axes' units.
QPointF toPlot(const QwtPlot* plot, const QPoint& canvasPosition) {
    return {plot->canvasMap(QwtPlot::xBottom).invTransform(canvasPosition.x()),
            plot->canvasMap(QwtPlot::yLeft).invTransform(canvasPosition.y())};
}

bool isMousePress(const QEvent* event) { return event->type() == QEvent::MouseButtonPress; }

// Only the left button picks a point: the right one opens the plot's menu,
// and its double click resets the zoom, neither of which may change the
// sample shown.
bool isLeftPress(const QEvent* event) {
    return isMousePress(event) && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

// The translated text is compared, so it matches only while both sides use the same tr string.
bool ApplicationGUI::isFitStatusView() const {
    const QString fitStatus = tr("Fit Status");
    return (m_ui.comboBox && m_ui.comboBox->currentText() == fitStatus) ||
           (m_ui.comboBox_viewtype && m_ui.comboBox_viewtype->currentText() == fitStatus);
}

bool ApplicationGUI::eventFilter(QObject* watched, QEvent* event) {
    // Teardown events skip the handlers, which read members of the GUI.
    if (event->type() == QEvent::Destroy || event->type() == QEvent::DeferredDelete) {
        return QMainWindow::eventFilter(watched, event);
    }
    bool consumed = false;
    guarded("eventFilter", [&] { consumed = handleWatchedEvent(watched, event); });
    return consumed || QMainWindow::eventFilter(watched, event);
}

bool ApplicationGUI::handleWatchedEvent(QObject* watched, QEvent* event) {
    QListWidget* samples = m_ui.listWidget_samples;
    // Delete is consumed even when nothing is selected, so the list never handles the key itself.
    if (samples && watched == samples && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (!samples->selectedItems().isEmpty()) deleteSelectedSamples();
        return true;
    }
    // Returns false so the viewport still receives its resize.
    if (m_ui.tableWidget && watched == m_ui.tableWidget->viewport() && event->type() == QEvent::Resize) {
        fitParameterColumns();
        return false;
    }
    PlotWidget* fitStatus = m_views.value(tr("Fit Status"), nullptr);
    // Only m_ui.comboBox is checked here, not comboBox_viewtype as in isFitStatusView.
    if (fitStatus && fitStatus->plot() && watched == fitStatus->plot()->canvas() && m_ui.comboBox &&
        m_ui.comboBox->currentText() == tr("Fit Status")) {
        // A press of any button moves the hover ring; only a left press selects a sample.
        if (event->type() == QEvent::MouseMove || isMousePress(event)) {
            const QPoint position = static_cast<QMouseEvent*>(event)->pos();
            showFitStatusHover(position);
            if (isLeftPress(event) && !m_fitStatusPoints.isEmpty() && samples) {
                const QPointF at = toPlot(fitStatus->plot(), position);
                std::vector<PlotPoint> rows;
                // Nearest is searched over the positions that samplePosition derives from the
                // list's names, so its index is a list row. m_fitStatusPoints only has to be
                // non-empty.
                for (int row = 0; row < samples->count(); ++row) {
                    const auto [x, y] = samplePosition(samples->item(row)->text().toStdString());
                    rows.push_back({x, y});
                }
                if (const auto nearest = nearestPointIndex(rows, at.x(), at.y())) {
                    samples->setCurrentRow(static_cast<int>(*nearest));
                }
            }
        }
        // Not consumed, so the plot's own mouse handling still runs.
        return false;
    }

    if (event->type() == QEvent::ContextMenu) {
        // Deleted colour bars leave null QPointers, which are skipped. A hit is consumed after the
        // heatmap actions are added.
        for (const QPointer<QwtScaleWidget>& colorBar : m_colorBarWidgets) {
            if (!colorBar || watched != colorBar) continue;
            addHeatmapMenuActions(colorBar);
            return true;
        }
    }

    if (isLeftPress(event)) {
        const QPoint position = static_cast<QMouseEvent*>(event)->pos();
        if (m_spectrumPlot && m_spectrumPlot->plot() && watched == m_spectrumPlot->plot()->canvas() &&
            m_spectrumLegend) {
            // True only when a legend entry was hit; other clicks on the canvas go on to the plot.
            return toggleLegendItemAt(m_spectrumPlot->plot(), m_spectrumLegend, position);
        }
        PlotWidget* profile = m_views.value(tr("Point (1D)"), nullptr);
        if (profile && profile->plot() && watched == profile->plot()->canvas() && m_depthProfileLegend) {
            return toggleLegendItemAt(profile->plot(), m_depthProfileLegend, position);
        }
    }

    if (isLeftPress(event) && m_ui.comboBox && m_ui.comboBox->currentText() == tr("Cross Section (2D)")) {
        for (const QPointer<PlotWidget>& heatmap : m_heatmapPlots) {
            if (!heatmap || !heatmap->plot() || watched != heatmap->plot()->canvas()) continue;
            // The nearest map point is looked up by name in the list; when no row carries that
            // name, the selection stays as it was.
            if (m_mapSamplePoints.empty() || !samples) return false;
            const QPointF at = toPlot(heatmap->plot(), static_cast<QMouseEvent*>(event)->pos());
            std::vector<PlotPoint> points;
            for (const MapSamplePoint& point : m_mapSamplePoints) points.push_back({point.x, point.y});
            const auto nearest = nearestPointIndex(points, at.x(), at.y());
            if (!nearest) return false;
            const QString name = m_mapSamplePoints[*nearest].name;
            for (int row = 0; row < samples->count(); ++row) {
                if (samples->item(row)->text() != name) continue;
                samples->setCurrentRow(row);
                break;
            }
            return false;
        }
    }
    return false;
}

void ApplicationGUI::showFitStatusHover(const QPoint& canvasPosition) {
    PlotWidget* view = m_views.value(tr("Fit Status"), nullptr);
    if (!view || !view->plot() || m_fitStatusPoints.isEmpty()) return;
    QwtPlot* plot = view->plot();
    const QPointF at = toPlot(plot, canvasPosition);

    // Every earlier marker titled "hover" is removed first, so at most one ring is shown after
    // each call.
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotMarker)) {
        if (item->title().text() == QLatin1String("hover")) {
            item->detach();
            delete item;
        }
    }
    std::vector<PlotPoint> points;
    for (const QPointF& point : m_fitStatusPoints) points.push_back({point.x(), point.y()});
    // Without a point at a position the ring of the last move still goes.
    if (const auto nearest = nearestPointIndex(points, at.x(), at.y())) {
        auto* ring = new QwtPlotMarker(QStringLiteral("hover"));
        // Transparent fill with a red 2 px outline, 12 x 12 pixels.
        ring->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::transparent),
                                      QPen(QBrush(Qt::red), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
                                      QSize(12, 12)));
        ring->setValue(points[*nearest].x, points[*nearest].y);
        ring->attach(plot);
    }
    // Replots on every call, even when no ring was added.
    plot->replot();
}

bool ApplicationGUI::toggleLegendItemAt(QwtPlot* plot, QwtPlotLegendItem* legend, const QPoint& canvasPosition) {
    if (!plot || !legend || !plot->canvas()) return false;
    const QRectF canvasRect = plot->canvas()->contentsRect();
    // Clicks outside the legend box return at once, unconsumed.
    if (!legend->geometry(canvasRect).contains(canvasPosition)) return false;
    for (QwtPlotItem* item : plot->itemList()) {
        // Only items shown in the legend are tested; the first entry containing the click is
        // toggled.
        if (!item->testItemAttribute(QwtPlotItem::Legend)) continue;
        for (const QRect& entry : legend->legendGeometries(item)) {
            if (!entry.contains(canvasPosition)) continue;
            item->setVisible(!item->isVisible());
            if (auto* curve = dynamic_cast<QwtPlotCurve*>(item)) {
                QwtText title = curve->title();
                // Hidden curves get a grey title; visible ones get white in dark mode, otherwise
                // black.
                title.setColor(curve->isVisible() ? (m_darkMode ? QColor(Qt::white) : QColor(Qt::black))
                                                  : QColor(140, 140, 140));
                curve->setTitle(title);
            }
            plot->replot();
            return true;
        }
    }
    return false;
}

}  // namespace dorvane
