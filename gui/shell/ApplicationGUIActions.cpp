/*
 * Connects the main window's menu actions, tool buttons, check boxes and sample list to their
 * handlers, and holds the handlers for display and view settings. connectActions is the entry
 * point: it calls the per-area connect methods, sets each checkable item from m_settings, and only
 * then connects its signal. Each handler connected here runs through guarded under the handler's
 * name. The handlers write the new state into m_settings, and some also into members, then push it
 * to the spectrum plot, the views in m_views or the heatmap plots. toggleFitStatusView remembers
 * the previous viewer mode so that a second click returns to it.
 */
#include "gui/shell/ApplicationGUI.h"

#include "core/ResultRepository.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QKeySequence>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolButton>
#include <qwt_plot.h>

#include <iostream>

namespace dorvane {

namespace {

// The viewer-mode combo box item that toggleFitStatusView switches to and back from. It is matched
// exactly and case-sensitively.
constexpr const char* kFitStatusView = "Fit Status";

// The button keeps the tooltip of its own: it takes its action's tooltip
// (the action's text, unless set) now and whenever the action changes, as
// when it is enabled, so the action carries the button's.
void setDefaultAction(QToolButton* button, QAction* action) {
    if (button && action) {
        // An empty button tooltip leaves the action's own tooltip, or its text, in place.
        if (!button->toolTip().isEmpty()) action->setToolTip(button->toolTip());
        button->setDefaultAction(action);
    }
}

}  // namespace

void ApplicationGUI::connectActions() {
    // Handlers of other areas (settings dialog, about and help, SIMNRA
    // processes, viewer settings, parser definitions, pie chart, update check,
    // runs, clearing, projects, exports, sample list, views) are connected by
    // their areas' code next to the rows below that they belong with.
    connectProjectActions();
    // Standard key sequences give the platform's usual save and open shortcuts rather than fixed
    // keys.
    if (m_ui.actionSave) m_ui.actionSave->setShortcut(QKeySequence::Save);
    if (m_ui.actionOpen_File) m_ui.actionOpen_File->setShortcut(QKeySequence::Open);
    connectToolActions();
    connectExportActions();
    connectSettingsActions();
    connectRunActions();
    if (QAction* action = m_ui.actionML_Settings) {
        connect(action, &QAction::triggered, this, [this] { guarded("onMLSettings", [this] { onMLSettings(); }); });
    }
    if (QAction* action = m_ui.actionDark_Mode) {
        // The checked state is set before the toggled signal is connected, so setting the initial
        // state does not run the handler.
        action->setCheckable(true);
        action->setChecked(m_darkMode);
        connect(action, &QAction::toggled, this,
                [this](bool on) { guarded("onDarkModeToggled", [this, on] { onDarkModeToggled(on); }); });
    }
    if (QAction* action = m_ui.actionDepth_in_nm) {
        action->setCheckable(true);
        // Depth in nm needs valid depth tables. Without them, the preference is cleared in both
        // the member and the settings, so the action opens unchecked and the off state is what
        // gets stored.
        if (!depthTablesValid()) {
            m_depthInNm = false;
            m_settings.depthInNm = false;
        }
        action->setChecked(m_depthInNm && depthTablesValid());
        // The action stays enabled even without tables, because onDepthInNmToggled rebuilds them
        // through updateDepthScale when it is turned on.
        action->setEnabled(true);
        connect(action, &QAction::toggled, this,
                [this](bool on) { guarded("onDepthInNmToggled", [this, on] { onDepthInNmToggled(on); }); });
    }
    if (QAction* action = m_ui.actionShow_Channel_Grid) {
        action->setCheckable(true);
        action->setChecked(m_settings.showChannelGrid);
        connect(action, &QAction::toggled, this, [this](bool on) {
            guarded("onShowChannelGridToggled", [this, on] { onShowChannelGridToggled(on); });
        });
    }
    if (QAction* action = m_ui.actionShow_Count_Grid) {
        action->setCheckable(true);
        action->setChecked(m_settings.showCountGrid);
        connect(action, &QAction::toggled, this, [this](bool on) {
            guarded("onShowCountGridToggled", [this, on] { onShowCountGridToggled(on); });
        });
    }
    if (QAction* action = m_ui.actionShow_Depth_Grid) {
        action->setCheckable(true);
        action->setChecked(m_settings.showDepthGrid);
        connect(action, &QAction::toggled, this, [this](bool on) {
            guarded("onShowDepthGridToggled", [this, on] { onShowDepthGridToggled(on); });
        });
    }
    if (QAction* action = m_ui.actionShow_Concentration_Grid) {
        action->setCheckable(true);
        action->setChecked(m_settings.showConcentrationGrid);
        connect(action, &QAction::toggled, this, [this](bool on) {
            guarded("onShowConcentrationGridToggled", [this, on] { onShowConcentrationGridToggled(on); });
        });
    }
    if (QAction* action = m_ui.actionWindow_Scaling) {
        connect(action, &QAction::triggered, this,
                [this] { guarded("setWindowScaling", [this] { setWindowScaling(); }); });
    }
    installShortcuts();
    connectToolButtons();
    if (QCheckBox* indicators = m_ui.checkBox) {
        // Data point indicators start shown. Setting this before the connect means no handler runs
        // at startup.
        indicators->setChecked(true);
        connect(indicators, &QCheckBox::stateChanged, this,
                [this] { guarded("onDataPointIndicatorChanged", [this] { onDataPointIndicatorChanged(); }); });
    }
    if (QCheckBox* liveShow = m_ui.checkBox_3) {
        connect(liveShow, &QCheckBox::stateChanged, this,
                [this] { guarded("onLiveShowChanged", [this] { onLiveShowChanged(); }); });
    }
    // The Show selector offers the quantities of the configuration from the start.
    populateQuantitySelector();
    if (QListWidget* samples = m_ui.listWidget_samples) {
        // ExtendedSelection allows Shift and Ctrl multi-selection. CustomContextMenu makes Qt emit
        // customContextMenuRequested with the click position in the list's viewport coordinates.
        samples->setSelectionMode(QAbstractItemView::ExtendedSelection);
        samples->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(samples, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            guarded("showSampleListContextMenu", [this, &pos] { showSampleListContextMenu(pos); });
        });
    }
    if (QToolButton* fitStatus = m_ui.pushButton_fitStatus) {
        connect(fitStatus, &QToolButton::clicked, this,
                [this] { guarded("toggleFitStatusView", [this] { toggleFitStatusView(); }); });
    }
}

void ApplicationGUI::connectToolButtons() {
    // A button with a default action triggers that action and follows its enabled state. Null
    // buttons or actions are skipped by setDefaultAction.
    setDefaultAction(m_ui.pushButton_start, m_ui.actionRun_Analysis);
    setDefaultAction(m_ui.pushButton_live, m_ui.actionLive_Analysis);
    setDefaultAction(m_ui.pushButton_stop, m_ui.actionAbort_Analysis);
    setDefaultAction(m_ui.pushButton_spectrum, m_ui.actionCalculate_Spectrum);
    setDefaultAction(m_ui.button_open, m_ui.actionOpen_File);
    setDefaultAction(m_ui.button_save, m_ui.actionSave);
    setDefaultAction(m_ui.button_Settings, m_ui.actionDorvane_Settings);
    setDefaultAction(m_ui.button_viewer_settings, m_ui.actionViewer_Settings);
}

void ApplicationGUI::onMLSettings() {
    std::cout << "ML Settings clicked\n";
}

void ApplicationGUI::onDarkModeToggled(bool on) {
    // The member and the stored setting are both updated before the theme change is queued.
    m_darkMode = on;
    m_settings.darkMode = on;
    // The theme code queues the palette change here, so it runs after this event.
    QMetaObject::invokeMethod(this, [this] { toggleDarkMode(); }, Qt::QueuedConnection);
}

void ApplicationGUI::onShowChannelGridToggled(bool on) {
    m_settings.showChannelGrid = on;
    // setGridVisible takes both axes' flags, so the other flag is read from the settings. For
    // example, turning the channel grid on while the count grid is off calls setGridVisible(true,
    // false).
    if (m_spectrumPlot) m_spectrumPlot->setGridVisible(on, m_settings.showCountGrid);
}

void ApplicationGUI::onShowCountGridToggled(bool on) {
    m_settings.showCountGrid = on;
    if (m_spectrumPlot) m_spectrumPlot->setGridVisible(m_settings.showChannelGrid, on);
}

void ApplicationGUI::onShowDepthGridToggled(bool on) {
    m_settings.showDepthGrid = on;
    // Depth and concentration grids apply to every view in m_views; null entries are skipped.
    for (PlotWidget* view : m_views) {
        if (view) view->setGridVisible(on, m_settings.showConcentrationGrid);
    }
}

void ApplicationGUI::onShowConcentrationGridToggled(bool on) {
    m_settings.showConcentrationGrid = on;
    for (PlotWidget* view : m_views) {
        if (view) view->setGridVisible(m_settings.showDepthGrid, on);
    }
}

void ApplicationGUI::onLiveShowChanged() {
    if (m_ui.checkBox_3) {
        // The setting is stored on every change. The heatmap is redrawn only when the box is
        // checked in the cross-section view, so unchecking leaves the current heatmap as it is.
        m_settings.liveHeatmap = m_ui.checkBox_3->isChecked();
    }
    if (isCrossSectionView() && m_ui.checkBox_3 && m_ui.checkBox_3->isChecked()) updateCrossSectionHeatmap();
}

void ApplicationGUI::onDepthInNmToggled(bool on) {
    // Turning the unit on without valid tables rebuilds them first, so the axis titles and plots
    // below are drawn from tables.
    if (on && !depthTablesValid()) updateDepthScale();
    m_depthInNm = on;
    m_settings.depthInNm = on;
    if (QAction* action = m_ui.actionDepth_in_nm) {
        // The blocker brings the action in step when the call did not come from it, without
        // emitting toggled and re-entering this handler.
        const QSignalBlocker blocker(action);
        action->setChecked(on);
    }
    // Only the "Point (1D)" view takes new axis titles here. value returns nullptr when that view
    // does not exist.
    if (PlotWidget* pointView = m_views.value(tr("Point (1D)"), nullptr)) {
        pointView->setAxisTitles(depthAxisTitle(), tr("Concentration"));
    }
    if (m_ui.horizontalSlider && m_repository) updateDepthSliderToolTip(m_repository->getMedianDepth());
    // The depth profile and pie chart are redrawn for the sample currently selected in the list.
    const QString sample = currentItemText(m_ui.listWidget_samples);
    updateDepthProfilePlot(sample);
    updatePieChart(sample);
    updateCrossSectionHeatmap();
}

void ApplicationGUI::onDataPointIndicatorChanged() {
    // The indicators count as hidden when the check box is missing.
    const bool shown = m_ui.checkBox && m_ui.checkBox->isChecked();
    // Indicators are rebuilt only when shown; hiding them just makes the existing dots invisible.
    if (shown) updateDataPointIndicators();
    for (const QPointer<PlotWidget>& map : m_heatmapPlots) {
        // A QPointer becomes null once its plot widget is deleted, so destroyed heatmaps are
        // skipped.
        if (!map || !map->plot()) continue;
        SampleDotsCurve* dots = SampleDotsCurve::of(*map->plot());
        if (!dots) continue;
        dots->setVisible(shown);
        map->plot()->replot();
    }
    updateSelectedSampleMarker(shown);
}

void ApplicationGUI::setWindowScaling() {
    bool accepted = false;
    // The value is limited to the ApplicationSettings range, with 2 decimals and steps of 1.0.
    // Cancelling leaves accepted false, so nothing is stored.
    const double factor = QInputDialog::getDouble(
        this, QStringLiteral("Scale Factor (needs restart)"),
        QStringLiteral("Enter scale factor (e.g. 1.0, 1.25, 1.5):"), m_settings.scalingFactor,
        ApplicationSettings::kMinScalingFactor, ApplicationSettings::kMaxScalingFactor, 2, &accepted,
        Qt::WindowFlags(), 1.0);
    if (!accepted) {
        return;
    }
    // Only the setting changes here; the window keeps its current scale until the next start.
    m_settings.scalingFactor = factor;
    QMessageBox::information(this, QStringLiteral("Info"), QStringLiteral("Changes will take effect after restart."),
                             QMessageBox::Ok);
}

void ApplicationGUI::toggleFitStatusView() {
    QComboBox* viewerMode = m_ui.comboBox;
    if (!viewerMode) {
        return;
    }
    const Qt::MatchFlags exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    // Clicking while on Fit Status returns to the remembered mode and clears the memory; with
    // nothing remembered, the view stays. For example, from mode A a click stores A and selects
    // Fit Status, and a second click selects A again.
    if (viewerMode->currentText() == QLatin1String(kFitStatusView)) {
        if (!m_previousViewerMode.isEmpty()) {
            const int index = viewerMode->findText(m_previousViewerMode, exact);
            if (index >= 0) {
                viewerMode->setCurrentIndex(index);
            }
            // The memory is cleared even when the remembered mode is no longer in the box.
            m_previousViewerMode.clear();
        }
        return;
    }
    // The current mode is remembered even if no Fit Status item exists to switch to.
    m_previousViewerMode = viewerMode->currentText();
    const int index = viewerMode->findText(QString::fromLatin1(kFitStatusView), exact);
    if (index >= 0) {
        viewerMode->setCurrentIndex(index);
    }
}

}  // namespace dorvane
