/*
 * Builds the window's plots and wires the controls that choose what they show. setupPlots fills
 * the UI's placeholder areas: the spectrum plot, three views in the second area keyed in m_views
 * by their translated Viewer Mode texts, a scroll area for the heat maps, and the pie plot. Each
 * signal handler runs inside guarded. switchView then makes the view whose key equals the selected
 * mode text visible and refreshes it. setupPlots must run before switchView and the handlers,
 * because they find views only through m_views and the members it sets.
 */
#include "gui/shell/ApplicationGUI.h"

#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/PositionUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_legenditem.h>

namespace dorvane {

namespace {

// Floor in pixels for the pie plot's height, applied in setupPlots.
constexpr int kPieMinimumHeight = 180;

// A missing combo box reads as empty text, which matches no key in m_views: switchView then hides
// every view and the heat map area.
QString currentText(const QComboBox* box) { return box ? box->currentText() : QString(); }

// Empty when there is no list or no current item; the log-scale and detector handlers return on
// that.
QString currentSample(const QListWidget* samples) {
    return samples && samples->currentItem() ? samples->currentItem()->text() : QString();
}

}  // namespace

void ApplicationGUI::setupPlots() {
    // The Delete key on the sample list removes the selected samples.
    if (m_ui.listWidget_samples) m_ui.listWidget_samples->installEventFilter(this);
    // Each area gets a margin-free layout, so the plot fills it. Plots added to m_plotWidgets
    // later get the export folder callback.
    if (QWidget* area = m_ui.plot_area_1) {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        m_spectrumPlot = new PlotWidget(area);
        m_spectrumPlot->setGridVisible(m_settings.showChannelGrid, m_settings.showCountGrid);
        m_spectrumPlot->setMinimumY(0);
        m_spectrumPlot->setMinimumX(0);
        m_spectrumPlot->setLogXFloor(0.1);
        m_spectrumPlot->setLogYFloor(0.1);
        m_spectrumPlot->setLogScaleMenuEnabled(true);
        connect(m_spectrumPlot, &PlotWidget::logScaleChanged, this,
                [this] { guarded("onSpectrumLogScaleChanged", [this] { onSpectrumLogScaleChanged(); }); });
        // Canvas events go to this window's eventFilter before the canvas handles them.
        m_spectrumPlot->plot()->canvas()->installEventFilter(this);
        layout->addWidget(m_spectrumPlot);
        m_plotWidgets.append(m_spectrumPlot);
    }

    if (QWidget* area = m_ui.plot_area_2) {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        const bool depthGrid = m_settings.showDepthGrid;
        const bool concentrationGrid = m_settings.showConcentrationGrid;

        // The key must equal the Viewer Mode combo's item text, since switchView compares the two
        // strings, translation included.
        auto* pointView = new PlotWidget(area);
        pointView->setAxisTitles(depthAxisTitle(), tr("Concentration"));
        pointView->setGridVisible(depthGrid, concentrationGrid);
        // Concentrations and depths can be far smaller than spectrum counts, so the log floor here
        // is 1e-10 rather than the spectrum's 0.1.
        pointView->setLogXFloor(1e-10);
        pointView->setLogYFloor(1e-10);
        pointView->setLogScaleMenuEnabled(true);
        // Drawn on the canvas itself, in the top-right corner and one entry per row.
        m_depthProfileLegend = new QwtPlotLegendItem;
        m_depthProfileLegend->setAlignment(Qt::AlignTop | Qt::AlignRight);
        m_depthProfileLegend->setMaxColumns(1);
        m_depthProfileLegend->setBackgroundMode(QwtPlotLegendItem::LegendBackground);
        m_depthProfileLegend->setBorderRadius(6);
        m_depthProfileLegend->setSpacing(4);
        m_depthProfileLegend->attach(pointView->plot());
        styleLegend(m_depthProfileLegend);
        pointView->plot()->canvas()->installEventFilter(this);
        layout->addWidget(pointView);
        pointView->hide();
        m_views.insert(tr("Point (1D)"), pointView);
        m_plotWidgets.append(pointView);
        connect(pointView, &PlotWidget::logScaleChanged, this,
                [this] { guarded("onDepthProfileLogScaleChanged", [this] { onDepthProfileLogScaleChanged(); }); });

        auto* statusView = new PlotWidget(area);
        statusView->setAxisTitles(QString::fromStdString(positionAxisTitle("X position", positionUnit(true, 0.0))),
                                  QString::fromStdString(positionAxisTitle("Y position", positionUnit(true, 0.0))));
        statusView->setGridVisible(true, true);
        statusView->setLogScaleMenuEnabled(false);
        // Positions of a few mm have long labels ("0.0035"): no more of them
        // than stand apart at the map's width and height.
        for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) statusView->setMostMajorTicks(axis, 8);
        layout->addWidget(statusView);
        statusView->hide();
        // With tracking on, the canvas reports mouse moves even when no button is pressed, so the
        // event filter sees them.
        statusView->plot()->canvas()->setMouseTracking(true);
        statusView->plot()->canvas()->installEventFilter(this);
        m_views.insert(tr("Fit Status"), statusView);
        m_plotWidgets.append(statusView);

        // No horizontal scrolling and a resizable inner widget: the grid of heat maps fits the
        // width and scrolls only vertically.
        m_heatmapScrollArea = new QScrollArea(area);
        m_heatmapScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_heatmapScrollArea->setWidgetResizable(true);
        m_heatmapContainer = new QWidget;
        m_heatmapScrollArea->setWidget(m_heatmapContainer);
        m_heatmapGrid = new QGridLayout(m_heatmapContainer);
        m_heatmapGrid->setContentsMargins(2, 2, 2, 2);
        m_heatmapGrid->setSpacing(8);
        layout->addWidget(m_heatmapScrollArea);
        m_heatmapScrollArea->hide();
        // Registered so that switching finds the mode; the heat maps are
        // separate plots inside the scroll area, so this one is never shown.
        auto* crossSectionView = new PlotWidget(area);
        crossSectionView->setLogScaleMenuEnabled(false);
        crossSectionView->hide();
        // It joins neither the layout nor m_plotWidgets, so it gets no image folder callback.
        m_views.insert(tr("Cross Section (2D)"), crossSectionView);
    }

    if (QWidget* area = m_ui.widget_piechart) {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        m_piePlot = new QwtPlot(area);
        m_piePlot->setFrameStyle(QFrame::NoFrame);
        auto* canvas = new QwtPlotCanvas;
        canvas->setFrameStyle(QFrame::NoFrame);
        canvas->setLineWidth(0);
        m_piePlot->setCanvas(canvas);
        m_piePlot->enableAxis(QwtPlot::xBottom, false);
        m_piePlot->enableAxis(QwtPlot::yLeft, false);
        m_piePlot->insertLegend(new QwtLegend, QwtPlot::BottomLegend);
        // The right column's splitter is sized before the plot exists; without
        // a floor the pie would start squeezed to its title.
        m_piePlot->setMinimumHeight(kPieMinimumHeight);
        layout->addWidget(m_piePlot);
    }

    // The callback asks exportStartFolder each time it is called, so a plot gets the folder
    // current at that moment.
    for (const auto& plot : m_plotWidgets) {
        if (plot) plot->setImageFolderSource([this] { return exportStartFolder(); });
    }
    // Wired only after every widget above exists, so no handler meets a view that is not built
    // yet.
    connectViewControls();
    connectHeatmapControls();
    updatePieChart(QString());
    // The area shows the view the Viewer Mode selector names from the first
    // paint on, not only once the selection changes.
    switchView(currentText(m_ui.comboBox).toStdString(), currentText(m_ui.comboBox_viewtype).toStdString());
}

void ApplicationGUI::connectViewControls() {
    if (QListWidget* samples = m_ui.listWidget_samples) {
        // Keys, clicks, right-clicks and the window's own choices all move the
        // current item; clicking the current item again changes nothing.
        connect(samples, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
            guarded("onSampleClicked", [this, current] { onSampleClicked(current); });
        });
    }
    if (QComboBox* pieType = m_ui.comboBox_viewtype) {
        connect(pieType, &QComboBox::currentTextChanged, this, [this](const QString& view) {
            guarded("onRightPanelViewChanged", [this, view] { onRightPanelViewChanged(view); });
        });
    }
    if (QComboBox* viewerMode = m_ui.comboBox) {
        connect(viewerMode, &QComboBox::currentTextChanged, this, [this](const QString& mode) {
            guarded("onViewerModeChanged", [this, mode] { onViewerModeChanged(mode); });
        });
    }
    if (QSlider* slider = m_ui.horizontalSlider) {
        connect(slider, &QSlider::valueChanged, this,
                [this](int value) { guarded("onDepthSliderChanged", [this, value] { onDepthSliderChanged(value); }); });
    }
    if (QComboBox* methods = m_ui.comboBox_3) {
        // qOverload picks the int overload of currentIndexChanged, which this connection needs.
        connect(methods, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            guarded("updateSpectrumViewer", [this] {
                const QString sample = currentSample(m_ui.listWidget_samples);
                if (sample.isEmpty()) return;
                // Another detector's counts can lie far above the range the
                // previous one was shown in.
                m_rescaleSpectrum = true;
                updateSpectrumViewer(sample, currentText(m_ui.comboBox_3));
            });
        });
    }
    if (QAction* weight = m_ui.actionPie_Chart_in_Weight) {
        connect(weight, &QAction::toggled, this,
                [this] { guarded("updatePieChart", [this] { updatePieChart(QString()); }); });
    }
}

void ApplicationGUI::switchView(const std::string& viewerMode, const std::string& /*rightPanelView*/) {
    const QString mode = QString::fromStdString(viewerMode);
    const QString crossSection = tr("Cross Section (2D)");
    PlotWidget* shown = nullptr;
    // Every view is hidden unless its key equals the mode. The cross-section entry stays hidden
    // even when it matches, though shown still points to it.
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        if (!view.value()) continue;
        const bool match = view.key() == mode;
        view.value()->setVisible(match && view.key() != crossSection);
        if (match) shown = view.value();
    }
    // The heat map grid takes the place of the hidden cross-section plot.
    if (m_heatmapScrollArea) m_heatmapScrollArea->setVisible(mode == crossSection);

    if (mode == tr("Fit Status")) {
        updateFitStatusMap();
    } else if (mode == tr("Point (1D)")) {
        // With no current sample this receives an empty name.
        updateDepthProfilePlot(currentSample(m_ui.listWidget_samples));
    } else if (mode == crossSection) {
        updateCrossSectionHeatmap();
    } else if (shown && shown->plot()) {
        shown->plot()->replot();
    }
}

void ApplicationGUI::onViewerModeChanged(const QString& mode) {
    switchView(mode.toStdString(), currentText(m_ui.comboBox_viewtype).toStdString());
}

// switchView ignores the right panel view; the pie is redrawn because it switches between bulk and
// depth shares with this selection.
void ApplicationGUI::onRightPanelViewChanged(const QString& view) {
    switchView(currentText(m_ui.comboBox).toStdString(), view.toStdString());
    updatePieChart(QString());
}

// The value is ignored: updatePieChart reads the slider itself. A bulk pie does not depend on
// depth, so it is left alone.
void ApplicationGUI::onDepthSliderChanged(int /*value*/) {
    if (isCrossSectionView()) updateCrossSectionHeatmap();
    if (!isBulkPieMode()) updatePieChart(QString());
}

void ApplicationGUI::onSampleClicked(QListWidgetItem* item) {
    if (!item) return;
    const QString sample = item->text();
    // Stored before the views are drawn.
    m_selectedSample = sample;
    // Every view shows the sample before a box says why its spectrum cannot
    // be drawn: behind the box, nothing may still show the previous one.
    const SpectrumProblem spectrumProblem = drawSpectrum(sample, currentText(m_ui.comboBox_3));
    updateParameterTable(sample);
    updateResultsTable(sample);
    updatePieChart(sample);
    const QString mode = currentText(m_ui.comboBox);
    // Uses isFitStatusView, while the other two modes compare the combo text directly.
    if (isFitStatusView()) {
        updateFitStatusMap();
    } else if (mode == tr("Point (1D)")) {
        updateDepthProfilePlot(sample);
    } else if (mode == tr("Cross Section (2D)")) {
        // Only the marker of the selected sample moves; the heat maps are not rebuilt. The
        // checkbox state is passed on as it stands, false when there is no checkbox.
        updateSelectedSampleMarker(m_ui.checkBox && m_ui.checkBox->isChecked());
    }
    reportSpectrumProblem(spectrumProblem);
}

void ApplicationGUI::onSpectrumLogScaleChanged() {
    const QString sample = currentSample(m_ui.listWidget_samples);
    if (sample.isEmpty()) return;
    // Set before redrawing, so the new axis range is worked out from the data instead of keeping
    // the previous zoom.
    m_rescaleSpectrum = true;
    updateSpectrumViewer(sample, currentText(m_ui.comboBox_3));
}

void ApplicationGUI::onDepthProfileLogScaleChanged() {
    // Unlike the spectrum handler, this one does not check for an empty sample; the flag is set
    // and the plot updated even with no sample selected.
    m_rescaleDepthProfile = true;
    updateDepthProfilePlot(currentSample(m_ui.listWidget_samples));
}

}  // namespace dorvane
