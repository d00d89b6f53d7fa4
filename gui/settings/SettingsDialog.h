#pragma once

#include "config/Diagnostic.h"
#include "config/InputConfig.h"
#include "config/SettingValue.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class SettingsDialogQtTest;

namespace dorvane {

class SimulatorBase;
class VisibleRowEditors;

// Reads what one editor currently shows. It throws EditorTextError when the
// editor holds text that cannot be the setting's value.
using SettingGetter = std::function<SettingValue()>;

// The tabbed editor of a whole project configuration (layers, fit, optimiser,
// measurement methods, analysis).
//
// The opener assigns m_config, calls loadFromConfig with it and shows the
// dialog. Save finds what the user changed against the configuration as it
// was loaded, writes those values onto a copy of m_config as it is at Save
// (the window may have changed it meanwhile: a live folder adds samples),
// checks the copy as a whole with the check every run and both batch
// programs make before a fit (checkProjectBeforeFit: the precheck, the
// layers' species, the parameter names and the rows the model needs), and
// only then copies it into m_config and emits
// configApplied(); a refused Save leaves the configuration as it was, and a
// warning never refuses it (Save saves, then lists the warnings). An
// editor whose value was not changed gives back the stored value itself, so
// opening and saving without an edit changes nothing. A setting the project
// file gave that could not be used shows what stands in its place, marked
// with the findings that name it; the check refuses it until the user
// changes it (or edits its editor: the user then takes what it shows).
//
// Close, Escape and the window's close button never drop an edit without a
// word: while the editors show anything else than they showed when the
// configuration was loaded (an edit, a refused Save's values), they ask
// whether to save, drop or keep it (a box titled "Unsaved Settings"). A
// reject() the program calls closes without asking.
//
// Outside effects go through replaceable seams, so that the dialog works (and
// is tested) without the main window: the file and folder choosers, the
// "analysis running?" and "live analysis on?" checks of Save and the
// simulator used to read reference files.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    struct Choosers {
        std::function<QString(QWidget* parent, const QString& caption, const QString& start)> openFile;
        std::function<QString(QWidget* parent, const QString& caption, const QString& start)> directory;
        std::function<QStringList(QWidget* parent, const QString& caption, const QString& start,
                                  const QString& filter)>
            openFiles;
    };
    using SimulatorFactory = std::function<std::unique_ptr<SimulatorBase>(const std::string& simulatorName)>;

    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The configuration being edited; not owned. Assigned by the opener.
    InputConfig* m_config = nullptr;

    void loadFromConfig(const InputConfig* config);
    // Writes everything the dialog shows into config (in place) and returns
    // the findings, repeats removed. Never throws for bad input.
    std::vector<Diagnostic> applyToConfig(InputConfig& config, bool precheck);

    // Seams. The defaults are the desktop's file dialogs, "no analysis runs",
    // "no live analysis" and the simulator the method names. The main window
    // installs a running check when it creates the dialog; Save calls it each
    // time, and a run that has ended meanwhile is ended by it before it
    // answers. While the live check answers yes, Save refuses a change that
    // makes other files the sample points (another spectrum folder, another
    // sample list, other file suffixes of the methods: sampleFilesChange)
    // and saves every other change; the spectrum folder written another way
    // (withoutSameSpectrumFolder) is no change.
    void setChoosers(Choosers choosers);
    void setAnalysisRunningCheck(std::function<bool()> isAnalysisRunning);
    void setLiveAnalysisCheck(std::function<bool()> isLiveAnalysisOn);
    void setSimulatorFactory(SimulatorFactory factory);
    static std::unique_ptr<SimulatorBase> makeSimulatorFor(const std::string& simulatorName);

signals:
    void sampleListUpdated(QStringList samples);
    void configApplied();

public slots:
    void saveSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ::SettingsDialogQtTest;

    // One registered editor: how to read it, the value the configuration
    // held when it was made (absent for a key the configuration lacked) and
    // what the editor gave right after loading (absent when it could not be
    // read then).
    struct RegisteredEditor {
        SettingGetter read;
        std::optional<SettingValue> stored;
        std::optional<SettingValue> shownAtLoad;
    };

    // Frame
    void registerGetter(const std::string& path, SettingGetter read, std::optional<SettingValue> stored);
    void captureLoadedState();
    // Marks each editor that shows a stand-in for a setting the file gave
    // and that could not be used, with the findings that name it, and notes
    // when the user edits it (m_editedInPlaceOfFile).
    void markSettingsInPlaceOfFile(const InputConfig& config);
    // Takes the marks of the configuration loaded before off the editors
    // that outlive a load (the tables, the layer count and density), so
    // that a mark and its note of an edit go with the setting they mark.
    void clearMarksInPlaceOfFile();
    QWidget* editorOfSetting(const std::string& section, const std::string& key) const;
    // Whether any editor shows something else than it showed right after
    // loading, an editor came or went (a method added, renamed or deleted),
    // a table holds text it did not hold then, or an editor of a setting the
    // file gave unusable was edited (Save would take what it shows, also the
    // stand-in it showed at loading).
    bool hasUnsavedEdits() const;
    // Close, Escape and the window's close button: closes at once without
    // unsaved edits; with them, asks whether to save them (the dialog
    // closes once Save takes them), drop them or go on editing.
    void askBeforeClosing();
    SettingValue currentValue(const RegisteredEditor& editor) const;
    // Runs the body of a slot; a failure becomes a box titled title instead
    // of leaving the event loop.
    void guarded(const QString& title, const std::function<void()>& body);
    // What applyToConfig does before its precheck: every editor's value
    // written into config; the findings, repeats not yet removed.
    std::vector<Diagnostic> writeEditors(InputConfig& config);
    // The checks of the whole configuration that a Save runs after writing;
    // with advice, what mends a refusal of the parameters' names or rows
    // too, in the words of the window's Run (ProjectCheck::parameterAdvice).
    static void checkWhole(InputConfig& config, std::vector<Diagnostic>& findings,
                           std::vector<std::string>* advice = nullptr);
    void applySection(const std::string& section, ConfigBase& target,
                      const std::map<std::string, SettingMap>& grouped, std::vector<Diagnostic>& result);
    void applyIbaSection(ConfigBase& target, const SettingMap& values, std::vector<Diagnostic>& result);
    void applyAnalysisSection(ConfigBase& target, const SettingMap& values, std::vector<Diagnostic>& result);

    // Value editors and forms
    // present is false for a key the configuration lacks (the editor then
    // shows value as a stand-in and always gives back what it shows).
    QWidget* makeValueWidget(const std::string& path, const SettingValue& value, bool present = true);
    QWidget* makeTextEditor(const std::string& path, const std::string& text, bool present);
    void useAsSampleCountField(QLineEdit* field);
    QWidget* makeTableWidget(const std::shared_ptr<SettingTable>& table, const std::string& path);
    void populateForm(QFormLayout* form, const SettingMap& values, const std::string& prefix,
                      const std::vector<std::string>& keyOrder = {});
    QStringList allowedValuesFor(const std::string& path) const;
    void clearLayout(QVBoxLayout* layout);
    void clearForm(QFormLayout* form);
    void pruneWatchedFields();
    QWidget* createOptimizerTab(QWidget* parent);

    // LayerModel tab
    QWidget* createLayerModelTab();
    void loadLayerModel(const LayerModelConfig* section);
    SettingMap readLayerTable() const;
    // The Layers key a column of the layer table edits.
    static std::string layerTableKey(int column);
    // New rows are new layers.
    void setLayerRowCount(int count);
    void makeLayerEditors(int row);
    // Rows beyond a lower count are kept in m_layersLeftOut, and a higher
    // count takes them back before it makes new layers.
    void onLayerCountChanged(int count);
    void showLayerMenu(const QPoint& pos);
    void editSpecies(int row);

    // Fit tab
    QWidget* createFitTab();
    void loadPipeline(const InputConfig* config);
    void setPipelineRowCount(int rows);
    std::pair<std::vector<std::string>, std::vector<std::int64_t>> readPipeline() const;
    void loadParameters(const InputConfig* config);
    void loadParameterLinks(const InputConfig* config);
    std::vector<ParameterEntry> readParameters(std::vector<Diagnostic>* problems) const;
    std::vector<ParameterConstraint> readParameterLinks(std::vector<Diagnostic>* problems) const;
    void addLink();
    void removeLink();
    void editParameterRatios(QLineEdit* field);
    QStringList parameterNameChoices() const;
    void updateFittableParameterCount();
    void resizeLinkTableColumns();
    void resizeParameterTableColumns();
    void onParameterItemChanged(QTableWidgetItem* item);
    void onLinkItemChanged(QTableWidgetItem* item);
    // Returns the row it took.
    int appendParameterRow(const ParameterEntry& entry, bool isLinkRow);
    // A thickness typed for layer `row` (from 0) is where its fit starts: the
    // Thickness row of Parameters takes it as its value, and once the typing
    // is done (`typed`), bounds that leave it out become the model's bounds
    // of a layer that thick.
    void startThicknessFrom(int row, double thickness, bool typed);
    void appendLinkRow(const ParameterConstraint& link);
    void syncLinkRows();

    // IBA tab
    QWidget* createIbaTab(QWidget* parent);
    void populateIbaMethods(const SettingMap& values);
    QGroupBox* addIbaMethodGroup(const QString& title, const std::shared_ptr<SettingTable>& table,
                                 const std::string& path);
    void addIbaMethod();
    void addIbaMethodNamed(const std::string& baseName);
    static std::shared_ptr<SettingTable> makeDefaultIbaMethod();
    void showIbaMethodMenu();
    void renameIbaMethod(QGroupBox* group);
    void deleteIbaMethod(QGroupBox* group);
    std::vector<QGroupBox*> ibaMethodGroups() const;
    // For every method the dialog loaded, the name of its group now, or
    // nothing when it was deleted: the keys the project keeps in a method's
    // table go with it (InputConfig::moveKeptKeys).
    std::map<std::string, std::optional<std::string>> loadedMethodsNow() const;
    QWidget* makeRoiWidget(const std::string& methodPath, const std::vector<double>& flat,
                           std::optional<SettingValue> stored);
    void editRois(const std::string& methodPath);

    // Analysis tab
    QWidget* createAnalysisTab();
    void loadAnalysis(const InputConfig* config);
    void addSelectionMethodRow(const SelectionMethodEntry& entry);
    // Throws EditorTextError for a threshold that is not a number.
    std::vector<SelectionMethodEntry> readSelectionMethods() const;
    void populateSelectionMethodTable(const std::vector<SelectionMethodEntry>& entries);
    QStringList selectionKeyChoices() const;
    void updateSelectionControls();
    void refreshSelectionKeys();
    std::vector<std::string> readSampleList() const;
    void showSampleNames(const std::vector<std::string>& names);
    void updateSampleCount();
    void loadSampleListFromFile();
    void removeAllSamples();

    // Parameter refresh
    void refreshParameters(bool fromRefs);

    QTabWidget* m_tabs = nullptr;
    QScrollArea* m_fitFormArea = nullptr;
    QFormLayout* m_fitForm = nullptr;
    QFormLayout* m_optimizerForm = nullptr;
    QFormLayout* m_parallelForm = nullptr;
    QFormLayout* m_generalForm = nullptr;
    QVBoxLayout* m_ibaMethodList = nullptr;
    std::map<std::string, RegisteredEditor> m_getters;

    QSpinBox* m_layerCountSpin = nullptr;
    QDoubleSpinBox* m_densitySpin = nullptr;
    QTableWidget* m_layerTable = nullptr;
    VisibleRowEditors* m_layerEditors = nullptr;
    // The layers a lowered count took from the table, each as its cells hold
    // it, the one below the last row at the back: a count typed digit by
    // digit passes through lower ones (2 on the way from 3 to 2000), and the
    // layers it passes over are no layers the user removed. Kept until the
    // dialog loads a configuration again.
    std::vector<std::vector<QVariant>> m_layersLeftOut;
    SettingMap m_layersStored;
    SettingMap m_layersShownAtLoad;

    QTableWidget* m_paramTable = nullptr;
    QLabel* m_fittableLabel = nullptr;
    QTableWidget* m_linkTable = nullptr;
    // A row a link took over: its values, and the texts its number cells
    // held (value, lower, upper) when it was taken from the table, so that
    // text that is no number comes back as typed and Save refuses it as it
    // does in the table. A row read from the project has no texts.
    struct HeldRow {
        ParameterEntry entry;
        std::optional<std::array<QString, 3>> typed;
    };
    // Rows a link took over, kept so that they come back when the link lets go.
    std::map<std::string, HeldRow> m_parametersHeldByLinks;
    std::optional<SettingValue> m_parametersStored;
    std::optional<SettingValue> m_constraintsStored;
    std::optional<SettingValue> m_parametersShownAtLoad;
    std::optional<SettingValue> m_constraintsShownAtLoad;
    // What the two tables could not be read for right after loading (a
    // row without a name), and the registry's key paths then.
    std::vector<std::string> m_tableProblemsAtLoad;
    std::set<std::string> m_editorPathsAtLoad;

    QList<QPointer<QLineEdit>> m_dirFields;
    QList<QPointer<QLineEdit>> m_fileFields;
    QList<QPointer<QLineEdit>> m_roiFields;
    QList<QPointer<QLineEdit>> m_ratioFields;

    QTableWidget* m_pipelineTable = nullptr;
    QStringList m_algorithmNames;

    QListWidget* m_sampleList = nullptr;
    QLabel* m_sampleCountLabel = nullptr;
    QPushButton* m_loadSamplesButton = nullptr;
    QPushButton* m_removeAllSamplesButton = nullptr;
    QPointer<QLineEdit> m_sampleCountField;
    std::unordered_map<std::string, QCheckBox*> m_exportBoxes;
    QComboBox* m_restartModeCombo = nullptr;
    QComboBox* m_sampleSelectionCombo = nullptr;
    QTableWidget* m_selectionTable = nullptr;
    QPushButton* m_addSelectionButton = nullptr;
    QPushButton* m_removeSelectionButton = nullptr;

    struct RoiEntry {
        std::vector<double> flat;
        QPointer<QLineEdit> field;
    };
    std::map<std::string, RoiEntry> m_roiLists;

    std::uint64_t m_sampleListHash = 0;
    std::uint64_t m_sampleListCount = 0;

    // Key paths of settings the file gave unusable whose editor the user
    // edited: Save takes what the editor gives for them, also when that is
    // the stand-in it showed.
    std::set<std::string> m_editedInPlaceOfFile;
    // Each marked editor with the tool tip and style sheet it had before its
    // mark, and what notes an edit of it.
    struct InPlaceOfFileMark {
        QPointer<QWidget> editor;
        QString toolTip;
        QString styleSheet;
    };
    std::vector<InPlaceOfFileMark> m_marksInPlaceOfFile;
    std::vector<QMetaObject::Connection> m_editNotesInPlaceOfFile;

    bool m_loadedWithConfig = false;
    // The configuration as loadFromConfig showed it: Save writes only what
    // differs from it.
    std::unique_ptr<InputConfig> m_loadedConfig;
    Choosers m_choosers;
    std::function<bool()> m_isAnalysisRunning;
    std::function<bool()> m_isLiveAnalysisOn;
    SimulatorFactory m_simulatorFactory;
};

}  // namespace dorvane
