// The sample list, the window state that follows the configuration, and the
// positions of the sample points.
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "config/SettingTable.h"
#include "core/FitParameters.h"
#include "core/LayerModel.h"
#include "core/NaturalOrder.h"
#include "core/ResultRepository.h"
#include "gui/analysis/ShownSamples.h"
#include "gui/shell/SampleDeletion.h"
#include "gui/shell/SamplePositionRules.h"
#include "gui/shell/WidgetHelpers.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace dorvane {

namespace {

QStringList methodNames(const InputConfig* config) {
    QStringList names;
    if (!config) return names;
    const SettingValue* methods = config->iba.getPtr("Methods");
    const auto* table = methods ? std::get_if<std::shared_ptr<SettingTable>>(methods) : nullptr;
    if (!table || !*table) return names;
    for (const auto& [name, value] : (*table)->map) names << QString::fromStdString(name);
    return names;
}

void selectExactText(QComboBox* box, const QString& text) {
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else if (box->count() > 0) {
        box->setCurrentIndex(0);
    }
}

std::vector<std::string> listedSampleNames(const QListWidget* list) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) names.push_back(list->item(row)->text().toStdString());
    return names;
}

void clearTable(QTableWidget* table) {
    if (!table) return;
    table->clearContents();
    table->setRowCount(0);
}

}  // namespace

void ApplicationGUI::setSampleList(const QStringList& names) {
    QListWidget* list = m_ui.listWidget_samples;
    if (list) {
        // The views of the first row are drawn below, once the configuration
        // names the new samples too; the list's own signal would draw them
        // before, from the old list.
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(names);
        if (list->count() > 0) list->setCurrentRow(0);
    }
    updateParameterMap();
    try {
        writeSampleListToConfig(names);
    } catch (const std::exception&) {
        // The list widget already shows the names; the configuration keeps its checked values.
    }
    // On the grid a sample's place follows from the whole list: every map
    // below draws the stored results where the new list puts them.
    if (isGridPositioning(positioningMode())) placeStoredResults();
    if (m_ui.pushButton) m_ui.pushButton->setText(QStringLiteral("Sample Points: %1").arg(names.size()));
    // The maps show the listed samples only.
    m_heatmapCache.clear();
    if (list && list->count() > 0) {
        onSampleClicked(list->item(0));
    } else {
        clearSampleViews();
        updatePieChart(QString());
    }
    m_modified = true;
    updateWindowTitle();
    updateSampleItemStates();
    updateSampleCounts();
    updateProgressBar();
}

void ApplicationGUI::writeSampleListToConfig(const QStringList& names) {
    if (!m_config) return;
    std::vector<std::string> samples;
    samples.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) samples.push_back(name.toStdString());
    // The list as the project holds it keeps the count the project gives it.
    if (samples == sampleListOf(m_config.get())) return;
    const auto count = static_cast<std::int64_t>(samples.size());
    m_config->analysis.set({{"Sample_list", std::move(samples)}, {"Number_of_samples", count}}, false);
}

void ApplicationGUI::reloadSampleList() {
    if (!m_config) return;
    QStringList names;
    for (const std::string& name : sampleListOf(m_config.get())) names << QString::fromStdString(name);
    setSampleList(names);
    rebuildLayerModel();
    updateParameterMap();
}

void ApplicationGUI::updateSampleItemStates() {
    QListWidget* list = m_ui.listWidget_samples;
    if (!list) return;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const Qt::ItemFlags flags = item->flags();
        item->setFlags(m_excludedSamples.contains(item->text()) ? flags & ~Qt::ItemIsEnabled
                                                                : flags | Qt::ItemIsEnabled);
    }
    if (const QListWidgetItem* current = list->currentItem(); current && !m_excludedSamples.contains(current->text())) {
        return;
    }
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->flags() & Qt::ItemIsEnabled) {
            list->setCurrentRow(row);
            return;
        }
    }
    list->clearSelection();
}

void ApplicationGUI::updateSampleCounts() {
    m_countedSamples = sampleListOf(m_config.get());
    recountFinishedSamples();
}

void ApplicationGUI::recountFinishedSamples() {
    m_totalSamples = static_cast<int>(m_countedSamples.size());
    m_finishedSamples = m_repository ? countFinishedSamples(m_repository->snapshot().get(), m_countedSamples) : 0;
}

ShownSamples ApplicationGUI::shownSamples() const {
    std::unordered_set<std::string> excluded;
    for (const QString& name : m_excludedSamples) excluded.insert(name.toStdString());
    return ShownSamples(sampleListOf(m_config.get()), excluded);
}

void ApplicationGUI::rebuildLayerModel() {
    if (!m_config) return;
    m_layerStartValues.clear();
    try {
        m_layerModel = std::make_unique<LayerModel>(m_config->layers);
    } catch (const std::exception&) {
        m_layerModel.reset();
        return;
    }
    m_layerStartValues = m_layerModel->parameters;
    updateDepthScale();
}

void ApplicationGUI::updateParameterMap() {
    m_parameterMap.clear();
    if (!m_config) return;
    const SettingValue* parameters = m_config->analysis.getPtr("Parameters");
    const auto* entries = parameters ? std::get_if<std::vector<ParameterEntry>>(parameters) : nullptr;
    if (!entries) return;
    for (const ParameterEntry& entry : *entries) m_parameterMap[entry.name] = entry.status;
}

void ApplicationGUI::populateMethodSelector() {
    QComboBox* selector = m_ui.comboBox_3;
    if (!selector) return;
    const QString previous = selector->currentText();
    const QSignalBlocker blocker(selector);
    selector->clear();
    if (!m_config) return;
    const SettingValue* methods = m_config->iba.getPtr("Methods");
    if (!methods || !std::holds_alternative<std::shared_ptr<SettingTable>>(*methods)) return;
    const QStringList names = methodNames(m_config.get());
    m_methodCount = names.size();
    selector->addItems(names);
    selectExactText(selector, previous);
    centerComboBox(selector);
    if (m_ui.listWidget_samples && m_ui.listWidget_samples->currentItem()) {
        updateParameterTable(m_ui.listWidget_samples->currentItem()->text());
    }
}

void ApplicationGUI::populateQuantitySelector() {
    QComboBox* selector = m_ui.comboBox_2;
    if (!selector) return;
    const QString previous = selector->currentText();
    const QSignalBlocker blocker(selector);
    selector->clear();

    QStringList items{tr("All elements")};
    const QStringList methods = methodNames(m_config.get());
    if (methods.isEmpty()) {
        for (const auto& quantity : setupParameterNames()) items << QString::fromStdString(quantity);
    }
    for (const QString& method : methods) {
        for (const auto& quantity : setupParameterNames()) items << method + QLatin1Char('_') + QString::fromStdString(quantity);
    }
    if (m_layerModel) {
        // The model keeps its parameters unordered: the list counts them as
        // a reader does, Thickness_2 after Thickness_1 and before Thickness_10.
        std::vector<std::string> thicknesses;
        for (const auto& [name, value] : m_layerModel->parameters) {
            if (name.rfind("Thickness", 0) == 0) thicknesses.push_back(name);
        }
        std::sort(thicknesses.begin(), thicknesses.end(), naturalLess);
        for (const std::string& name : thicknesses) items << QString::fromStdString(name);
    }
    items << tr("Chi2");
    for (const QString& method : methods) items << QStringLiteral("Chi2-") + method;
    const QStringList elements = configuredElements();
    items << elements;
    // The maps of two or three chosen elements are offered once there are
    // that many to choose from.
    if (elements.size() >= 2) items << tr("Two elements");
    if (elements.size() >= 3) items << tr("Three elements");
    selector->addItems(items);
    selectExactText(selector, previous);
}

QString ApplicationGUI::projectDisplayName() const {
    if (projectIsUntitled()) return tr("Untitled");
    const QString path = QString::fromStdString(m_projectPath);
    const QString fileName = QFileInfo(path).fileName();
    return fileName.isEmpty() ? path : fileName;
}

void ApplicationGUI::updateWindowTitle() {
    QString name = projectDisplayName();
    if (m_modified) name += QStringLiteral(" \u25C9");
    setWindowTitle(name + QStringLiteral(" -- Dorvane"));
}

void ApplicationGUI::removeAllSamples() {
    if (!m_ui.listWidget_samples) return;
    if (m_repository) m_repository->clear();
    setSampleList({});
    m_ui.listWidget_samples->clearSelection();
    forgetSampleViews();
}

void ApplicationGUI::deleteSelectedSamples() {
    QListWidget* list = m_ui.listWidget_samples;
    if (!list) return;
    // Texts and rows, not items: the question's event loop may see the list
    // rebuilt, and its items with it.
    const std::vector<std::string> asked = listedSampleNames(list);
    std::vector<std::size_t> selectedRows;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) selectedRows.push_back(static_cast<std::size_t>(row));
    }
    if (selectedRows.empty()) return;
    const QString question =
        selectedRows.size() == 1
            ? QStringLiteral("Delete sample \"%1\"?").arg(QString::fromStdString(asked[selectedRows.front()]))
            : QStringLiteral("Delete %1 samples?").arg(selectedRows.size());
    if (QMessageBox::question(this, QStringLiteral("Delete Samples"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    const std::vector<std::string> kept = samplesKeptAfterDeleting(asked, selectedRows, listedSampleNames(list));
    // A run's figures leave the deleted rows' entries out, however their fits end.
    m_runTally.rowsDeleted(asked, selectedRows, kept);
    // A point still named by another row keeps its result, and a run goes on
    // storing its fits: only the points no row names any more are forgotten.
    const std::vector<std::string> gone = namesGoneAfterDeleting(asked, selectedRows, kept);
    if (m_repository) {
        for (const std::string& name : gone) m_repository->remove(name);
    }
    // A run may still be fitting them: what it reports later is not stored,
    // and the result they had before it is not given back.
    for (const std::string& name : gone) {
        m_deletedDuringRun.insert(name);
        m_heldResults.erase(name);
    }
    keepDeletedPointsOutOfLiveList(gone);
    QStringList names;
    for (const std::string& name : kept) names << QString::fromStdString(name);
    setSampleList(names);
    list->clearSelection();
    forgetSampleViews();
    // Forgetting the views takes the measured spectrum and the map marker
    // away, but the first remaining sample is current and must stay drawn.
    if (QListWidgetItem* current = list->currentItem()) onSampleClicked(current);
}

void ApplicationGUI::clearSampleViews() {
    if (QListWidget* list = m_ui.listWidget_samples) {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    m_selectedSample.clear();
    // Nothing is shown, so a sample shown again says again what is wrong with it.
    forgetSpectrumProblems();
    removeSpectrumCurves(true);
    clearTable(m_ui.tableWidget);
    clearTable(m_ui.tableWidget_2);
    if (m_ui.pushButton_2) m_ui.pushButton_2->setText(tr("Parameter Viewer"));
    updateDepthProfilePlot(QString());
    updateSelectedSampleMarker(false);
    if (isFitStatusView()) updateFitStatusMap();
}

void ApplicationGUI::forgetSampleViews() {
    m_positionCache.clear();
    m_heatmapCache.clear();
    m_mapSamplePoints.clear();
    m_heatmapBounds = QRectF();
    m_selectedSample.clear();
    m_heatmapSampleCount = 0;
    m_rescaleHeatmaps = true;
    removeSpectrumCurves(true);
    updatePieChart(QString());
    if (isFitStatusView()) updateFitStatusMap();
    updateCrossSectionHeatmap();
}

void ApplicationGUI::showSampleListContextMenu(const QPoint& pos) {
    QListWidget* list = m_ui.listWidget_samples;
    if (m_analysisRunning || !list) return;
    if (QListWidgetItem* item = list->itemAt(pos); item && !item->isSelected()) {
        list->setCurrentItem(item);
        list->clearSelection();
        item->setSelected(true);
    }
    const int selectedCount = list->selectedItems().size();
    QMenu menu(list);
    QAction* fitAction =
        menu.addAction(selectedCount < 2 ? QStringLiteral("Fit This Sample") : QStringLiteral("Fit These Samples"));
    fitAction->setEnabled(list->currentItem() != nullptr);
    connect(fitAction, &QAction::triggered, this,
            [this] { guarded("fitSelectedSamples", [this] { fitSelectedSamples(); }); });
    QAction* exportStates = menu.addAction(QStringLiteral("Export states"));
    exportStates->setEnabled(list->currentItem() != nullptr);
    connect(exportStates, &QAction::triggered, this, [this, list] {
        guarded("exportSampleStates", [this, list] {
            if (QListWidgetItem* current = list->currentItem()) exportSampleStates(current->text());
        });
    });
    QAction* deleteAction =
        menu.addAction(selectedCount < 2 ? QStringLiteral("Delete This Sample") : QStringLiteral("Delete These Samples"));
    deleteAction->setEnabled(selectedCount > 0);
    connect(deleteAction, &QAction::triggered, this,
            [this] { guarded("deleteSelectedSamples", [this] { deleteSelectedSamples(); }); });
    QAction* removeAll = menu.addAction(QStringLiteral("Remove All Samples"));
    removeAll->setEnabled(list->count() > 0);
    connect(removeAll, &QAction::triggered, this,
            [this] { guarded("removeAllSamples", [this] { removeAllSamples(); }); });
    menu.exec(list->viewport()->mapToGlobal(pos));
}

void ApplicationGUI::onConfigApplied() {
    // Before anything is drawn: the spectra of the old settings no longer stand.
    noteSimulationSettings();
    const QString viewerMode = m_ui.comboBox ? m_ui.comboBox->currentText() : QString();
    const QString quantity = m_ui.comboBox_2 ? m_ui.comboBox_2->currentText() : QString();
    rebuildLayerModel();
    m_modified = true;
    m_positionCache.clear();
    m_heatmapCache.clear();
    populateQuantitySelector();
    populateMethodSelector();
    reloadSampleList();
    updateWindowTitle();
    updateSampleCounts();
    updateProgressBar();
    movePositionsIfModeChanged();
    for (const auto& [box, text] : {std::pair<QComboBox*, QString>{m_ui.comboBox, viewerMode},
                                    std::pair<QComboBox*, QString>{m_ui.comboBox_2, quantity}}) {
        if (!box) continue;
        const QSignalBlocker blocker(box);
        selectExactText(box, text);
    }
    // The maps show the samples of the new list, at their new positions.
    if (isCrossSectionView()) updateCrossSectionHeatmap();
}

void ApplicationGUI::movePositionsIfModeChanged() {
    if (!positioningModeChanged(m_positioningModeBeforeEdit, positioningMode())) return;
    placeStoredResults();
    m_rescaleHeatmaps = true;
    m_rescaleFitStatus = true;
    if (isFitStatusView()) updateFitStatusMap();
}

void ApplicationGUI::placeStoredResults() {
    m_positionCache.clear();
    if (!m_repository) return;
    const ResultRepository::Snapshot snapshot = m_repository->snapshot();
    for (const auto& [sample, entry] : *snapshot) {
        const auto [x, y] = samplePosition(sample);
        // A result in place stays untouched, so the maps' data of the
        // store need not be refreshed for it.
        if (entry && entry->x == x && entry->y == y) continue;
        m_repository->setPosition(sample, x, y);
    }
}

std::string ApplicationGUI::positioningMode() const {
    return positioningModeOf(m_config.get());
}

std::pair<double, double> ApplicationGUI::samplePosition(const std::string& name) {
    return samplePlace(name).position;
}

const SamplePlace& ApplicationGUI::samplePlace(const std::string& name) {
    if (const auto cached = m_positionCache.find(name); cached != m_positionCache.end()) return cached->second;
    if (!isGridPositioning(positioningMode())) {
        return m_positionCache.emplace(name, namePlace(name)).first->second;
    }
    std::vector<std::string> samples = sampleListOf(m_config.get());
    if (samples.empty() && m_ui.listWidget_samples) {
        for (int row = 0; row < m_ui.listWidget_samples->count(); ++row) {
            samples.push_back(m_ui.listWidget_samples->item(row)->text().toStdString());
        }
    }
    // Every listed sample is placed at once: looking names up one by one would
    // scan the list once per sample, far too slow for maps of many thousand points.
    for (auto& [sample, position] : gridPositions(samples)) {
        m_positionCache.try_emplace(sample, SamplePlace{position, {}});
    }
    return m_positionCache.emplace(name, SamplePlace{SamplePoint(0.0, 0.0), {}}).first->second;
}

}  // namespace dorvane
