// The dark and the light theme, and the icons of buttons and actions.
#include "gui/shell/ApplicationGUI.h"

#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/shell/ThemePalette.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QMutexLocker>
#include <QPalette>
#include <QPen>
#include <QToolButton>
#include <qwt_abstract_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_text.h>

#include <iostream>

namespace dorvane {

namespace {

// Each theme role maps to the Qt role of the same name; a value that no case matches gives NoRole.
QPalette::ColorRole qtRole(ThemeRole role) {
    switch (role) {
        case ThemeRole::Window: return QPalette::Window;
        case ThemeRole::WindowText: return QPalette::WindowText;
        case ThemeRole::Base: return QPalette::Base;
        case ThemeRole::AlternateBase: return QPalette::AlternateBase;
        case ThemeRole::ToolTipBase: return QPalette::ToolTipBase;
        case ThemeRole::ToolTipText: return QPalette::ToolTipText;
        case ThemeRole::Text: return QPalette::Text;
        case ThemeRole::Button: return QPalette::Button;
        case ThemeRole::ButtonText: return QPalette::ButtonText;
        case ThemeRole::BrightText: return QPalette::BrightText;
        case ThemeRole::Highlight: return QPalette::Highlight;
        case ThemeRole::HighlightedText: return QPalette::HighlightedText;
        case ThemeRole::Light: return QPalette::Light;
        case ThemeRole::Midlight: return QPalette::Midlight;
        case ThemeRole::Mid: return QPalette::Mid;
        case ThemeRole::Dark: return QPalette::Dark;
        case ThemeRole::Shadow: return QPalette::Shadow;
        case ThemeRole::Link: return QPalette::Link;
        case ThemeRole::LinkVisited: return QPalette::LinkVisited;
    }
    return QPalette::NoRole;
}

// Each colour string is parsed by QColor in its dark or light form. Entries flagged disabledGroup
// set only the Disabled group, and all other entries set every group, Disabled included. An All
// entry listed after a Disabled entry for the same role therefore overwrites it, so the order of
// themeColours matters.
QPalette themePalette(bool dark) {
    QPalette palette;
    for (const ThemeColour& colour : themeColours()) {
        const QColor value(QString::fromLatin1(dark ? colour.dark : colour.light));
        if (colour.disabledGroup) {
            palette.setColor(QPalette::Disabled, qtRole(colour.role), value);
        } else {
            palette.setColor(QPalette::All, qtRole(colour.role), value);
        }
    }
    return palette;
}

}  // namespace

// The view mutex is held for the whole restyle. When the Dark Mode action exists, its check state
// decides m_darkMode; without it, the previous value stays. Font and palette are set
// application-wide first, and each plot is then given the palette's window and text colours.
void ApplicationGUI::applyPalette() {
    const QMutexLocker viewLock(&m_viewMutex);
    if (m_ui.actionDark_Mode) m_darkMode = m_ui.actionDark_Mode->isChecked();
    QApplication::setFont(QFont(QStringLiteral("Arial"), 10));
    const QPalette palette = themePalette(m_darkMode);
    QApplication::setPalette(palette);
    const QColor window = palette.color(QPalette::Window);
    for (PlotWidget* plot : m_plotWidgets) {
        if (plot) plot->applyTheme(window, palette.color(QPalette::WindowText), 10);
    }
    if (m_piePlot) {
        m_piePlot->setCanvasBackground(QBrush(window));
        m_piePlot->replot();
    }
    if (QComboBox* viewType = m_ui.comboBox_viewtype) {
        viewType->setStyleSheet(QString::fromStdString(viewSelectorStyleSheet(m_darkMode)));
        // The combo box is centred again after its style sheet changes.
        centerComboBox(viewType);
    }
    const QString toolButtonStyle = QString::fromStdString(toolButtonStyleSheet(m_darkMode));
    for (const char* name : toolButtonNames()) {
        // A listed button name with no matching widget is skipped.
        if (auto* button = findChild<QToolButton*>(QString::fromLatin1(name))) button->setStyleSheet(toolButtonStyle);
    }
    updateWindowTitle();
}

// Here the colours are fixed per mode rather than read from the palette: in dark mode the
// background is (45,45,45) with white text, and in light mode it is (230,230,235) with black text.
// Legends, notices and curve titles are then restyled on the underlying QwtPlot.
void ApplicationGUI::applyPlotTheme(PlotWidget* plot) {
    if (!plot) return;
    const QColor text = m_darkMode ? QColor(Qt::white) : QColor(Qt::black);
    plot->applyTheme(m_darkMode ? QColor(45, 45, 45) : QColor(230, 230, 235), text, 10);
    QwtPlot* qwtPlot = plot->plot();
    if (!qwtPlot) return;
    for (QwtPlotItem* item : qwtPlot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
        styleLegend(static_cast<QwtPlotLegendItem*>(item));
    }
    // A notice reads like a legend: the same text and box colours, in the
    // axes' font.
    for (QwtPlotItem* item : qwtPlot->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        // Only PlotNotice labels are restyled; any other text label keeps its colours.
        if (auto* notice = dynamic_cast<PlotNotice*>(item)) {
            // The box is semi-transparent: black at alpha 170 of 255 in dark mode, and white at
            // 220 in light mode.
            notice->setColours(text, m_darkMode ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 220));
            notice->setFont(qwtPlot->axisFont(QwtPlot::xBottom));
        }
    }
    for (QwtPlotItem* item : qwtPlot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        QwtText title = item->title();
        // A hidden curve's title is drawn grey, so the legend shows it dimmed in either theme.
        title.setColor(item->isVisible() ? text : QColor(140, 140, 140));
        item->setTitle(title);
    }
}

// applyPalette runs first because it sets m_darkMode from the action, and every colour chosen
// below reads that value. Any exception is printed to stdout and goes no further.
void ApplicationGUI::toggleDarkMode() {
    try {
        applyPalette();
        centerComboBox(m_ui.comboBox_viewtype);
        const QColor foreground = m_darkMode ? QColor(Qt::white) : QColor(Qt::black);
        // The spectrum plot gets the fixed per-mode colours of applyPlotTheme on top of those that
        // applyPalette gave it.
        if (m_spectrumPlot) applyPlotTheme(m_spectrumPlot);
        if (m_dataCurve && m_spectrumPlot) {
            m_dataCurve->setPen(QPen(foreground, 1.2, Qt::SolidLine));
            // Drawn in the old theme's colours, some element curves would
            // vanish into the new background until the next draw.
            recolourElementSpectra();
            m_spectrumPlot->plot()->replot();
        }
        // Null views, and views without a QwtPlot, are skipped before they are themed and redrawn.
        for (PlotWidget* view : m_views) {
            if (!view || !view->plot()) continue;
            applyPlotTheme(view);
            view->plot()->replot();
        }
        // A QPointer turns null once its heat map is destroyed, so maps that are already gone are
        // skipped.
        for (const QPointer<PlotWidget>& map : m_heatmapPlots) {
            if (!map) continue;
            applyPlotTheme(map);
            map->plot()->replot();
        }
        if (m_piePlot) {
            if (QWidget* legend = m_piePlot->legend()) {
                QPalette palette = legend->palette();
                palette.setColor(QPalette::WindowText, foreground);
                palette.setColor(QPalette::Text, foreground);
                legend->setPalette(palette);
            }
            updatePieChart(QString());
        }
        // The result table colours its "In Queue" text for the theme; drawn
        // for the old one it would vanish into the new background.
        updateResultsTable(currentItemText(m_ui.listWidget_samples));
        // The fit status map is redrawn only while that view is shown.
        if (isFitStatusView()) updateFitStatusMap();
        if (isCrossSectionView()) {
            for (const QPointer<PlotWidget>& map : m_heatmapPlots) {
                if (!map || !map->plot()) continue;
                if (SampleDotsCurve* dots = SampleDotsCurve::of(*map->plot())) {
                    // In the cross-section view, each map's dot symbol is rebuilt for its current
                    // number of dots after the theme change, and the map is then redrawn.
                    dots->setSymbol(dataPointIndicatorSymbol(dots->dataSize()));
                }
                map->plot()->replot();
            }
        }
    } catch (const std::exception& error) {
        // The bracketed tag names the method, so the message can be found in the console output.
        std::cout << "[toggleDarkMode] exception: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "[toggleDarkMode] unknown exception" << std::endl;
    }
}

// The folder gets a trailing slash unless it already ends in '/' or '\': for example, "icons"
// becomes "icons/", while "icons\" stays as it is. Each icon file is then applied to every object
// name listed for it.
void ApplicationGUI::applyIcons(const QString& folder) {
    const QString prefix =
        folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('/');
    for (const IconAssignment& icon : iconAssignments()) {
        for (const char* name : icon.objects) {
            QObject* target = findChild<QObject*>(QString::fromLatin1(name));
            setIconIfExists(target, prefix + QString::fromLatin1(icon.file));
        }
    }
}

}  // namespace dorvane
