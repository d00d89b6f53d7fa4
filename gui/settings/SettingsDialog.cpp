/*
 * A tabbed dialog that shows a project's settings in editors and writes the user's edits back into
 * that project. loadFromConfig clears the previous load, keeps a copy of the project, builds the
 * editors, registers a reader for each setting path, then snapshots what every editor shows
 * (captureLoadedState) and marks settings the file gave that could not be used. hasUnsavedEdits
 * compares the editors now with that snapshot. saveSettings writes the editors into a copy of the
 * loaded project and keeps only what differs from it. It writes those changes onto a copy of the
 * project as it is now, checks the whole copy, and takes the copy into the project only when no
 * finding refuses. currentValue and the table snapshots write back the project's own stored value
 * wherever an editor still shows what it showed at load.
 */
#include "gui/settings/SettingsDialog.h"

#include "config/SettingValueEquality.h"
#include "config/TomlConversion.h"
#include "core/DummySimulator.h"
#include "core/ProjectCheck.h"
#include "core/Logger.h"
#include "core/SimnraSimulator.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/EditorTextError.h"
#include "gui/settings/SettingsChanges.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/shell/ListingBox.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace dorvane {

namespace {

// The dialog's default choosers, replaceable through setChoosers. Each returns an empty string
// when the user cancels, which the callers take as "keep the field as it is".
SettingsDialog::Choosers desktopChoosers() {
    SettingsDialog::Choosers choosers;
    choosers.openFile = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getOpenFileName(parent, caption, start);
    };
    choosers.directory = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    };
    choosers.openFiles = [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileNames(parent, caption, start, filter);
    };
    return choosers;
}

// Casts each byte to unsigned char before tolower, as tolower requires for bytes above 127. With
// the default C locale, non-ASCII bytes stay as they are. Example: "SimNRA" gives "simnra".
std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Until the setters replace them, both checks answer false, so Save is never held back by a
// running analysis. The simulator factory is makeSimulatorFor.
SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent),
      m_choosers(desktopChoosers()),
      m_isAnalysisRunning([] { return false; }),
      m_isLiveAnalysisOn([] { return false; }),
      m_simulatorFactory(&SettingsDialog::makeSimulatorFor) {
    setWindowTitle(tr("Dorvane Settings"));
    // Enter ends the edit of a field or cell; only the Save button saves.
    EditorInputGuard::guardDialog(this);
    // Wide enough for the six columns of the link table and the Analysis
    // page's two groups side by side, whose threshold field a 700 pixel wide
    // dialog cut; never wider or taller than the screen.
    QSize size(1000, 700);
    // screen() can be null before the dialog is placed on a screen. boundedTo takes the smaller of
    // each dimension, so an available area of 900 by 650 gives 900 by 650, and 1920 by 1040 leaves
    // 1000 by 700.
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableSize());
    resize(size);

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("settingsTabs");
    layout->addWidget(m_tabs);

    // The pages are built before any is added. The order of addTab below is the order of the tabs.
    QWidget* layerPage = createLayerModelTab();
    QWidget* fitPage = createFitTab();
    QWidget* optimizerPage = createOptimizerTab(this);
    QWidget* ibaPage = createIbaTab(this);
    QWidget* analysisPage = createAnalysisTab();
    m_tabs->addTab(layerPage, tr("LayerModel"));
    m_tabs->addTab(fitPage, tr("Fit"));
    m_tabs->addTab(optimizerPage, tr("Optimizer"));
    m_tabs->addTab(ibaPage, tr("IBA"));
    m_tabs->addTab(analysisPage, tr("Analysis"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
    buttons->setObjectName("settingsButtons");
    // Close does not reject at once: it asks first when edits are unsaved.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::saveSettings);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::askBeforeClosing);
    layout->addWidget(buttons);
}

SettingsDialog::~SettingsDialog() = default;

// Takes effect for the next choice; eventFilter reads m_choosers each time a field is double
// clicked.
void SettingsDialog::setChoosers(Choosers choosers) { m_choosers = std::move(choosers); }

// Consulted at the start of every Save.
void SettingsDialog::setAnalysisRunningCheck(std::function<bool()> isAnalysisRunning) {
    m_isAnalysisRunning = std::move(isAnalysisRunning);
}

// Consulted at every Save, to refuse changes that would move the files of the watched samples.
void SettingsDialog::setLiveAnalysisCheck(std::function<bool()> isLiveAnalysisOn) {
    m_isLiveAnalysisOn = std::move(isLiveAnalysisOn);
}

void SettingsDialog::setSimulatorFactory(SimulatorFactory factory) { m_simulatorFactory = std::move(factory); }

// Only "simnra", in any letter case, gives the SIMNRA simulator. Every other name, the empty one
// included, gives a DummySimulator.
std::unique_ptr<SimulatorBase> SettingsDialog::makeSimulatorFor(const std::string& simulatorName) {
    if (lowerAscii(simulatorName) == "simnra") return std::make_unique<SimnraSimulator>(1, true, 0);
    return std::make_unique<DummySimulator>();
}

// Runs a slot's work so that no exception leaves it. A std::exception is logged with the title and
// its text is shown in a warning box. Anything else is logged and shown as a generic message. The
// dialog stays open either way.
void SettingsDialog::guarded(const QString& title, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        Logger::log("[SettingsDialog] " + toUtf8(title) + " failed: " + error.what());
        QMessageBox::warning(this, title, fromUtf8(error.what()), QMessageBox::Ok);
    } catch (...) {
        Logger::log("[SettingsDialog] " + toUtf8(title) + " failed with an unknown error");
        QMessageBox::warning(this, title, tr("An unexpected error occurred."), QMessageBox::Ok);
    }
}

// When the path already has an editor and no stored value comes with the new reader, only the
// reader is replaced: the stored value and what was shown at load stay. Otherwise the entry is
// replaced whole, and its shownAtLoad stays empty until the next captureLoadedState.
void SettingsDialog::registerGetter(const std::string& path, SettingGetter read, std::optional<SettingValue> stored) {
    auto existing = m_getters.find(path);
    if (existing != m_getters.end() && !stored) {
        // A later editor of the same setting (the sample count, the sample
        // list after Load Samples) still compares against what was loaded.
        existing->second.read = std::move(read);
        return;
    }
    m_getters[path] = RegisteredEditor{std::move(read), std::move(stored), std::nullopt};
}

namespace {

// One "key: message" text per finding, in order. Comparing these lists tells whether the tables'
// problems changed since load.
std::vector<std::string> problemTexts(const std::vector<Diagnostic>& problems) {
    std::vector<std::string> texts;
    for (const Diagnostic& problem : problems) texts.push_back(problem.key + ": " + problem.message);
    return texts;
}

// Both maps are ordered by key, so walking them in step pairs up equal keys. The size check comes
// first, because std::equal reads as many entries of `other` as `one` has.
bool sameSettings(const SettingMap& one, const SettingMap& other) {
    return one.size() == other.size() &&
           std::equal(one.begin(), one.end(), other.begin(), [](const auto& left, const auto& right) {
               return left.first == right.first && sameSettingValue(left.second, right.second);
           });
}

// What an editor shows as a value, or nothing when it holds text that
// cannot be one.
std::optional<SettingValue> shownValue(const SettingGetter& read) {
    // Only a std::exception from the reader counts as unreadable text. Any other exception goes on
    // to the caller.
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Called once all editors of a load are registered. It records each registered path, what its
// editor shows (nothing if unreadable), and the layer, parameter and link tables. The problems of
// both tables go into one list, whose texts later tell whether a table's problems changed.
void SettingsDialog::captureLoadedState() {
    m_editorPathsAtLoad.clear();
    for (auto& [path, editor] : m_getters) {
        m_editorPathsAtLoad.insert(path);
        editor.shownAtLoad = shownValue(editor.read);
    }
    m_layersShownAtLoad = readLayerTable();
    std::vector<Diagnostic> problems;
    m_parametersShownAtLoad = SettingValue(readParameters(&problems));
    m_constraintsShownAtLoad = SettingValue(readParameterLinks(&problems));
    m_tableProblemsAtLoad = problemTexts(problems);
}

// Any difference from the load snapshot is an unsaved edit. A field unreadable at load and still
// unreadable counts as unchanged; one that became unreadable counts as changed.
bool SettingsDialog::hasUnsavedEdits() const {
    std::set<std::string> paths;
    for (const auto& [path, editor] : m_getters) {
        paths.insert(path);
        const std::optional<SettingValue> shown = shownValue(editor.read);
        if (shown.has_value() != editor.shownAtLoad.has_value()) return true;
        if (shown && !sameSettingValue(*shown, *editor.shownAtLoad)) return true;
    }
    // A different set of paths means editors were added or removed since load, for example an IBA
    // method added or deleted.
    if (paths != m_editorPathsAtLoad) return true;
    if (!sameSettings(readLayerTable(), m_layersShownAtLoad)) return true;
    std::vector<Diagnostic> problems;
    const SettingValue parameters(readParameters(&problems));
    const SettingValue constraints(readParameterLinks(&problems));
    // Without a captured table snapshot, the tables count as edited.
    if (!m_parametersShownAtLoad || !sameSettingValue(parameters, *m_parametersShownAtLoad)) return true;
    if (!m_constraintsShownAtLoad || !sameSettingValue(constraints, *m_constraintsShownAtLoad)) return true;
    if (problemTexts(problems) != m_tableProblemsAtLoad) return true;
    // An edit of an editor marked as standing in place of a file value counts, even when it went
    // back to what the editor showed.
    return !m_editedInPlaceOfFile.empty();
}

// Closes straight away without unsaved edits. Save goes through saveSettings, which closes only
// when the save is taken. Cancel, or dismissing the box, leaves the dialog open with its edits.
void SettingsDialog::askBeforeClosing() {
    guarded(tr("Settings"), [this] {
        if (!hasUnsavedEdits()) {
            reject();
            return;
        }
        const ListingBox question{tr("Unsaved Settings"),
                                  {{QString(),
                                    {tr("The settings have changes that Save has not taken into the project."),
                                     tr("Save them before closing?")},
                                    false}}};
        const QMessageBox::StandardButton answer =
            showListingBox(this, QMessageBox::Question, question,
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) {
            saveSettings();
        } else if (answer == QMessageBox::Discard) {
            reject();
        }
    });
}

// Escape would otherwise reach QDialog's own handling, which rejects and drops the edits without
// asking.
void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        askBeforeClosing();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A spontaneous close comes from the window system. The visibility test keeps a hidden dialog from
// asking.
void SettingsDialog::closeEvent(QCloseEvent* event) {
    // The window's close button asks as Close does; a close the program
    // makes closes as reject() does.
    if (event->spontaneous() && isVisible()) {
        event->ignore();
        askBeforeClosing();
        return;
    }
    QDialog::closeEvent(event);
}

// The stored value wins only when a stored value exists and the editor still shows exactly what it
// showed at load. A load followed by a Save without an edit therefore writes the project's own
// value, not the editor's rendering of it. The reader may throw; writeEditors turns that into a
// finding.
SettingValue SettingsDialog::currentValue(const RegisteredEditor& editor) const {
    SettingValue shown = editor.read();
    if (editor.stored && editor.shownAtLoad && sameSettingValue(shown, *editor.shownAtLoad)) return *editor.stored;
    return shown;
}

// Every per-load list is cleared before anything is built. The marks are cleared before the
// editors go, so their tooltips and styles are restored on editors that still exist.
// m_loadedConfig is a separate copy, the baseline against which Save finds the user's changes. A
// null config leaves every page empty and no baseline.
void SettingsDialog::loadFromConfig(const InputConfig* config) {
    clearMarksInPlaceOfFile();
    m_getters.clear();
    m_roiLists.clear();
    m_dirFields.clear();
    m_fileFields.clear();
    m_roiFields.clear();
    m_ratioFields.clear();
    m_parametersHeldByLinks.clear();
    clearForm(m_parallelForm);
    m_loadedWithConfig = config != nullptr;
    m_loadedConfig.reset();
    if (config != nullptr) {
        m_loadedConfig = std::make_unique<InputConfig>();
        m_loadedConfig->copyFrom(*config);
    }

    if (config != nullptr) {
        loadLayerModel(&config->layers);

        // Pipeline and MaxEvals are edited in the pipeline table (see editorOfSetting), so they
        // are kept out of the generic form. The five listed keys go to their own form. The Fit
        // form is hidden when nothing is left for it.
        SettingMap fitValues = config->fit.all();
        fitValues.erase("Pipeline");
        fitValues.erase("MaxEvals");
        SettingMap parallelValues;
        for (const char* key : {"Multiprocessing", "Nparallels", "Nthreads", "Verbose", "InitialValues"}) {
            auto it = fitValues.find(key);
            if (it == fitValues.end()) continue;
            parallelValues.insert(*it);
            fitValues.erase(it);
        }
        clearForm(m_fitForm);
        populateForm(m_fitForm, fitValues, "Fit");
        m_fitFormArea->setVisible(!fitValues.empty());
        if (!parallelValues.empty()) populateForm(m_parallelForm, parallelValues, "Fit");

        loadPipeline(config);
        loadParameters(config);
        loadParameterLinks(config);

        clearForm(m_optimizerForm);
        populateForm(m_optimizerForm, config->optimizer.all(), "Optimizer");

        clearLayout(m_ibaMethodList);
        populateIbaMethods(config->iba.all());

        loadAnalysis(config);
        // Deferred to the event loop, so the freshly filled tables are laid out and their widths
        // are known when the columns are spread.
        QTimer::singleShot(0, this, [this] {
            resizeParameterTableColumns();
            resizeLinkTableColumns();
        });
    } else {
        loadLayerModel(nullptr);
        loadPipeline(nullptr);
        clearForm(m_fitForm);
        populateForm(m_fitForm, {}, "Fit");
        m_fitFormArea->hide();
        clearForm(m_optimizerForm);
        populateForm(m_optimizerForm, {}, "Optimizer");
        clearLayout(m_ibaMethodList);
        loadAnalysis(nullptr);
    }
    // The snapshot is taken after all editors exist and before marking. Marking changes only
    // tooltips, styles and connections, not what the editors show.
    captureLoadedState();
    if (config != nullptr) markSettingsInPlaceOfFile(*config);
}

// Settings shown by a shared widget map to that widget. Any other setting is found by an object
// name of the form section "." key. Null when no editor carries that name.
QWidget* SettingsDialog::editorOfSetting(const std::string& section, const std::string& key) const {
    if (section == "Fit" && (key == "Pipeline" || key == "MaxEvals")) return m_pipelineTable;
    if (section == "Layers") {
        if (key == "NumberOfLayers") return m_layerCountSpin;
        if (key == "Density" || key == "MassDensity") return m_densitySpin;
        return m_layerTable;
    }
    if (section == "Analysis") {
        if (key == "Parameters") return m_paramTable;
        if (key == "Parameter_constraints") return m_linkTable;
        if (key == "Sample_selection_method") return m_selectionTable;
        if (key == "Sample_list") return m_sampleList;
    }
    return findChild<QWidget*>(fromUtf8(section + "." + key));
}

// For each setting the file gave whose value was refused, the findings go ahead of the editor's
// tooltip and the editor gets a border through a dynamic property. Edit signals are connected that
// record the path in m_editedInPlaceOfFile. A refused setting without an editor gets no mark.
void SettingsDialog::markSettingsInPlaceOfFile(const InputConfig& config) {
    for (const SettingAsWritten& entry : config.settingsAsWritten()) {
        if (!entry.refused()) continue;
        QWidget* editor = editorOfSetting(entry.section, entry.key);
        if (editor == nullptr) continue;
        QStringList findings;
        for (const Diagnostic& finding : entry.findings) findings << fromUtf8(finding.message);
        const QString said = tr("The project file gives %1.%2 as %3, which cannot be used; this shows what stands in "
                                "its place until you change it:\n%4")
                                 .arg(fromUtf8(entry.section), fromUtf8(entry.key),
                                      fromUtf8(tomlValueText(*entry.written.get(entry.key))), findings.join('\n'));
        const bool markedBefore =
            std::any_of(m_marksInPlaceOfFile.begin(), m_marksInPlaceOfFile.end(),
                        [editor](const InPlaceOfFileMark& mark) { return mark.editor == editor; });
        // The editor's own tooltip and style are saved only at its first mark. A second refused
        // key on the same editor would otherwise save the already marked state as the original.
        if (!markedBefore) m_marksInPlaceOfFile.push_back({editor, editor->toolTip(), editor->styleSheet()});
        editor->setToolTip(editor->toolTip().isEmpty() ? said : said + "\n\n" + editor->toolTip());
        editor->setProperty("inPlaceOfFileValue", true);
        editor->setStyleSheet(QStringLiteral("*[inPlaceOfFileValue=\"true\"] { border: 2px solid #c0392b; }"));
        // An edit of the editor, also back to what it showed, is the user's choice.
        const std::string path = entry.section + "." + entry.key;
        const auto edited = [this, path] { m_editedInPlaceOfFile.insert(path); };
        std::vector<QMetaObject::Connection>& notes = m_editNotesInPlaceOfFile;
        // Each layer key is one column, so an edit counts only for the key of the column it is in.
        // The continue skips the generic connections below, which would count any cell for every
        // key.
        if (editor == m_layerTable) {
            // The table holds every per-layer list, a column each.
            const std::string key = entry.key;
            notes.push_back(connect(m_layerTable, &QTableWidget::itemChanged, this, [edited, key](QTableWidgetItem* item) {
                if (item != nullptr && layerTableKey(item->column()) == key) edited();
            }));
            continue;
        }
        // A composite editor's own fields count as well as the editor itself. textEdited,
        // activated and clicked come only from the user, so values set in code do not count as
        // edits.
        QList<QWidget*> parts = editor->findChildren<QWidget*>();
        parts.prepend(editor);
        for (QWidget* part : parts) {
            if (auto* field = qobject_cast<QLineEdit*>(part)) {
                notes.push_back(connect(field, &QLineEdit::textEdited, this, edited));
            }
            if (auto* choice = qobject_cast<QComboBox*>(part)) {
                notes.push_back(connect(choice, QOverload<int>::of(&QComboBox::activated), this, edited));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(part)) {
                notes.push_back(connect(button, &QAbstractButton::clicked, this, edited));
            }
            if (auto* spin = qobject_cast<QSpinBox*>(part)) {
                notes.push_back(connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, edited));
            }
            if (auto* spin = qobject_cast<QDoubleSpinBox*>(part)) {
                notes.push_back(connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, edited));
            }
        }
        // For any other table, a change of any cell counts as an edit of the setting.
        if (auto* table = qobject_cast<QTableWidget*>(editor)) {
            notes.push_back(connect(table, &QTableWidget::itemChanged, this, edited));
        }
    }
}

// The edit notes are disconnected first, so restoring an editor is never taken for an edit. A
// QPointer turns null when its editor was deleted since marking; those are skipped. An invalid
// QVariant removes the dynamic property. The recorded edits go with the marks.
void SettingsDialog::clearMarksInPlaceOfFile() {
    for (const QMetaObject::Connection& note : m_editNotesInPlaceOfFile) disconnect(note);
    m_editNotesInPlaceOfFile.clear();
    for (const InPlaceOfFileMark& mark : m_marksInPlaceOfFile) {
        if (mark.editor.isNull()) continue;
        mark.editor->setToolTip(mark.toolTip);
        mark.editor->setProperty("inPlaceOfFileValue", QVariant());
        mark.editor->setStyleSheet(mark.styleSheet);
    }
    m_marksInPlaceOfFile.clear();
    m_editedInPlaceOfFile.clear();
}

namespace {

// Whether the findings stop a Save: a warning never does.
bool refuses(const std::vector<Diagnostic>& findings) {
    // Level 1 is the refusing level; every other level lets a Save through.
    return std::any_of(findings.begin(), findings.end(), [](const Diagnostic& d) { return d.level == 1; });
}

// The findings with repeats removed; the first of each stays, in order, at
// the highest level it was found at (a warning of a section that the check
// calls an error is one).
std::vector<Diagnostic> withoutRepeats(const std::vector<Diagnostic>& findings) {
    // Repeats share section, key and message. The map holds each first occurrence's index in
    // `unique`, so a repeat raises the level of the kept entry in place, and the output keeps the
    // order of first appearance.
    std::vector<Diagnostic> unique;
    std::map<std::string, std::size_t> seen;
    for (const Diagnostic& diagnostic : findings) {
        const std::string key = diagnostic.section + "|" + diagnostic.key + "|" + diagnostic.message;
        const auto [place, added] = seen.emplace(key, unique.size());
        if (added) {
            unique.push_back(diagnostic);
        } else {
            unique[place->second].level = std::max(unique[place->second].level, diagnostic.level);
        }
    }
    return unique;
}

}  // namespace

// Writes the editors straight into `config`. With precheck, the whole-project check runs on the
// result as well.
std::vector<Diagnostic> SettingsDialog::applyToConfig(InputConfig& config, bool precheck) {
    std::vector<Diagnostic> result = writeEditors(config);
    if (precheck) checkWhole(config, result);
    return withoutRepeats(result);
}

// Appends the check's findings to those already collected. The parameter advice is filled only
// when a vector is passed.
void SettingsDialog::checkWhole(InputConfig& config, std::vector<Diagnostic>& findings,
                                std::vector<std::string>* advice) {
    // What a run refuses before it fits, names and the optimiser's settings
    // included, is refused here.
    const ProjectCheck check = checkProjectBeforeFit(config);
    const std::vector<Diagnostic> checked = check.findings();
    findings.insert(findings.end(), checked.begin(), checked.end());
    if (advice != nullptr) *advice = check.parameterAdvice();
}

// Each path is split at its first dot: "Optimizer.Methods.A.b" gives section "Optimizer" and key
// "Methods.A.b". Paths without a dot are skipped. A reader that throws gives a refusing finding
// and leaves its key out, so the target keeps that key's value.
std::vector<Diagnostic> SettingsDialog::writeEditors(InputConfig& config) {
    std::vector<Diagnostic> result;

    std::map<std::string, SettingMap> grouped;
    for (const auto& [path, editor] : m_getters) {
        const auto dot = path.find('.');
        if (path.empty() || dot == std::string::npos) continue;
        const std::string section = path.substr(0, dot);
        const std::string key = path.substr(dot + 1);
        try {
            grouped[section][key] = currentValue(editor);
        } catch (const std::exception& error) {
            result.push_back({1, section, key, error.what()});
        }
    }

    // Per column, a layer list the table still shows as at load is replaced by the value stored at
    // load. An unedited column then writes back the project's own value.
    SettingMap layerValues = readLayerTable();
    for (auto& [key, value] : layerValues) {
        auto shown = m_layersShownAtLoad.find(key);
        auto stored = m_layersStored.find(key);
        if (shown != m_layersShownAtLoad.end() && stored != m_layersStored.end() &&
            sameSettingValue(value, shown->second)) {
            value = stored->second;
        }
    }
    const ValidationReport layerReport = config.layers.set(layerValues, false);
    result.insert(result.end(), layerReport.diagnostics.begin(), layerReport.diagnostics.end());

    // Sections that have no registered editors return early in applySection. The exception is IBA
    // after a config was loaded.
    applySection("Fit", config.fit, grouped, result);
    applySection("Optimizer", config.optimizer, grouped, result);
    applySection("IBA", config.iba, grouped, result);
    applySection("Analysis", config.analysis, grouped, result);
    return result;
}

// Every section goes through one set() call with the values gathered from its editors. IBA,
// Analysis and Optimizer first reshape their values.
void SettingsDialog::applySection(const std::string& section, ConfigBase& target,
                                  const std::map<std::string, SettingMap>& grouped, std::vector<Diagnostic>& result) {
    const auto found = grouped.find(section);
    const SettingMap none;
    const SettingMap& values = found == grouped.end() ? none : found->second;
    // The method list is written even when it lost its last method: deleting
    // every method is an edit like any other.
    const bool writeEmpty = section == "IBA" && m_loadedWithConfig;
    if (found == grouped.end() && !writeEmpty) return;

    if (section == "IBA") {
        applyIbaSection(target, values, result);
        return;
    }
    if (section == "Analysis") {
        applyAnalysisSection(target, values, result);
        return;
    }
    // Keys "Methods.A.b" and "A.b" both become option "b" of algorithm "A" in the Methods table.
    // That table starts from the stored algorithms, so an algorithm without editors keeps its
    // settings. Keys without a dot are written as they are.
    if (section == "Optimizer") {
        auto algorithms = std::make_shared<SettingTable>();
        if (const SettingValue* stored = target.getPtr("Methods")) {
            if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(stored); table && *table) {
                algorithms->map = (*table)->map;
            }
        }
        SettingMap plain;
        std::set<std::string> copied;
        for (const auto& [fullKey, value] : values) {
            std::string key = fullKey;
            if (key.rfind("Methods.", 0) == 0) key = key.substr(8);
            const auto dot = key.find('.');
            if (dot == std::string::npos) {
                plain[fullKey] = value;
                continue;
            }
            const std::string algorithm = key.substr(0, dot);
            const std::string option = key.substr(dot + 1);
            auto& entry = algorithms->map[algorithm];
            auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry);
            // A missing or null table for the algorithm is replaced by a new one. The copied set
            // records it, so its later options write into that same table.
            if (table == nullptr || !*table) {
                entry = std::make_shared<SettingTable>();
                table = std::get_if<std::shared_ptr<SettingTable>>(&entry);
                copied.insert(algorithm);
            } else if (copied.insert(algorithm).second) {
                // The stored configuration's tables are never changed in place.
                *table = std::make_shared<SettingTable>(**table);
            }
            (*table)->map[option] = value;
        }
        plain["Methods"] = algorithms;
        const ValidationReport report = target.set(plain, false);
        result.insert(result.end(), report.diagnostics.begin(), report.diagnostics.end());
        return;
    }
    const ValidationReport report = target.set(values, false);
    result.insert(result.end(), report.diagnostics.begin(), report.diagnostics.end());
}

namespace {

// A method's regions of interest as rows of [lower, upper, weight].
void normalizeMethodRois(SettingTable& method) {
    auto it = method.map.find("ROIs");
    if (it == method.map.end()) return;
    SettingValue& value = it->second;
    if (std::holds_alternative<std::vector<std::vector<double>>>(value) ||
        std::holds_alternative<std::vector<std::vector<std::int64_t>>>(value)) {
        return;
    }
    std::vector<double> flat;
    if (const auto* numbers = std::get_if<std::vector<double>>(&value)) {
        flat = *numbers;
    } else if (const auto* integers = std::get_if<std::vector<std::int64_t>>(&value)) {
        flat.assign(integers->begin(), integers->end());
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        flat = scanNumbers(*text);
    }
    value = roiRows(flat);
}

}  // namespace

// A single bad name among the method groups (empty, containing a dot, or repeated) ends the
// section with one refusing finding, and nothing of IBA is written. The Methods table is built
// only from the editors, so a method whose group was deleted is absent from what set() receives.
void SettingsDialog::applyIbaSection(ConfigBase& target, const SettingMap& values, std::vector<Diagnostic>& result) {
    std::set<std::string> names;
    for (QGroupBox* group : ibaMethodGroups()) {
        const std::string name = toUtf8(group->title().trimmed());
        if (name.empty()) {
            result.push_back({1, "IBA", "Methods", "IBA method name cannot be empty."});
            return;
        }
        if (name.find('.') != std::string::npos) {
            result.push_back({1, "IBA", "Methods", "IBA method name cannot contain '.': " + name});
            return;
        }
        if (!names.insert(name).second) {
            result.push_back({1, "IBA", "Methods", "Duplicate IBA method name: " + name});
            return;
        }
    }

    auto methods = std::make_shared<SettingTable>();
    SettingMap plain;
    for (const auto& [fullKey, value] : values) {
        std::string key = fullKey;
        // Strips "Methods." or a bare "Methods" prefix, so "Methods.A.ROIs" becomes method "A",
        // key "ROIs". The rest of a key is split at its first dot.
        if (key.rfind("Methods.", 0) == 0) {
            key = key.substr(8);
        } else if (key.rfind("Methods", 0) == 0) {
            key = key.substr(7);
        }
        const auto dot = key.find('.');
        if (dot == std::string::npos) {
            plain[fullKey] = value;
            continue;
        }
        auto& entry = methods->map[key.substr(0, dot)];
        if (!std::holds_alternative<std::shared_ptr<SettingTable>>(entry) ||
            !std::get<std::shared_ptr<SettingTable>>(entry)) {
            entry = std::make_shared<SettingTable>();
        }
        std::get<std::shared_ptr<SettingTable>>(entry)->map[key.substr(dot + 1)] = value;
    }

    // Every entry here was made as a non-null table above, so the dereference holds. Each required
    // key a method lacks gets a default: a default ROI row, a weight of 1.0, or empty text.
    for (auto& [name, entry] : methods->map) {
        auto& method = *std::get<std::shared_ptr<SettingTable>>(entry);
        for (const std::string& key : SettingIBAMethod::kRequiredKeys()) {
            if (method.map.count(key) != 0) continue;
            if (key == "ROIs") {
                method.map[key] = std::vector<std::vector<double>>{{250.0, 2200.0, 1.0}};
            } else if (key == "Chi2Weight") {
                method.map[key] = 1.0;
            } else {
                method.map[key] = std::string();
            }
        }
        // An empty text for either time is removed, so the method is written without that key
        // rather than with an empty value.
        for (const char* key : {"Default_real_time", "Default_live_time"}) {
            auto it = method.map.find(key);
            if (it == method.map.end()) continue;
            if (const auto* text = std::get_if<std::string>(&it->second); text != nullptr && text->empty()) {
                method.map.erase(it);
            }
        }
        normalizeMethodRois(method);
    }

    plain["Methods"] = methods;
    const ValidationReport report = target.set(plain, false);
    result.insert(result.end(), report.diagnostics.begin(), report.diagnostics.end());
}

// Writes the Analysis editors together with the parameter and link tables and a sample count taken
// from the list. Then the parameters are written a second time on their own.
void SettingsDialog::applyAnalysisSection(ConfigBase& target, const SettingMap& values,
                                          std::vector<Diagnostic>& result) {
    SettingMap analysis = values;

    std::vector<Diagnostic> problems;
    SettingValue parameters = readParameters(&problems);
    SettingValue constraints = readParameterLinks(&problems);
    // An unedited table writes the value stored at load, as currentValue does for single editors.
    if (m_parametersStored && m_parametersShownAtLoad && sameSettingValue(parameters, *m_parametersShownAtLoad)) {
        parameters = *m_parametersStored;
    }
    if (m_constraintsStored && m_constraintsShownAtLoad && sameSettingValue(constraints, *m_constraintsShownAtLoad)) {
        constraints = *m_constraintsStored;
    }
    result.insert(result.end(), problems.begin(), problems.end());
    // A problem in either table leaves both out, so the section keeps the parameters and links it
    // holds, and the problems are reported.
    if (problems.empty()) {
        analysis["Parameters"] = parameters;
        analysis["Parameter_constraints"] = constraints;
    }

    if (analysis.count("Sample_list") == 0) analysis["Sample_list"] = readSampleList();
    // The count follows the list: three names give 3. A list that is not a list of strings gives
    // 0.
    const auto* names = std::get_if<std::vector<std::string>>(&analysis["Sample_list"]);
    // The count is always the list's own: a stored project's stale count
    // would otherwise be written back and refuse the save.
    analysis["Number_of_samples"] = static_cast<std::int64_t>(names == nullptr ? 0 : names->size());
    Logger::log("[SettingsDialog::applyToConfig] Analysis.Sample_list size=" +
                std::to_string(names == nullptr ? 0 : names->size()));

    const ValidationReport report = target.set(analysis, false);
    Logger::log("[SettingsDialog::applyToConfig] Analysis set diagnostics=" +
                std::to_string(report.diagnostics.size()));
    std::size_t storedCount = 0;
    // The stored list is read back only for the log line.
    if (const SettingValue* stored = target.getPtr("Sample_list")) {
        if (const auto* list = std::get_if<std::vector<std::string>>(stored)) storedCount = list->size();
    }
    Logger::log("[SettingsDialog::applyToConfig] Analysis stored sample_list size=" + std::to_string(storedCount));
    result.insert(result.end(), report.diagnostics.begin(), report.diagnostics.end());

    // The parameters once more on their own, over what the first write left
    // stored. The links' cross-checks stop at the first error, so a refused
    // link hides the findings on the others (a value outside its bounds);
    // here they run over the links that stay stored and report them.
    if (problems.empty()) {
        const ValidationReport parametersAlone = target.set({{"Parameters", parameters}}, false);
        result.insert(result.end(), parametersAlone.diagnostics.begin(), parametersAlone.diagnostics.end());
    }
}

// Steps: refuse while an analysis runs; find what the edits change against the loaded project; for
// live analysis, refuse changes that move sample files; write the changes onto a copy of the
// current project and check it; take the copy only when no finding refuses.
void SettingsDialog::saveSettings() {
    guarded(tr("Settings"), [this] {
        if (m_isAnalysisRunning && m_isAnalysisRunning()) {
            QMessageBox::warning(this, tr("Settings"),
                                 tr("Cannot save settings while analysis is running. Please abort the analysis first."),
                                 QMessageBox::Ok);
            return;
        }
        std::vector<Diagnostic> diagnostics;
        std::vector<std::string> advice;
        if (m_config != nullptr) {
            // What the user changed is what differs from the configuration as
            // it was loaded; everything else keeps what the project holds now.
            const InputConfig& loaded = m_loadedConfig ? *m_loadedConfig : *m_config;
            InputConfig edited;
            edited.copyFrom(loaded);
            diagnostics = writeEditors(edited);
            ChangedSettings changes = changedSettings(loaded, edited);
            if (m_isLiveAnalysisOn && m_isLiveAnalysisOn()) {
                // The watched folder written another way is no change, and the
                // project goes on naming it as the live session does.
                std::error_code noCurrentFolder;
                // With no readable current folder, the error code is set and the path is empty, so
                // only text-equal folders count as the same.
                const std::filesystem::path currentFolder = std::filesystem::current_path(noCurrentFolder);
                changes = withoutSameSpectrumFolder(std::move(changes), *m_config, currentFolder);
                const std::string moved = sampleFilesChange(changes, *m_config);
                if (!moved.empty()) {
                    QMessageBox::warning(this, tr("Settings"),
                                         tr("Cannot %1 while live analysis is running. Please stop live analysis "
                                            "first.")
                                             .arg(fromUtf8(moved)),
                                         QMessageBox::Ok);
                    return;
                }
            }
            // Written into a copy first, so that a refused Save leaves the
            // project exactly as it was.
            InputConfig saved;
            // Paths recorded for edited marked editors make the copy take the value the editor
            // showed in place of the refused file value.
            saved.copyFrom(*m_config);
            // A setting the file gave that could not be used, whose editor the
            // user edited back to what it showed in its place: the user took that value.
            for (const std::string& path : m_editedInPlaceOfFile) {
                const auto dot = path.find('.');
                if (dot != std::string::npos) saved.takeShownValue(path.substr(0, dot), path.substr(dot + 1));
            }
            // These findings concern the current project's copy. The editors' own findings stay in
            // `diagnostics`.
            std::vector<Diagnostic> later = writeChangedSettings(changes, saved);
            // A method deleted takes the keys the project kept for it along,
            // a method renamed keeps them.
            saved.moveKeptKeys("IBA", "Methods", loadedMethodsNow());
            checkWhole(saved, later, &advice);
            // A setting refused as the editors were read is named by that
            // finding alone: what the later checks say of its key is said of
            // the value it keeps, not of the one the user gave (a refused
            // composition "must match NumberOfLayers" once more layers are
            // written).
            std::set<std::pair<std::string, std::string>> refused;
            // Keys refused while the editors were read are collected, so later findings on them
            // are dropped below.
            for (const Diagnostic& diagnostic : diagnostics) {
                if (diagnostic.level == 1) refused.emplace(diagnostic.section, diagnostic.key);
            }
            for (Diagnostic& diagnostic : later) {
                if (refused.count({diagnostic.section, diagnostic.key}) == 0) diagnostics.push_back(std::move(diagnostic));
            }
            diagnostics = withoutRepeats(diagnostics);
            // The project changes only here, as a whole copy, and only when nothing refuses.
            if (!refuses(diagnostics)) m_config->copyFrom(saved);
        }
        QStringList lines;
        for (const Diagnostic& diagnostic : diagnostics) {
            lines << fromUtf8(findingLine(diagnostic));
        }
        // On refusal the dialog stays open with its edits. Any advice precedes the list of
        // findings.
        if (refuses(diagnostics)) {
            // A model changed without its rows (a layer's roughness switched
            // off, a species added) is told what mends it, as Run tells it.
            ListingBox box{tr("Validation"), {}};
            QStringList mends;
            for (const std::string& paragraph : advice) mends << fromUtf8(paragraph);
            if (!mends.isEmpty()) box.paragraphs.push_back({QString(), mends, false});
            box.paragraphs.push_back(findingsListing(lines));
            showListingBox(this, QMessageBox::Warning, box);
            return;
        }
        // A warning never stops a Save: the values are saved, and it is said.
        emit configApplied();
        accept();
        if (!lines.isEmpty()) warnWithFindings(parentWidget(), tr("Validation"), lines);
    });
}

// The columns follow every change of the dialog's size.
void SettingsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    resizeParameterTableColumns();
    resizeLinkTableColumns();
}

// Besides the tables' viewports, this filter watches the file, folder, ROI and ratio fields. A
// handled click is consumed by returning true, so the field does not also take it as its own edit.
bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The tables spread their columns over whatever width they get, also
    // while their page was hidden when the dialog was resized.
    if (event->type() == QEvent::Resize) {
        if (m_paramTable != nullptr && watched == m_paramTable->viewport()) resizeParameterTableColumns();
        if (m_linkTable != nullptr && watched == m_linkTable->viewport()) resizeLinkTableColumns();
    }
    pruneWatchedFields();
    auto* field = qobject_cast<QLineEdit*>(watched);
    auto listed = [field](const QList<QPointer<QLineEdit>>& list) {
        return field != nullptr && std::any_of(list.begin(), list.end(), [field](const QPointer<QLineEdit>& entry) {
                   return entry.data() == field;
               });
    };
    // A double click opens the file chooser at the field's text. A cancelled choice leaves the
    // text.
    if (event->type() == QEvent::MouseButtonDblClick && listed(m_fileFields)) {
        guarded(tr("Select file"), [this, field] {
            const QString chosen = m_choosers.openFile(this, tr("Select file"), field->text());
            if (!chosen.isEmpty()) field->setText(chosen);
        });
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && listed(m_dirFields)) {
        guarded(tr("Select directory"), [this, field] {
            const QString chosen = m_choosers.directory(this, tr("Select directory"), field->text());
            if (!chosen.isEmpty()) field->setText(chosen);
        });
        return true;
    }
    // A single press opens the ROI editor for the path in the field's "roiPath" property. A field
    // without that property is passed on as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        if (listed(m_roiFields)) {
            const QString path = field->property("roiPath").toString();
            if (!path.isEmpty()) {
                guarded(tr("Edit ROIs"), [this, path] { editRois(toUtf8(path)); });
                return true;
            }
        } else if (listed(m_ratioFields)) {
            guarded(tr("Edit Parameter Ratios"), [this, field] { editParameterRatios(field); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace dorvane
