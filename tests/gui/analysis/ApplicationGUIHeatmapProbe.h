#pragma once

// Test and screenshot access to the main window's heat-map view, over the
// example map loaded and fitted through ApplicationGUIViewsProbe.

#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QScrollArea>
#include <QSlider>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dorvane {

class ApplicationGUIHeatmapProbe {
public:
    // Every point of the example map fitted to its true gold thickness, with
    // a chi-square that grows along x, so the maps have structure.
    static void fitExampleMap(ApplicationGUI& window) {
        std::ifstream truth((ApplicationGUIViewsProbe::examplePath() + "/truth.csv").toStdString());
        std::string line;
        std::getline(truth, line);
        int row = 0;
        while (std::getline(truth, line)) {
            std::istringstream fields(line);
            std::string sample;
            std::string thickness;
            std::getline(fields, sample, ',');
            std::getline(fields, thickness);
            ResultEntry entry;
            entry.status = FitStatus::Finished;
            entry.chi2 = 1.0 + 0.1 * row++;
            entry.breakdown = {{"RBS165", entry.chi2 / 2}, {"RBS135", entry.chi2 / 2}};
            entry.parameters = {{"Thickness_1", std::stod(thickness)}};
            ApplicationGUIViewsProbe::store(window, sample, entry);
        }
    }

    // Shows the heat-map view for a quantity, which the selector gains when
    // it does not list it.
    static void show(ApplicationGUI& window, const QString& quantity) {
        selectQuantity(window, quantity);
        ApplicationGUIViewsProbe::setViewerMode(window, "Cross Section (2D)");
    }

    // The Show selector's items after it is filled from the project.
    static QStringList quantityItems(ApplicationGUI& window) {
        window.populateQuantitySelector();
        QStringList items;
        for (int i = 0; i < window.m_ui.comboBox_2->count(); ++i) items << window.m_ui.comboBox_2->itemText(i);
        return items;
    }

    // Sets the Show selector without the redraw its change would start.
    static void selectQuantity(ApplicationGUI& window, const QString& quantity) {
        QComboBox* selector = window.m_ui.comboBox_2;
        const QSignalBlocker blocker(selector);
        if (selector->findText(quantity) < 0) selector->addItem(quantity);
        selector->setCurrentText(quantity);
    }

    static void redraw(ApplicationGUI& window) { window.updateCrossSectionHeatmap(); }

    // Runs the event loop until the gridding task of the last redraw has
    // delivered its maps; returns at once when no task runs.
    // The task posts its notices to the watcher before it counts as
    // finished, so one pass over the posted events delivers them.
    static bool waitForMaps(ApplicationGUI& window) {
        QFuture<std::vector<HeatResult>> task = window.m_heatmapWatcher.future();
        task.waitForFinished();
        QCoreApplication::sendPostedEvents();
        return task.isFinished();
    }

    static QFuture<std::vector<HeatResult>> task(ApplicationGUI& window) { return window.m_heatmapWatcher.future(); }
    static int generation(ApplicationGUI& window) { return window.m_heatmapGeneration; }
    static QList<QPointer<PlotWidget>> plots(ApplicationGUI& window) { return window.m_heatmapPlots; }
    static QWidget* view(ApplicationGUI& window) { return window.m_heatmapScrollArea; }
    static QGridLayout* grid(ApplicationGUI& window) { return window.m_heatmapGrid; }
    static std::size_t cacheSize(ApplicationGUI& window) { return window.m_heatmapCache.size(); }
    static QSlider* slider(ApplicationGUI& window) { return window.m_ui.horizontalSlider; }
    static std::optional<double> colourMin(ApplicationGUI& window) { return window.m_heatmapColorMin; }
    static std::optional<double> colourMax(ApplicationGUI& window) { return window.m_heatmapColorMax; }
    static void editColourLimits(ApplicationGUI& window) { window.editColorLimits(); }
    static int colourBarCount(ApplicationGUI& window) { return window.m_colorBarWidgets.size(); }
    static void setInterpolation(ApplicationGUI& window, HeatInterpolation mode) { window.setInterpolationMode(mode); }
    static HeatInterpolation interpolation(ApplicationGUI& window) { return window.m_interpolationMode; }
    static const ApplicationSettings& preferences(ApplicationGUI& window) { return window.m_settings; }
    static void storePreferences(ApplicationGUI& window) { window.storeWidgetStatesInPreferences(); }
    static QMutex& viewMutex(ApplicationGUI& window) { return window.m_viewMutex; }
    static void addInterpolationMenu(ApplicationGUI& window, QMenu* menu) { window.addInterpolationMenu(menu); }

    static void draw(ApplicationGUI& window, const std::vector<HeatResult>& results) {
        ApplicationGUI::HeatDrawContext context;
        context.plotCount = window.m_heatmapPlots.size();
        window.drawHeatmaps(context, results);
    }

    // Hands a finished computation of an older redraw to the completion
    // handler, as a late finished notice would.
    static void deliverStale(ApplicationGUI& window, int generation, const HeatResult& result) {
        ApplicationGUI::HeatDrawContext context;
        context.plotCount = window.m_heatmapPlots.size();
        window.onHeatmapComputed(generation, context, {result});
    }
};

}  // namespace dorvane
