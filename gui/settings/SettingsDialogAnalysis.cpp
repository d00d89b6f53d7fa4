// The Analysis page: folders, exports, restart and sample selection, and the
// list of sample points.

#include "gui/settings/SettingsDialog.h"

#include "core/Logger.h"
#include "gui/analysis/SampleFileSets.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/EditorTextError.h"
#include "gui/settings/SampleListRules.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/settings/TabThroughTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace dorvane {

namespace {

// Passed to populateForm as the key order of the General form, which is filled with the Analysis
// keys this page has no control of its own for.
const std::vector<std::string> kGeneralKeyOrder{"Spectrum_dir", "Result_dir", "Positioning_mode", "Number_of_samples"};
// The rule Add appends, and the single row the table shows when the project holds no rules: key
// Chi2, method Minimum, threshold 5000.
const SelectionMethodEntry kDefaultSelectionMethod{"Chi2", "Minimum", 5000.0};

// The word a combo's current item stands for: its data when the item has data (the untranslated
// word, e.g. "Resume" while the shown text may be translated), else the shown text.
QString itemWord(const QComboBox* box) {
    const QVariant data = box->currentData();
    return data.isValid() ? data.toString() : box->currentText();
}

// Selects the item whose data is word; a word the box does not know is added
// as one more item, so that it is kept as stored.
void selectWord(QComboBox* box, const QString& word) {
    // findData compares item data, not shown text, so a translated label never matches. An item
    // added below carries the word as its data, so the next load finds it.
    const int index = box->findData(word);
    if (index >= 0) {
        box->setCurrentIndex(index);
        return;
    }
    // For example, a Restart_mode of "Later" from the file becomes a third item "Later", and
    // itemWord gives back "Later", so Save writes the word as it was stored.
    box->addItem(word, word);
    box->setCurrentIndex(box->count() - 1);
}

// The text stored under key, or fallback when the key is absent or holds something other than a
// string, such as a number or a bool.
std::string storedText(const SettingMap& values, const char* key, const std::string& fallback) {
    auto it = values.find(key);
    if (it != values.end()) {
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    }
    return fallback;
}

// The value as the configuration holds it, of any type. nullopt marks a key the configuration
// lacks, which registerGetter receives as "no stored value".
std::optional<SettingValue> storedValue(const SettingMap& values, const char* key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Sorted, each once: sorting first keeps the time in step with the count of
// names, where asking the list for each name would grow with its square.
void sortWithoutRepeats(QStringList& names) {
    // std::unique removes only adjacent repeats, so the sort must come first; e.g. {"b","a","b"}
    // sorts to {"a","b","b"} and becomes {"a","b"}.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

// Builds the page's widgets once; their values come from loadAnalysis on each load. The top row
// holds the General group (a form refilled per load, plus the export boxes) and the restart and
// selection group. The Sample Points group sits below them.
QWidget* SettingsDialog::createAnalysisTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* topRow = new QHBoxLayout();
    topRow->setSpacing(12);

    auto* general = new QGroupBox(tr("General"), page);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->setContentsMargins(8, 8, 8, 8);
    generalLayout->setSpacing(10);
    m_generalForm = new QFormLayout();
    m_generalForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_generalForm->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_generalForm->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_generalForm->setHorizontalSpacing(8);
    generalLayout->addLayout(m_generalForm);
    auto* exports = new QGroupBox(tr("Exports"), general);
    auto* exportGrid = new QGridLayout(exports);
    exportGrid->setContentsMargins(6, 6, 6, 6);
    exportGrid->setHorizontalSpacing(8);
    exportGrid->setVerticalSpacing(4);
    // Refilled from the table below; loadAnalysis walks this map to set each box and register it
    // under "Analysis." plus its key.
    m_exportBoxes.clear();
    const struct {
        const char* key;
        const char* label;
        int row;
        int column;
    } exportBoxes[] = {{"Export_dorv", "Export DORV", 0, 0},
                       {"Export_xlsx", "Export XLSX", 0, 1},
                       {"Export_states", "Export States", 1, 0},
                       {"Export_log", "Export Log", 1, 1}};
    for (const auto& entry : exportBoxes) {
        auto* box = new QCheckBox(tr(entry.label), exports);
        // Named like the registry's key paths, e.g. "Analysis.Export_log".
        box->setObjectName(QString("Analysis.") + entry.key);
        exportGrid->addWidget(box, entry.row, entry.column);
        m_exportBoxes[entry.key] = box;
    }
    generalLayout->addWidget(exports);
    generalLayout->addStretch();
    topRow->addWidget(general, 1);

    // "&&" shows a single ampersand in a Qt label; a single "&" would instead mark the next letter
    // as a shortcut.
    auto* selection = new QGroupBox(tr("Restart && Sample Selection"), page);
    auto* selectionLayout = new QVBoxLayout(selection);
    selectionLayout->setContentsMargins(6, 6, 6, 6);
    auto* selectionForm = new QFormLayout();
    selectionForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    selectionForm->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectionForm->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    selectionForm->setHorizontalSpacing(8);
    m_restartModeCombo = new QComboBox(selection);
    m_restartModeCombo->setObjectName("Analysis.Restart_mode");
    // The data is the stored word that itemWord gives back; only the shown text is translated.
    m_restartModeCombo->addItem(tr("Resume"), "Resume");
    m_restartModeCombo->addItem(tr("New"), "New");
    m_sampleSelectionCombo = new QComboBox(selection);
    m_sampleSelectionCombo->setObjectName("Analysis.Sample_selection");
    m_sampleSelectionCombo->addItem(tr("All"), "All");
    m_sampleSelectionCombo->addItem(tr("Custom"), "Custom");
    for (QComboBox* box : {m_restartModeCombo, m_sampleSelectionCombo}) {
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        EditorInputGuard::guardEditor(box);
    }
    selectionForm->addRow(tr("Restart mode:"), m_restartModeCombo);
    selectionForm->addRow(tr("Sample selection:"), m_sampleSelectionCombo);
    selectionLayout->addLayout(selectionForm);
    // Switching between All and Custom enables or disables the rule table and its buttons; guarded
    // turns a thrown failure into a message box.
    connect(m_sampleSelectionCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { guarded(tr("Sample selection"), [this] { updateSelectionControls(); }); });

    // Each row holds three cell widgets set by addSelectionMethodRow: a key combo, a method combo
    // and a threshold line edit.
    m_selectionTable = new TabThroughTable(0, 3, selection);
    m_selectionTable->setObjectName("selectionTable");
    m_selectionTable->setHorizontalHeaderLabels({tr("Key"), tr("Method"), tr("Threshold")});
    m_selectionTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_selectionTable->verticalHeader()->setVisible(false);
    m_selectionTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_selectionTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_selectionTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_selectionTable->setMinimumHeight(130);
    m_selectionTable->setMaximumHeight(180);
    selectionLayout->addWidget(m_selectionTable);
    auto* selectionButtons = new QHBoxLayout();
    selectionButtons->addStretch();
    m_addSelectionButton = new QPushButton(tr("Add"), selection);
    m_addSelectionButton->setObjectName("addSelectionButton");
    m_removeSelectionButton = new QPushButton(tr("Remove"), selection);
    m_removeSelectionButton->setObjectName("removeSelectionButton");
    // Disabled until a row is current; itemSelectionChanged and updateSelectionControls enable it.
    m_removeSelectionButton->setEnabled(false);
    selectionButtons->addWidget(m_addSelectionButton);
    selectionButtons->addWidget(m_removeSelectionButton);
    selectionLayout->addLayout(selectionButtons);
    // addSelectionMethodRow moves the current cell back to row 0. Setting the current cell
    // afterwards is what selects the newly added last row.
    connect(m_addSelectionButton, &QPushButton::clicked, this, [this] {
        guarded(tr("Sample selection"), [this] {
            addSelectionMethodRow(kDefaultSelectionMethod);
            m_selectionTable->setCurrentCell(m_selectionTable->rowCount() - 1, 0);
        });
    });
    connect(m_removeSelectionButton, &QPushButton::clicked, this, [this] {
        guarded(tr("Sample selection"), [this] {
            // currentRow is -1 when no row is current; then nothing is removed and only the
            // enabled states are refreshed.
            const int row = m_selectionTable->currentRow();
            if (row >= 0) {
                // The removal itself happens inside the callback handed to
                // EditorInputGuard::removeRows, for this single row.
                EditorInputGuard::removeRows(m_selectionTable, row, row,
                                             [this, row] { m_selectionTable->removeRow(row); });
            }
            updateSelectionControls();
        });
    });
    connect(m_selectionTable, &QTableWidget::itemSelectionChanged, this, [this] {
        // Same rule as updateSelectionControls: Remove works only while the table is enabled
        // (selection Custom) and a row is current.
        m_removeSelectionButton->setEnabled(m_selectionTable->isEnabled() && m_selectionTable->currentRow() >= 0);
    });
    topRow->addWidget(selection, 1);
    layout->addLayout(topRow, 1);

    auto* samples = new QGroupBox(tr("Sample Points"), page);
    auto* samplesLayout = new QVBoxLayout(samples);
    auto* sampleButtons = new QHBoxLayout();
    m_sampleCountLabel = new QLabel(tr("Number of sample points: %1").arg(0), samples);
    m_sampleCountLabel->setObjectName("sampleCountLabel");
    sampleButtons->addWidget(m_sampleCountLabel);
    sampleButtons->addStretch();
    m_loadSamplesButton = new QPushButton(tr("Load Samples..."), samples);
    m_loadSamplesButton->setObjectName("loadSamplesButton");
    m_removeAllSamplesButton = new QPushButton(tr("Remove All Samples"), samples);
    m_removeAllSamplesButton->setObjectName("removeAllSamplesButton");
    sampleButtons->addWidget(m_loadSamplesButton);
    sampleButtons->addWidget(m_removeAllSamplesButton);
    samplesLayout->addLayout(sampleButtons);
    m_sampleList = new QListWidget(samples);
    m_sampleList->setObjectName("sampleList");
    m_sampleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    samplesLayout->addWidget(m_sampleList);
    connect(m_loadSamplesButton, &QPushButton::clicked, this,
            [this] { guarded(tr("Load Samples"), [this] { loadSampleListFromFile(); }); });
    connect(m_removeAllSamplesButton, &QPushButton::clicked, this,
            [this] { guarded(tr("Remove All Samples"), [this] { removeAllSamples(); }); });
    // Stretch 5 against the top row's 1, so most spare height goes to the sample list.
    layout->addWidget(samples, 5);

    // At this point the selection combo shows its first item, All, so the table and both of its
    // buttons start disabled.
    updateSelectionControls();
    return page;
}

// Fills the page from config, or from m_config when config is null. Each control is registered
// with the value the configuration stored, so that Save can tell which editors the user changed.
void SettingsDialog::loadAnalysis(const InputConfig* config) {
    Logger::log("[SettingsDialog::loadAnalysis] begin");
    // Without createAnalysisTab having run there is no form to fill.
    if (m_generalForm == nullptr) return;
    clearForm(m_generalForm);
    if (config == nullptr) config = m_config;
    if (config == nullptr) Logger::log("[SettingsDialog::loadAnalysis] cfg is null");

    // With no configuration, values stays empty: the form gets no rows, the combos and boxes show
    // defaults, and every stored value is nullopt.
    const SettingMap values = config != nullptr ? config->analysis.all() : SettingMap{};
    // A default AnalysisConfig supplies the fallback for combos and export boxes when the
    // configuration lacks the key or holds another type there.
    const AnalysisConfig defaults;
    const SettingMap defaultValues = defaults.all();

    SettingMap general;
    if (!values.empty()) {
        Logger::log("[SettingsDialog::loadAnalysis] copying analysis values (excluding Parameters, Sample_list)");
        for (const auto& [key, value] : values) {
            // These keys are left off the general form because this page's own controls or the
            // dialog's parameter tables edit them; each key is edited in exactly one place.
            static const std::set<std::string> elsewhere{
                "Parameters",   "Sample_list",   "Parameter_constraints", "Restart_mode", "Sample_selection",
                "Sample_selection_method", "Export_dorv", "Export_xlsx", "Export_states", "Export_log"};
            if (elsewhere.count(key) == 0) general[key] = value;
        }
        Logger::log("[SettingsDialog::loadAnalysis] analysis keys count=" + std::to_string(values.size()));
    }
    populateForm(m_generalForm, general, "Analysis", kGeneralKeyOrder);

    // Fallback chain: the configuration's text, else the default configuration's, else "Resume".
    // Only the configuration's own value is registered as stored, so a key the file lacked has no
    // stored value even while the combo shows the default.
    selectWord(m_restartModeCombo,
               fromUtf8(storedText(values, "Restart_mode", storedText(defaultValues, "Restart_mode", "Resume"))));
    registerGetter(
        "Analysis.Restart_mode", [this] { return SettingValue(toUtf8(itemWord(m_restartModeCombo))); },
        storedValue(values, "Restart_mode"));
    selectWord(m_sampleSelectionCombo,
               fromUtf8(storedText(values, "Sample_selection", storedText(defaultValues, "Sample_selection", "All"))));
    registerGetter(
        "Analysis.Sample_selection", [this] { return SettingValue(toUtf8(itemWord(m_sampleSelectionCombo))); },
        storedValue(values, "Sample_selection"));
    // Brings the table's enabled state in line with the Sample_selection just selected.
    updateSelectionControls();

    std::vector<SelectionMethodEntry> rules;
    // Only a list of SelectionMethodEntry is taken; any other type leaves rules empty, and the
    // table then shows the one default rule.
    if (auto it = values.find("Sample_selection_method"); it != values.end()) {
        if (const auto* list = std::get_if<std::vector<SelectionMethodEntry>>(&it->second)) rules = *list;
    }
    populateSelectionMethodTable(rules);
    // populateSelectionMethodTable registers this getter with no stored value, so the stored rules
    // are set here afterwards. The check on read skips an entry that has no getter.
    if (auto& editor = m_getters["Analysis.Sample_selection_method"]; editor.read) {
        editor.stored = storedValue(values, "Sample_selection_method");
    }

    // Each box shows the configuration's bool, else the default's bool, else unchecked. For
    // example, Export_log absent from the file and true in the defaults gives a checked box.
    for (const auto& [key, box] : m_exportBoxes) {
        bool checked = false;
        const auto it = values.find(key);
        const bool* flag = it != values.end() ? std::get_if<bool>(&it->second) : nullptr;
        if (flag == nullptr) {
            const auto fallback = defaultValues.find(key);
            flag = fallback != defaultValues.end() ? std::get_if<bool>(&fallback->second) : nullptr;
        }
        if (flag != nullptr) checked = *flag;
        box->setChecked(checked);
        // The getter captures the box pointer itself, not the loop's structured binding.
        QCheckBox* target = box;
        registerGetter("Analysis." + key, [target] { return SettingValue(target->isChecked()); },
                       storedValue(values, key.c_str()));
    }

    if (m_sampleList == nullptr) {
        Logger::log("[SettingsDialog::loadAnalysis] m_sampleList is null");
    } else {
        Logger::log("[SettingsDialog::loadAnalysis] handling sample list widget");
        Logger::log("[SettingsDialog] Loading sample list from config");
        std::vector<std::string> names;
        if (auto it = values.find("Sample_list"); it != values.end()) {
            if (const auto* list = std::get_if<std::vector<std::string>>(&it->second)) names = *list;
        }
        Logger::log("[SettingsDialog] Sample list has " + std::to_string(names.size()) + " entries");
        showSampleNames(names);
        // Both getters read the list widget, so Number_of_samples is the count of names the list
        // shows; e.g. 3 names give 3.
        registerGetter("Analysis.Sample_list", [this] { return SettingValue(readSampleList()); },
                       storedValue(values, "Sample_list"));
        registerGetter(
            "Analysis.Number_of_samples",
            [this] { return SettingValue(static_cast<std::int64_t>(readSampleList().size())); },
            storedValue(values, "Number_of_samples"));
    }
    Logger::log("[SettingsDialog::loadAnalysis] end");
}

// Compares a count and hash of names with those of the list shown last. The widget is cleared and
// refilled only when either differs; the stored fingerprint and the count label are updated either
// way.
void SettingsDialog::showSampleNames(const std::vector<std::string>& names) {
    const SampleListFingerprint fingerprint = sampleListFingerprint(names);
    // Long lists are only rebuilt when they changed.
    if (fingerprint.count != m_sampleListCount || fingerprint.hash != m_sampleListHash) {
        m_sampleList->clear();
        QStringList items;
        for (const std::string& name : names) items << fromUtf8(name);
        m_sampleList->addItems(items);
    }
    m_sampleListCount = fingerprint.count;
    m_sampleListHash = fingerprint.hash;
    updateSampleCount();
}

// Appends one rule row. Its key choices are those selectionKeyChoices gives at that moment;
// refreshSelectionKeys updates them later.
void SettingsDialog::addSelectionMethodRow(const SelectionMethodEntry& entry) {
    if (m_selectionTable == nullptr) return;
    const int row = m_selectionTable->rowCount();
    m_selectionTable->insertRow(row);
    auto* key = new QComboBox();
    key->addItems(selectionKeyChoices());
    const QString keyText = fromUtf8(entry.key);
    // An empty key selects the first choice, which is always Chi2.
    if (keyText.isEmpty()) {
        key->setCurrentIndex(key->count() > 0 ? 0 : -1);
    } else {
        selectOrAddEntry(key, keyText);
    }
    EditorInputGuard::guardEditor(key);
    m_selectionTable->setCellWidget(row, 0, key);
    auto* method = new QComboBox();
    method->addItem(tr("Minimum"), "Minimum");
    method->addItem(tr("Maximum"), "Maximum");
    // An empty method reads as Minimum; an unknown word is kept as an extra item by selectWord.
    selectWord(method, entry.method.empty() ? QString("Minimum") : fromUtf8(entry.method));
    EditorInputGuard::guardEditor(method);
    m_selectionTable->setCellWidget(row, 1, method);
    // Text, not a box with fixed decimals and limits: a threshold may be as
    // small or as large as a number can be, and is kept as typed.
    auto* threshold = new QLineEdit(fromUtf8(shortestNumberText(entry.threshold)));
    m_selectionTable->setCellWidget(row, 2, threshold);
    // Every append moves the current cell to row 0, so loading many rules leaves the first rule
    // selected.
    if (m_selectionTable->rowCount() > 0) m_selectionTable->setCurrentCell(0, 0);
    updateSelectionControls();
}

// Reads the rows in table order. A row without a key combo, or with an empty key, is skipped. A
// missing method combo reads as Minimum, and a row without a threshold editor keeps a default
// SelectionMethodEntry's threshold.
std::vector<SelectionMethodEntry> SettingsDialog::readSelectionMethods() const {
    std::vector<SelectionMethodEntry> entries;
    if (m_selectionTable == nullptr) return entries;
    for (int row = 0; row < m_selectionTable->rowCount(); ++row) {
        auto* key = qobject_cast<QComboBox*>(m_selectionTable->cellWidget(row, 0));
        if (key == nullptr || key->currentText().trimmed().isEmpty()) continue;
        SelectionMethodEntry entry;
        entry.key = toUtf8(key->currentText().trimmed());
        auto* method = qobject_cast<QComboBox*>(m_selectionTable->cellWidget(row, 1));
        entry.method = method != nullptr ? toUtf8(itemWord(method)) : "Minimum";
        if (auto* threshold = qobject_cast<QLineEdit*>(m_selectionTable->cellWidget(row, 2))) {
            const std::string text = toUtf8(threshold->text());
            const std::optional<double> number = parseNumberText(text);
            // A threshold that is not a number throws instead of being skipped, so the caller sees
            // the fault. For example, "5e" in the second row with key Chi2 gives "The threshold of
            // rule 2 (Chi2)"; rules are counted from 1.
            if (!number) {
                throw EditorTextError(numberTextFault(
                    "The threshold of rule " + std::to_string(row + 1) + " (" + entry.key + ")", text));
            }
            entry.threshold = *number;
        }
        entries.push_back(entry);
    }
    return entries;
}

// Replaces every row. An empty list shows the single default rule, so the table is never empty
// after a load.
void SettingsDialog::populateSelectionMethodTable(const std::vector<SelectionMethodEntry>& entries) {
    if (m_selectionTable == nullptr) return;
    m_selectionTable->setRowCount(0);
    const std::vector<SelectionMethodEntry> rows =
        entries.empty() ? std::vector<SelectionMethodEntry>{kDefaultSelectionMethod} : entries;
    for (const auto& entry : rows) addSelectionMethodRow(entry);
    if (m_selectionTable->rowCount() > 0) m_selectionTable->setCurrentCell(0, 0);
    // Rebuilds each row's key list from the current methods and parameters, keeping the key each
    // row shows.
    refreshSelectionKeys();
    updateSelectionControls();
    // Registered with no stored value; loadAnalysis sets the stored rules afterwards.
    registerGetter("Analysis.Sample_selection_method", [this] { return SettingValue(readSelectionMethods()); },
                   std::nullopt);
}

// Builds the key choices: "Chi2" first, then "Chi2-" plus the title of each group whose methodPath
// begins with IBA.Methods, then the non-empty names in the parameter table's first column. Each
// list is sorted and holds no repeats. For example, methods RBS and ERDA with parameter Thickness1
// give Chi2, Chi2-ERDA, Chi2-RBS, Thickness1.
QStringList SettingsDialog::selectionKeyChoices() const {
    QStringList choices{"Chi2"};
    QStringList methods;
    for (QGroupBox* group : ibaMethodGroups()) {
        const QString path = group->property("methodPath").toString();
        if (path.isEmpty() || !path.startsWith("IBA.Methods")) continue;
        methods << QString("Chi2-%1").arg(group->title());
    }
    sortWithoutRepeats(methods);
    QStringList parameters;
    if (m_paramTable != nullptr) {
        parameters.reserve(m_paramTable->rowCount());
        for (int row = 0; row < m_paramTable->rowCount(); ++row) {
            const QTableWidgetItem* item = m_paramTable->item(row, 0);
            const QString name = item != nullptr ? item->text().trimmed() : QString();
            if (!name.isEmpty()) parameters << name;
        }
    }
    sortWithoutRepeats(parameters);
    return choices + methods + parameters;
}

void SettingsDialog::updateSelectionControls() {
    // Any word other than All, case ignored, counts as Custom. This includes an unknown word kept
    // from the file, and the case where the combo does not exist.
    const bool custom = m_sampleSelectionCombo == nullptr ||
                        itemWord(m_sampleSelectionCombo).compare("All", Qt::CaseInsensitive) != 0;
    if (m_selectionTable != nullptr) m_selectionTable->setEnabled(custom);
    if (m_addSelectionButton != nullptr) m_addSelectionButton->setEnabled(custom);
    if (m_removeSelectionButton != nullptr) {
        m_removeSelectionButton->setEnabled(custom && m_selectionTable != nullptr &&
                                            m_selectionTable->currentRow() >= 0);
    }
}

// Refills each key combo with the current choices and restores the key it showed. A key that is no
// longer offered is kept through selectOrAddEntry.
void SettingsDialog::refreshSelectionKeys() {
    if (m_selectionTable == nullptr) return;
    const QStringList choices = selectionKeyChoices();
    for (int row = 0; row < m_selectionTable->rowCount(); ++row) {
        auto* key = qobject_cast<QComboBox*>(m_selectionTable->cellWidget(row, 0));
        if (key == nullptr) continue;
        const QString remembered = key->currentText();
        // Blocks the combo's signals, so that clear and addItems report no change while the
        // remembered key is put back.
        const QSignalBlocker blocker(key);
        key->clear();
        key->addItems(choices);
        if (remembered.isEmpty()) {
            key->setCurrentIndex(key->count() > 0 ? 0 : -1);
        } else {
            selectOrAddEntry(key, remembered);
        }
    }
}

// One name per list row, in list order, as the rows' texts.
std::vector<std::string> SettingsDialog::readSampleList() const {
    std::vector<std::string> names;
    if (m_sampleList == nullptr) return names;
    for (int row = 0; row < m_sampleList->count(); ++row) names.push_back(toUtf8(m_sampleList->item(row)->text()));
    return names;
}

void SettingsDialog::updateSampleCount() {
    if (m_sampleCountLabel == nullptr || m_sampleList == nullptr) return;
    const int count = m_sampleList->count();
    m_sampleCountLabel->setText(tr("Number of sample points: %1").arg(count));
    // m_sampleCountField is a QPointer, so a deleted field reads as null and is skipped.
    if (m_sampleCountField) m_sampleCountField->setText(QString::number(count));
}

void SettingsDialog::removeAllSamples() {
    if (m_sampleList == nullptr) return;
    // Only the dialog changes; Save writes the empty list into the project.
    showSampleNames({});
}

// Writes the dialog's current edits into a copy of m_config first. The folder, positioning mode
// and method suffixes used below are therefore the ones shown in the editors, and m_config itself
// is left unchanged.
void SettingsDialog::loadSampleListFromFile() {
    if (m_sampleList == nullptr || m_config == nullptr) return;
    pruneWatchedFields();

    InputConfig edited;
    edited.copyFrom(*m_config);
    std::vector<Diagnostic> diagnostics = applyToConfig(edited, false);
    // One rule for every setting, as at every door: an error stops it, be it
    // of an edit or of a setting the file gave that cannot be used (shown by
    // what stands in its place); a warning does not, Save lists it.
    for (const Diagnostic& unusable : edited.unusableSettings()) {
        // An unusable setting that applyToConfig already reported, with the same section, key and
        // message, is not added a second time.
        const bool said = std::any_of(diagnostics.begin(), diagnostics.end(), [&unusable](const Diagnostic& d) {
            return d.section == unusable.section && d.key == unusable.key && d.message == unusable.message;
        });
        if (!said) diagnostics.push_back(unusable);
    }
    // Level 1 is the level treated as refusing here; any such finding stops the load before a file
    // chooser opens.
    const bool refused = std::any_of(diagnostics.begin(), diagnostics.end(),
                                     [](const Diagnostic& finding) { return finding.level == 1; });
    if (refused) {
        QStringList lines;
        for (const Diagnostic& d : diagnostics) {
            lines << fromUtf8(findingLine(d));
        }
        warnWithFindings(this, tr("Load Samples"), lines);
        return;
    }

    // The chooser starts in the Spectrum_dir the editors show; it starts from an empty path when
    // the key is absent or not text.
    const QString start = fromUtf8(storedText(edited.analysis.all(), "Spectrum_dir", std::string()));
    const QStringList files = m_choosers.openFiles(this, tr("Select spectrum files"), start, tr("Data files (*.*)"));
    // A cancelled chooser returns no files and changes nothing.
    if (files.isEmpty()) return;

    std::vector<std::string> methods;
    std::vector<std::string> suffixes;
    // Collects the methods in name order. Only a method with a text File_Suffix counts, and
    // methods[i] is paired with suffixes[i] for the messages below.
    if (const SettingValue* table = edited.iba.getPtr("Methods")) {
        if (const auto* entries = std::get_if<std::shared_ptr<SettingTable>>(table); entries && *entries) {
            std::vector<std::string> names;
            for (const auto& entry : (*entries)->map) names.push_back(entry.first);
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                const auto* method = std::get_if<SettingIBAMethod>(&(*entries)->map.at(name));
                if (method == nullptr) continue;
                const auto suffix = method->map.find("File_Suffix");
                if (suffix == method->map.end()) continue;
                if (const auto* text = std::get_if<std::string>(&suffix->second)) {
                    methods.push_back(name);
                    suffixes.push_back(*text);
                }
            }
        }
    }
    // Without any suffix no file can match a method, so the load stops before scanning.
    if (suffixes.empty()) {
        QMessageBox::warning(this, tr("Load Samples"),
                             tr("No IBA methods with a valid File_Suffix are configured. Please configure at least "
                                "one method before loading samples."),
                             QMessageBox::Ok);
        return;
    }

    const std::string mode = storedText(edited.analysis.all(), "Positioning_mode", std::string());
    // The naming check is off only for "Batch" or "batch". Any other mode, including an empty one
    // or "BATCH", asks scanSampleFiles to check the names.
    const bool scanCheck = mode != "Batch" && mode != "batch";
    std::vector<std::string> fileNames;
    // Only file names go to the scan; the folder parts are dropped.
    for (const QString& file : files) fileNames.push_back(toUtf8(QFileInfo(file).fileName()));
    const SampleScan scan = scanSampleFiles(fileNames, suffixes, scanCheck);

    // Each entry is one titled section of the warning, one per kind of left-out item.
    std::vector<LeftOutItems> leftOut;
    if (!scan.incomplete.empty()) {
        QStringList lines;
        for (const IncompleteSample& sample : scan.incomplete) {
            lines << fromUtf8(incompleteSampleMessage(sample, methods, suffixes));
        }
        leftOut.push_back({tr("Some sample points lack a spectrum of a measurement method:"), lines});
    }
    if (!scan.refusedNames.empty()) {
        QStringList lines;
        for (const std::string& refusal : scan.refusedNames) lines << fromUtf8(refusal);
        leftOut.push_back({tr("Some sample names cannot be used. Their files were ignored:"), lines});
    }
    if (!scan.ignoredFiles.empty()) {
        QStringList lines;
        for (const std::string& file : scan.ignoredFiles) lines << fromUtf8(file);
        leftOut.push_back({tr("Some files matched a method suffix but do not conform to the Scan naming convention. "
                              "They were ignored:"),
                           lines});
    }

    // A load that finds no point changes nothing: the list and the folder
    // the user had stay, and the box says why.
    if (scan.samples.empty()) {
        // With nothing left out, no file had a method's suffix at all; e.g. suffixes RBS and ERDA
        // list "_RBS, _ERDA".
        if (leftOut.empty()) {
            QStringList endings;
            for (const std::string& suffix : suffixes) endings << fromUtf8("_" + suffix);
            leftOut.push_back(
                {tr("None of the chosen files ends in a measurement method's suffix:"), {endings.join(", ")}});
        }
        warnWithLeftOut(this, tr("Load Samples"),
                        tr("No sample point could be loaded from the chosen files; the sample list and the "
                           "spectrum folder are unchanged."),
                        leftOut);
        return;
    }

    // The spectrum folder becomes the absolute folder of the first chosen file. It is written into
    // each live directory field whose configPath is Analysis.Spectrum_dir.
    const QString folder = QFileInfo(files.front()).absoluteDir().absolutePath();
    for (const QPointer<QLineEdit>& field : m_dirFields) {
        if (field && field->property("configPath").toString() == "Analysis.Spectrum_dir") field->setText(folder);
    }
    // The scanned samples replace the whole list shown before.
    showSampleNames(scan.samples);
    // Samples were loaded, but some files were left out: the warning lists them without a leading
    // text.
    if (!leftOut.empty()) warnWithLeftOut(this, tr("Load Samples"), QString(), leftOut);
}

}  // namespace dorvane
