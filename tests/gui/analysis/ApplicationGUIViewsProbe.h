/*
 * Test access to the main window's private state, through static functions that read or replace
 * its members directly. loadExample swaps in the example map's configuration and rebuilds the
 * repository, the layer model and the sample list from it. After that, store, addStatus and
 * addResult write results the way a run would, and setSpectra writes simulated spectra. select
 * then makes the window draw a sample. The remaining functions hand out widgets, views and values
 * so tests can check them after each step.
 */
#pragma once

// Test and screenshot access to the main window's views: loads the example
// map the way opening its project would and stores results the way the
// progress flush does, so the views can be drawn for fitted points.

#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/examples/BundledExampleCopy.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvane {

class ApplicationGUIViewsProbe {
public:
    // The example map's folder: a copy of what it ships, made once per
    // program, so that nothing a user's runs left beside the example shows.
    static QString examplePath() {
        // A function-local static, so the copy is made on the first call and reused by every later
        // call in the program.
        static const testing::BundledExampleCopy copy(testing::kSimnraMapExample);
        return QString::fromStdString(copy.path().string());
    }

    static void loadExample(ApplicationGUI& window) {
        // The format file goes to the per-user formats folder under APPDATA; QFile::copy leaves a
        // file already there in place.
        const QString formats = QString::fromLocal8Bit(qgetenv("APPDATA")) + "/Dorvane/formats";
        QDir().mkpath(formats);
        QFile::copy(examplePath() + "/formats/demo-two-column.toml", formats + "/demo-two-column.toml");

        // The example's configuration replaces the window's own; Spectrum_dir is then pointed at
        // the copy's spectra.
        window.m_config->loadConfig((examplePath() + "/simnra_map.toml").toStdString());
        window.m_config->analysis.set({{"Spectrum_dir", (examplePath() + "/spectra").toStdString()}}, false);
        // The repository and layer model are rebuilt from the new configuration, and the position
        // cache is cleared, so nothing from the old configuration stays behind.
        window.m_repository = std::make_unique<ResultRepository>(window.m_config.get());
        window.m_layerModel = std::make_unique<LayerModel>(window.m_config->layers);
        window.m_positionCache.clear();
        window.updateDepthScale();

        QListWidget* samples = window.m_ui.listWidget_samples;
        // Signals are blocked while the list is refilled, so clearing and adding items does not
        // make the window select or draw a sample.
        const QSignalBlocker listBlocker(samples);
        samples->clear();
        // std::get throws if Sample_list holds another type than a list of strings.
        const auto& names = std::get<std::vector<std::string>>(*window.m_config->analysis.getPtr("Sample_list"));
        for (const std::string& name : names) samples->addItem(QString::fromStdString(name));
        QComboBox* methods = window.m_ui.comboBox_3;
        const QSignalBlocker methodBlocker(methods);
        methods->clear();
        // These two methods are the only entries, which is what the random-method test's
        // alternation relies on.
        methods->addItems({"RBS165", "RBS135"});
    }

    // A result as the flush stores it: entry, position and layer stack.
    static void store(ApplicationGUI& window, const std::string& sample, const ResultEntry& entry) {
        // The position comes from the window's own reading of the sample name, and is stored
        // beside the entry.
        const auto [x, y] = window.samplePosition(sample);
        window.m_repository->setPosition(sample, x, y);
        window.m_repository->addOrUpdate(sample, entry);
        // Fitted parameters override a copy of the start values; the layer cache is built from a
        // fresh LayerModel, so the window's shared model keeps its base values.
        std::unordered_map<std::string, double> values = window.m_layerStartValues;
        for (const auto& [name, value] : entry.parameters) values[name] = value;
        LayerModel model(window.m_config->layers);
        window.m_repository->updateLayerCache(sample, values, model, window.m_layerStartValues);
    }

    static void addStatus(ApplicationGUI& window, const std::string& sample, double goldThickness, FitStatus status) {
        ResultEntry entry;
        entry.status = status;
        entry.chi2 = 1.0;
        // A finished fit scores every method; others have no score of their own.
        if (status == FitStatus::Finished) entry.breakdown = {{"RBS165", 0.5}, {"RBS135", 0.5}};
        entry.parameters = {{"Thickness_1", goldThickness}};
        store(window, sample, entry);
    }

    static void setSpectra(ApplicationGUI& window, const std::string& sample,
                           std::shared_ptr<const MethodSpectra> spectra,
                           std::shared_ptr<const MethodElementalSpectra> elementSpectra) {
        // As a run with "Elemental Spectra" on leaves them for the point's values.
        SpectraOrigin madeOf = window.spectraWantedFor(sample);
        // The element flag is set so that the cached entry matches what the window asks for when
        // the element spectra box is ticked.
        madeOf.simulation.elementSpectra = true;
        // The lock is held only for the single write into the simulated cache.
        std::lock_guard<std::mutex> lock(window.m_cacheMutex);
        window.m_simulatedSpectraCache[sample] = PointSpectra{std::move(spectra), std::move(elementSpectra), madeOf};
    }

    // A fitted point with flat stand-in spectra of the RBS165 detector.
    static void addResult(ApplicationGUI& window, const std::string& sample, double goldThickness, FitStatus status,
                          std::vector<double> simulated = std::vector<double>(512, 50.0)) {
        ResultEntry entry;
        entry.status = status;
        entry.chi2 = 1.25;
        // The scores, evaluation count and elapsed time are fixed, so table tests can compare
        // exact texts such as 1.25 and 400.
        entry.breakdown = {{"RBS165", 1.0}, {"RBS135", 1.5}};
        entry.evalCount = 400;
        entry.elapsedSeconds = 3.5;
        entry.parameters = {{"Thickness_1", goldThickness}};
        store(window, sample, entry);

        auto spectra = std::make_shared<MethodSpectra>();
        (*spectra)["RBS165"] = std::move(simulated);
        auto elements = std::make_shared<ElementMap32>();
        (*elements)["Au"] = std::vector<float>(512, 40.0f);
        (*elements)["Si"] = std::vector<float>(512, 10.0f);
        auto elementSpectra = std::make_shared<MethodElementalSpectra>();
        (*elementSpectra)["RBS165"] = elements;
        setSpectra(window, sample, spectra, elementSpectra);
    }

    static InputConfig& config(ApplicationGUI& window) { return *window.m_config; }

    static void select(ApplicationGUI& window, const QString& sample) {
        QListWidget* samples = window.m_ui.listWidget_samples;
        QList<QListWidgetItem*> found = samples->findItems(sample, Qt::MatchExactly);
        if (found.isEmpty()) {
            samples->addItem(sample);
            found = samples->findItems(sample, Qt::MatchExactly);
        }
        // Making an item current draws it; the current one is drawn again, as
        // a test that changed its results wants to see them.
        if (samples->currentItem() == found.first()) {
            window.onSampleClicked(found.first());
        } else {
            samples->setCurrentItem(found.first());
        }
    }

    static void setViewerMode(ApplicationGUI& window, const QString& mode) {
        window.m_ui.comboBox->setCurrentText(mode);
        // The handler is called as well as the text being set, so the view switches even if the
        // text was already current.
        window.onViewerModeChanged(mode);
    }

    static PlotWidget* spectrumPlot(ApplicationGUI& window) { return window.m_spectrumPlot; }
    static PlotWidget* view(ApplicationGUI& window, const QString& name) { return window.m_views.value(name); }
    static QwtPlotLegendItem* spectrumLegend(ApplicationGUI& window) { return window.m_spectrumLegend; }
    static QMutex& viewMutex(ApplicationGUI& window) { return window.m_viewMutex; }
    static LayerModel& sharedModel(ApplicationGUI& window) { return *window.m_layerModel; }
    static QCheckBox* elementSpectraBox(ApplicationGUI& window) { return window.m_ui.checkBox_5; }
    static void setDepthInNm(ApplicationGUI& window, bool on) {
        window.m_depthInNm = on;
        // The depth scale is recomputed at once, so labels and axes use the new unit on the next
        // draw.
        window.updateDepthScale();
    }
    static QwtPlot* piePlot(ApplicationGUI& window) { return window.m_piePlot; }
    static void redrawPie(ApplicationGUI& window) { window.updatePieChart(QString()); }
    static QAction* weightAction(ApplicationGUI& window) { return window.m_ui.actionPie_Chart_in_Weight; }
    static QTableWidget* resultsTable(ApplicationGUI& window) { return window.m_ui.tableWidget_2; }
    static QPushButton* freeParametersButton(ApplicationGUI& window) { return window.m_ui.pushButton_2; }
    static QComboBox* pieType(ApplicationGUI& window) { return window.m_ui.comboBox_viewtype; }
    static QSlider* depthSlider(ApplicationGUI& window) { return window.m_ui.horizontalSlider; }
    static QString depthLabel(ApplicationGUI& window, double areal, int precision) {
        return window.depthLabel(areal, precision);
    }
    static void updateDepthSliderToolTip(ApplicationGUI& window, double median) {
        window.updateDepthSliderToolTip(median);
    }
    static void selectRandomMethod(ApplicationGUI& window) { window.selectRandomMethod(); }
    static QComboBox* methodSelector(ApplicationGUI& window) { return window.m_ui.comboBox_3; }
    static void setSpectrumFolder(ApplicationGUI& window, const QString& folder) {
        window.m_config->analysis.set({{"Spectrum_dir", folder.toStdString()}}, false);
    }
    static QListWidget* samples(ApplicationGUI& window) { return window.m_ui.listWidget_samples; }
    // Counts the spectra read from disk that the window keeps, which lets a test wait for a read
    // on another thread to finish.
    static std::size_t measuredSpectraCached(ApplicationGUI& window) { return window.m_measuredSpectrumCache.size(); }
};

}  // namespace dorvane
