// The LayerModel page: one table row per layer and the species editor.

#include "gui/settings/SettingsDialog.h"

#include "config/LayerComposition.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/settings/SpeciesSymbolCheck.h"
#include "gui/settings/TabThroughTable.h"
#include "gui/settings/VisibleRowEditors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace dorvane {

namespace {

// Column indexes of the layer table, left to right. Every column before Species keeps its value in
// kLayerValueRole under an editor. Species alone is a text item, so loops over editor columns run
// from 0 to Species - 1.
enum LayerColumn { Roughness, Porosity, Sublayers, Discretization, Parameterization, Degree, Thickness, Species };

// The ranges the Layers section's rules allow.
constexpr int kMaxLayers = 10000;
constexpr int kMaxSublayers = 10000;
constexpr int kMaxDegree = 1000000;
constexpr double kMaxThickness = 1e12;

// A layer cell's value, as its editor shows it: the editor exists only while
// its row is in view (see VisibleRowEditors), and nothing is drawn for this
// role beneath it.
constexpr int kLayerValueRole = Qt::UserRole;

// The first entry, Log, is what a new layer takes.
const QStringList& scalingChoices() {
    static const QStringList choices{"Log", "Linear"};
    return choices;
}

// The first entry, Constant, is what a new layer takes; a loaded layer without a stored value
// takes Erf-polynomial instead.
const QStringList& parameterizationChoices() {
    static const QStringList choices{"Constant", "Polynomial", "Erf-polynomial"};
    return choices;
}

// Whole numbers only, from 0 to kMaxThickness, matching the integers the section stores per layer.
QDoubleSpinBox* makeThicknessBox(double value) {
    auto* box = new QDoubleSpinBox();
    box->setDecimals(0);
    box->setRange(0.0, kMaxThickness);
    box->setValue(value);
    EditorInputGuard::guardEditor(box);
    return box;
}

QSpinBox* makeIntBox(int low, int high, int value) {
    auto* box = new QSpinBox();
    box->setRange(low, high);
    box->setValue(value);
    EditorInputGuard::guardEditor(box);
    return box;
}

QComboBox* makeChoiceBox(const QStringList& choices) {
    auto* box = new QComboBox();
    box->addItems(choices);
    EditorInputGuard::guardEditor(box);
    return box;
}

// What a choice box made from `choices` shows once selectOrAddEntry gave it `text`.
QString shownChoice(const QStringList& choices, const QString& text) {
    // Keeps the stored value equal to what the box shows: an empty text reads as the first choice,
    // so "" in the parameterization column becomes Constant, and any other text stands as given.
    return text.isEmpty() ? choices.front() : text;
}

// The width an editor of the column needs to show whatever it may hold: a
// spin box measures the ends of its range, a choice box its longest entry.
// Made inside `parent`, it measures with the style and font it will have.
int layerEditorWidth(int column, QWidget* parent) {
    std::unique_ptr<QWidget> editor;
    switch (column) {
        case Roughness:
        case Porosity: editor.reset(makeYesNoCheckBox(true)); break;
        case Sublayers: editor.reset(makeIntBox(1, kMaxSublayers, 1)); break;
        case Discretization: editor.reset(makeChoiceBox(scalingChoices())); break;
        case Parameterization: editor.reset(makeChoiceBox(parameterizationChoices())); break;
        case Degree: editor.reset(makeIntBox(0, kMaxDegree, 0)); break;
        default: editor.reset(makeThicknessBox(0.0)); break;
    }
    // Parenting lets the size hint use the viewport's style and font. The unique_ptr deletes the
    // editor on return, which also takes it out of the parent.
    editor->setParent(parent);
    return editor->sizeHint().width();
}

QTableWidgetItem* makeSpeciesItem(const QString& text) {
    auto* species = new QTableWidgetItem(text);
    // Without ItemIsEditable the text cannot be typed in place; it changes only through
    // editSpecies, Paste or loading.
    species->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return species;
}

// What a new layer's cell holds.
QVariant newLayerValue(int column) {
    switch (column) {
        case Roughness:
        case Porosity: return false;
        case Sublayers: return 1;
        case Discretization: return scalingChoices().front();
        case Parameterization: return parameterizationChoices().front();
        case Degree: return 0;
        // Thickness for a new layer; the default case also covers Species.
        default: return 5000.0;
    }
}

// Nothing (false, 0, an empty text) for a row the table does not have.
QVariant layerValue(const QTableWidget* table, int row, int column) {
    if (row >= table->rowCount()) return QVariant();
    const QTableWidgetItem* item = table->item(row, column);
    // Within the table, a cell with no item, or no value in the role, reads as a new layer's
    // value: Sublayers reads 1 and Thickness reads 5000.
    const QVariant value = item != nullptr ? item->data(kLayerValueRole) : QVariant();
    return value.isValid() ? value : newLayerValue(column);
}

void setLayerValue(QTableWidget* table, int row, int column, const QVariant& value) {
    // Written through the model, which also takes cells that have no item yet, such as rows just
    // added by setRowCount.
    table->model()->setData(table->model()->index(row, column), value, kLayerValueRole);
}

// What a row's cells hold, column by column, the species as text.
std::vector<QVariant> layerRowValues(const QTableWidget* table, int row) {
    std::vector<QVariant> values;
    values.reserve(Species + 1);
    // Reads the seven editor columns through layerValue, so an unset cell gives its default.
    for (int column = 0; column < Species; ++column) values.push_back(layerValue(table, row, column));
    const QTableWidgetItem* species = table->item(row, Species);
    values.emplace_back(species != nullptr ? species->text() : QString());
    return values;
}

// Gives a row that has its species item the values layerRowValues read.
void setLayerRowValues(QTableWidget* table, int row, const std::vector<QVariant>& values) {
    for (int column = 0; column < Species; ++column) setLayerValue(table, row, column, values[column]);
    table->item(row, Species)->setText(values[Species].toString());
}

// Puts `editor` into its cell; each change it signals is the cell's value
// from then on. The cell moves with its row when rows above it go.
template <typename Editor, typename Sender, typename Value>
void putLayerEditor(QTableWidget* table, int row, int column, Editor* editor, void (Sender::*changed)(Value)) {
    QAbstractItemModel* model = table->model();
    // The persistent index follows the cell when rows above it are removed. Once its own row goes,
    // the index turns invalid and later signals from the editor are ignored. The editor is the
    // connection's context, so the link ends when the editor is destroyed.
    const QPersistentModelIndex cell(model->index(row, column));
    QObject::connect(editor, changed, editor, [model, cell](Value value) {
        if (cell.isValid()) model->setData(cell, QVariant(value), kLayerValueRole);
    });
    table->setCellWidget(row, column, editor);
}

template <typename List>
const List* listOf(const SettingMap& values, const char* key) {
    auto it = values.find(key);
    // Null when the key is missing or holds another type: a NumberOfLayers stored as a double
    // gives null, and the count stays 1.
    return it == values.end() ? nullptr : std::get_if<List>(&it->second);
}

template <typename T>
T entryOr(const std::vector<T>* list, int index, T fallback) {
    // A missing list, or one shorter than the table, gives the fallback: with two stored
    // thicknesses, row 2 gets 5000.
    if (list == nullptr || index >= static_cast<int>(list->size())) return fallback;
    return (*list)[index];
}

int clampToInt(std::int64_t value, int low, int high) {
    // Clamps in 64 bits before narrowing, so 50000000000 sublayers becomes kMaxSublayers instead
    // of wrapping.
    return static_cast<int>(std::max<std::int64_t>(low, std::min<std::int64_t>(high, value)));
}

// A formula of two or more parts is a compound. One whose count no number
// holds is taken for one too: it is a formula, and OK refuses it in either
// mode, naming the count.
bool namesCompound(const QString& symbol) {
    try {
        // Two or more parsed parts make a Compound and one part makes an Element; the result only
        // picks the kind shown when the species editor opens.
        return SpeciesFormula::parse(toUtf8(symbol)).size() >= 2;
    } catch (const SpeciesFormulaError&) {
        return true;
    }
}

}  // namespace

// Builds the layer page. The count spin decides the table's row count through onLayerCountChanged.
// The density spin holds the section's density, or -1 when none is stored. VisibleRowEditors makes
// each row's editors through makeLayerEditors. Clicks on a Species cell open the species editor, a
// right-click opens the layer menu, and each handler runs inside guarded with its title.
QWidget* SettingsDialog::createLayerModelTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* firstLine = new QHBoxLayout();
    firstLine->addWidget(new QLabel(tr("Number Of Layers"), page));
    m_layerCountSpin = new QSpinBox(page);
    m_layerCountSpin->setObjectName("layerCountSpin");
    m_layerCountSpin->setRange(1, kMaxLayers);
    firstLine->addWidget(m_layerCountSpin);
    firstLine->addSpacing(12);
    firstLine->addWidget(new QLabel(tr("Density (g/cm3)"), page));
    m_densitySpin = new QDoubleSpinBox(page);
    m_densitySpin->setObjectName("densitySpin");
    // -1 is the value that loading and reading use when the section has no density.
    m_densitySpin->setRange(-1.0, 100000.0);
    m_densitySpin->setDecimals(4);
    m_densitySpin->setSingleStep(0.1);
    EditorInputGuard::guardEditor(m_layerCountSpin);
    EditorInputGuard::guardEditor(m_densitySpin);
    firstLine->addWidget(m_densitySpin);
    firstLine->addStretch();
    layout->addLayout(firstLine);

    m_layerTable = new TabThroughTable(0, 8, page);
    m_layerTable->setObjectName("layerTable");
    m_layerTable->setHorizontalHeaderLabels({tr("Roughness"), tr("Porosity"), tr("Sublayers"), tr("Discretization"),
                                             tr("Parameterization"), tr("Degree"), tr("Thickness"), tr("Species")});
    m_layerTable->horizontalHeader()->setStretchLastSection(true);
    m_layerTable->horizontalHeaderItem(Thickness)->setToolTip(
        tr("A fit starts each layer from the value of its Thickness row of Parameters (Fit tab): a thickness typed "
           "here becomes that value, and bounds that leave it out become a tenth of it to twice it."));
    // Titles longer than the default column width ("Parameterization") stay
    // readable, and so does every value an editor may show: a number cut at
    // the cell's edge reads as another one (1000000000000 as 100000000000).
    // A cell's editor is one grid line narrower than its column.
    const int gridLine = m_layerTable->showGrid() ? 1 : 0;
    for (int column = 0; column < Species; ++column) {
        QHeaderView* header = m_layerTable->horizontalHeader();
        // Each column gets the widest of its current width, its title's width, and its widest
        // editor plus the grid line.
        header->resizeSection(column, std::max({header->sectionSize(column), header->sectionSizeHint(column),
                                                layerEditorWidth(column, m_layerTable->viewport()) + gridLine}));
    }
    m_layerTable->verticalHeader()->setVisible(true);
    m_layerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_layerTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_layerTable->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_layerTable);
    m_layerEditors = new VisibleRowEditors(
        m_layerTable, {Roughness, Porosity, Sublayers, Discretization, Parameterization, Degree, Thickness},
        [this](int row) { makeLayerEditors(row); });

    connect(m_layerCountSpin, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int count) { guarded(tr("Layers"), [this, count] { onLayerCountChanged(count); }); });
    connect(m_layerTable, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Only the Species column opens a dialog; the other columns change through their editors.
        if (column == Species) guarded(tr("Edit Species"), [this, row] { editSpecies(row); });
    });
    connect(m_layerTable, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { guarded(tr("Layers"), [this, pos] { showLayerMenu(pos); }); });
    m_layerCountSpin->setValue(1);
    return page;
}

// Rows added here get an empty species item, which setLayerRowValues, readLayerTable and
// editSpecies rely on. Their other cells stay without items and read as new-layer defaults.
// Shrinking drops rows from the end.
void SettingsDialog::setLayerRowCount(int count) {
    const int before = m_layerTable->rowCount();
    m_layerTable->setRowCount(count);
    for (int row = before; row < count; ++row) m_layerTable->setItem(row, Species, makeSpeciesItem(QString()));
}

// Makes one row's editors as the row comes into view, each starting from the value layerValue
// gives. Every value is set before putLayerEditor connects the editor, so setting up writes
// nothing back into the cell.
void SettingsDialog::makeLayerEditors(int row) {
    QTableWidget* table = m_layerTable;
    auto value = [table, row](LayerColumn column) { return layerValue(table, row, column); };
    putLayerEditor(table, row, Roughness, makeYesNoCheckBox(value(Roughness).toBool()), &QCheckBox::toggled);
    putLayerEditor(table, row, Porosity, makeYesNoCheckBox(value(Porosity).toBool()), &QCheckBox::toggled);
    putLayerEditor(table, row, Sublayers, makeIntBox(1, kMaxSublayers, value(Sublayers).toInt()),
                   qOverload<int>(&QSpinBox::valueChanged));
    QComboBox* scaling = makeChoiceBox(scalingChoices());
    // The choice is selected before putLayerEditor connects the box, so it is not written back as
    // a change.
    selectOrAddEntry(scaling, value(Discretization).toString());
    putLayerEditor(table, row, Discretization, scaling, &QComboBox::currentTextChanged);
    QComboBox* parameterization = makeChoiceBox(parameterizationChoices());
    selectOrAddEntry(parameterization, value(Parameterization).toString());
    putLayerEditor(table, row, Parameterization, parameterization, &QComboBox::currentTextChanged);
    putLayerEditor(table, row, Degree, makeIntBox(0, kMaxDegree, value(Degree).toInt()),
                   qOverload<int>(&QSpinBox::valueChanged));
    QDoubleSpinBox* thickness = makeThicknessBox(value(Thickness).toDouble());
    putLayerEditor(table, row, Thickness, thickness, qOverload<double>(&QDoubleSpinBox::valueChanged));
    // The layer the box stands in, wherever rows above it go.
    const QPersistentModelIndex layer(table->model()->index(row, Thickness));
    // Passing through the box changes nothing: only a thickness typed does.
    static const char* const kTypedProperty = "thicknessTyped";
    // Every change, stepped or typed, is passed on at once with false, and marks the box as typed
    // since its last editingFinished.
    connect(thickness, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this, layer, thickness](double value) {
        thickness->setProperty(kTypedProperty, true);
        if (layer.isValid()) startThicknessFrom(layer.row(), value, false);
    });
    connect(thickness, &QAbstractSpinBox::editingFinished, this, [this, layer, thickness] {
        // editingFinished also fires when focus leaves without a change; the mark lets only an
        // edit that changed the value send the closing call with true.
        if (!thickness->property(kTypedProperty).toBool()) return;
        thickness->setProperty(kTypedProperty, false);
        if (layer.isValid()) startThicknessFrom(layer.row(), thickness->value(), true);
    });
}

// Follows the count spin. Rows cut from the end are stashed from the bottom up, and added rows
// take back from the top of the stash, so each returns to its place. Going from 5 rows to 3
// stashes row 4, then row 3; going back to 4 restores row 3's values into row 3. Rows added beyond
// the stash start as new layers. All row changes run inside changeRows.
void SettingsDialog::onLayerCountChanged(int count) {
    if (m_layerTable == nullptr) return;
    const int before = m_layerTable->rowCount();
    const auto change = [this, count, before] {
        m_layerEditors->changeRows([this, count, before] {
            for (int row = before - 1; row >= count; --row) {
                m_layersLeftOut.push_back(layerRowValues(m_layerTable, row));
            }
            setLayerRowCount(count);
            for (int row = before; row < count && !m_layersLeftOut.empty(); ++row) {
                setLayerRowValues(m_layerTable, row, m_layersLeftOut.back());
                m_layersLeftOut.pop_back();
            }
        });
    };
    // The layers a lower count leaves out go as a deleted layer goes: what is
    // typed next lands where it did, never in a layer that stays.
    if (count < before) {
        EditorInputGuard::removeRows(m_layerTable, count, before - 1, change);
    } else {
        change();
    }
}

void SettingsDialog::loadLayerModel(const LayerModelConfig* section) {
    if (m_layerCountSpin == nullptr || m_densitySpin == nullptr || m_layerTable == nullptr) return;
    // Both the stored section and the stash of cut rows belong to the previous project, so both
    // are cleared.
    m_layersStored.clear();
    m_layersLeftOut.clear();
    if (section == nullptr) {
        m_densitySpin->setValue(-1.0);
        m_layerEditors->changeRows([this] {
            m_layerTable->setRowCount(0);
            // Blocking the spin's signals keeps onLayerCountChanged from stashing or restoring
            // rows while the table is rebuilt.
            const QSignalBlocker blocker(m_layerCountSpin);
            m_layerCountSpin->setValue(1);
            setLayerRowCount(1);
        });
        return;
    }
    m_layersStored = section->all();
    const SettingMap& values = m_layersStored;

    std::int64_t count = 1;
    if (const auto* stored = listOf<std::int64_t>(values, "NumberOfLayers")) count = *stored;
    double density = -1.0;
    bool haveDensity = false;
    // Density is read from Density first, then from MassDensity, as a double or an integer: a
    // stored integer 3 gives 3.0. With neither key, the spin shows -1.
    for (const char* key : {"Density", "MassDensity"}) {
        if (haveDensity) break;
        if (const auto* number = listOf<double>(values, key)) {
            density = *number;
            haveDensity = true;
        } else if (const auto* integer = listOf<std::int64_t>(values, key)) {
            density = static_cast<double>(*integer);
            haveDensity = true;
        }
    }
    m_densitySpin->setValue(density);

    const auto* roughness = listOf<std::vector<bool>>(values, "UseLayerRoughness");
    const auto* porosity = listOf<std::vector<bool>>(values, "UseLayerPorosity");
    const auto* sublayers = listOf<std::vector<std::int64_t>>(values, "N_sublayers");
    const auto* degrees = listOf<std::vector<std::int64_t>>(values, "Parameterization_Degree");
    const auto* thicknesses = listOf<std::vector<std::int64_t>>(values, "ThicknessPerLayer");
    const auto* scalings = listOf<std::vector<std::string>>(values, "Discretization_scaling");
    const auto* parameterizations = listOf<std::vector<std::string>>(values, "Parameterization");
    const auto* species = listOf<std::vector<std::string>>(values, "ElementsPerLayer");

    m_layerEditors->changeRows([&] {
        // Emptying the table first drops every old item and value, so the rows set next start
        // bare.
        m_layerTable->setRowCount(0);
        {
            const QSignalBlocker blocker(m_layerCountSpin);
            m_layerCountSpin->setValue(clampToInt(count, 1, kMaxLayers));
        }
        // Read back from the spin so the row count is the clamped one: a stored 0 gives 1 row and
        // 20000 gives 10000.
        const int rows = m_layerCountSpin->value();
        m_layerTable->setRowCount(rows);
        // Each value as its editor shows it: within the editor's range.
        for (int row = 0; row < rows; ++row) {
            setLayerValue(m_layerTable, row, Roughness, entryOr(roughness, row, false));
            setLayerValue(m_layerTable, row, Porosity, entryOr(porosity, row, false));
            setLayerValue(m_layerTable, row, Sublayers,
                          clampToInt(entryOr<std::int64_t>(sublayers, row, 1), 1, kMaxSublayers));
            setLayerValue(m_layerTable, row, Degree, clampToInt(entryOr<std::int64_t>(degrees, row, 0), 0, kMaxDegree));
            // Thicknesses are stored as integers and are clamped into the box's range.
            setLayerValue(m_layerTable, row, Thickness,
                          std::clamp(static_cast<double>(entryOr<std::int64_t>(thicknesses, row, 5000)), 0.0,
                                     kMaxThickness));
            setLayerValue(m_layerTable, row, Discretization,
                          shownChoice(scalingChoices(), fromUtf8(entryOr<std::string>(scalings, row, "Log"))));
            // A layer without a stored parameterisation gets the section's default.
            setLayerValue(m_layerTable, row, Parameterization,
                          shownChoice(parameterizationChoices(),
                                      fromUtf8(entryOr<std::string>(parameterizations, row, "Erf-polynomial"))));
            // setRowCount made no items, so each row gets its species item here.
            m_layerTable->setItem(row, Species,
                                  makeSpeciesItem(fromUtf8(entryOr<std::string>(species, row, std::string()))));
        }
    });
}

// Gives a column's section key, the same key readLayerTable writes that column's list under;
// anything past Species gives an empty key.
std::string SettingsDialog::layerTableKey(int column) {
    switch (column) {
        case Roughness: return "UseLayerRoughness";
        case Porosity: return "UseLayerPorosity";
        case Sublayers: return "N_sublayers";
        case Discretization: return "Discretization_scaling";
        case Parameterization: return "Parameterization";
        case Degree: return "Parameterization_Degree";
        case Thickness: return "ThicknessPerLayer";
        case Species: return "ElementsPerLayer";
        default: return std::string();
    }
}

// Writes one entry per layer for as many layers as the count spin shows; a row the table lacks
// reads as false, 0 or an empty text. Density is always written under Density, and thicknesses are
// rounded to whole numbers, so 5000.4 becomes 5000.
SettingMap SettingsDialog::readLayerTable() const {
    SettingMap values;
    const int count = m_layerCountSpin != nullptr ? m_layerCountSpin->value() : 0;
    values["NumberOfLayers"] = static_cast<std::int64_t>(count);
    values["Density"] = m_densitySpin != nullptr ? m_densitySpin->value() : -1.0;
    std::vector<bool> roughness, porosity;
    std::vector<std::int64_t> sublayers, degrees, thicknesses;
    std::vector<std::string> scalings, parameterizations, species;
    auto value = [this](int row, LayerColumn column) {
        return m_layerTable != nullptr ? layerValue(m_layerTable, row, column) : QVariant();
    };
    for (int row = 0; row < count; ++row) {
        roughness.push_back(value(row, Roughness).toBool());
        porosity.push_back(value(row, Porosity).toBool());
        sublayers.push_back(value(row, Sublayers).toInt());
        degrees.push_back(value(row, Degree).toInt());
        thicknesses.push_back(std::llround(value(row, Thickness).toDouble()));
        scalings.push_back(toUtf8(value(row, Discretization).toString()));
        parameterizations.push_back(toUtf8(value(row, Parameterization).toString()));
        const QTableWidgetItem* item =
            m_layerTable != nullptr && row < m_layerTable->rowCount() ? m_layerTable->item(row, Species) : nullptr;
        species.push_back(item != nullptr ? toUtf8(item->text()) : std::string());
    }
    values["UseLayerRoughness"] = roughness;
    values["UseLayerPorosity"] = porosity;
    values["N_sublayers"] = sublayers;
    values["Discretization_scaling"] = scalings;
    values["Parameterization"] = parameterizations;
    values["Parameterization_Degree"] = degrees;
    values["ThicknessPerLayer"] = thicknesses;
    values["ElementsPerLayer"] = species;
    return values;
}

void SettingsDialog::showLayerMenu(const QPoint& pos) {
    QTableWidgetItem* item = m_layerTable->itemAt(pos);
    QMenu menu(m_layerTable);
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    // Copy and Paste appear only over a Species cell, and Paste is enabled only while the
    // clipboard holds text.
    if (item != nullptr && item->column() == Species) {
        copy = menu.addAction(tr("Copy"));
        paste = menu.addAction(tr("Paste"));
        const QClipboard* clipboard = QApplication::clipboard();
        paste->setEnabled(clipboard != nullptr && !clipboard->text().isEmpty());
        menu.addSeparator();
    }
    QAction* remove = menu.addAction(tr("Delete layer"));
    // The last layer cannot be deleted. The row removed is the one under the pointer, or else the
    // current one.
    remove->setEnabled((item != nullptr || m_layerTable->currentRow() >= 0) && m_layerTable->rowCount() > 1);
    QAction* chosen = menu.exec(m_layerTable->viewport()->mapToGlobal(pos));
    if (chosen == nullptr) return;
    if (chosen == remove) {
        const int row = item != nullptr ? item->row() : m_layerTable->currentRow();
        if (row >= 0 && m_layerTable->rowCount() > 1) {
            EditorInputGuard::removeRows(m_layerTable, row, row, [this, row] {
                m_layerEditors->changeRows([this, row] { m_layerTable->removeRow(row); });
            });
            // Setting the spin to the new row count runs onLayerCountChanged with the count equal
            // to the row count, so it removes and restores nothing.
            m_layerCountSpin->setValue(m_layerTable->rowCount());
        }
    } else if (chosen == copy) {
        QApplication::clipboard()->setText(item->text());
    } else if (chosen == paste) {
        const QString text = QApplication::clipboard()->text().trimmed();
        // Pasted text is trimmed, and an empty paste leaves the cell as it was.
        if (!text.isEmpty()) item->setText(text);
    }
}

// Opens a modal table of the layer's species, one row per piece LayerComposition reads from the
// cell, or one blank Element row when there are none. On OK, each row with a symbol is checked
// with checkSpeciesSymbol, and the first problem shows a warning while the dialog stays open. Rows
// left as they opened keep their written text, changed or new rows are written as symbol:amount,
// and the cell is rewritten only when something changed.
void SettingsDialog::editSpecies(int row) {
    QTableWidgetItem* cell = m_layerTable->item(row, Species);
    if (cell == nullptr) return;

    struct SpeciesRow {
        QString kind;
        QString symbol;
        double amount = 0.0;
        QString written;  // the entry as the cell has it, which a row left untouched keeps
    };
    // The cell read as the layer model and the section read it; each piece
    // as the reading gives it back, a piece that is no entry kept as it is
    // for Save to refuse, naming its layer.
    std::vector<SpeciesRow> rows;
    const LayerComposition read(toUtf8(cell->text()));
    for (const LayerComposition::Piece& piece : read.pieces()) {
        SpeciesRow entry;
        entry.symbol = fromUtf8(piece.name);
        entry.written = fromUtf8(piece.text());
        // A piece without an amount opens as 0.
        entry.amount = piece.amount.value_or(0.0);
        entry.kind = namesCompound(entry.symbol) ? tr("Compound") : tr("Element");
        rows.push_back(entry);
    }
    if (rows.empty()) rows.push_back({tr("Element"), QString(), 0.0, QString()});

    QDialog editor(this);
    editor.setWindowTitle(tr("Edit Species"));
    editor.setObjectName("speciesEditor");
    EditorInputGuard::guardDialog(&editor);
    auto* layout = new QVBoxLayout(&editor);
    auto* table = new TabThroughTable(0, 3, &editor);
    table->setObjectName("speciesTable");
    table->setHorizontalHeaderLabels({tr("Kind"), tr("Symbol"), tr("Concentration")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    auto addRow = [table](const SpeciesRow& entry) {
        const int r = table->rowCount();
        table->insertRow(r);
        auto* kind = makeChoiceBox({tr("Element"), tr("Compound")});
        kind->setCurrentText(entry.kind);
        table->setCellWidget(r, 0, kind);
        auto* symbol = new QTableWidgetItem(entry.symbol);
        // The row remembers its entry as written and its symbol at open; OK compares against both
        // to tell an untouched row.
        symbol->setData(Qt::UserRole, entry.written);
        symbol->setData(Qt::UserRole + 1, entry.symbol);
        table->setItem(r, 1, symbol);
        auto* amount = new QDoubleSpinBox();
        amount->setRange(0.0, 1e9);
        amount->setDecimals(6);
        amount->setValue(entry.amount);
        // Recorded after setValue so it holds the value as the six-decimal box shows it.
        amount->setProperty("shownAtOpen", amount->value());
        EditorInputGuard::guardEditor(amount);
        table->setCellWidget(r, 2, amount);
    };
    for (const SpeciesRow& entry : rows) addRow(entry);
    layout->addWidget(table);

    auto* add = new QPushButton(tr("Add"), &editor);
    layout->addWidget(add);
    connect(add, &QPushButton::clicked, &editor, [addRow] { addRow({tr("Element"), QString(), 0.0, QString()}); });
    connect(table, &QTableWidget::customContextMenuRequested, &editor, [table](const QPoint& pos) {
        QMenu menu(table);
        QAction* remove = menu.addAction(QObject::tr("Delete"));
        if (menu.exec(table->viewport()->mapToGlobal(pos)) != remove) return;
        std::vector<int> doomed;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) doomed.push_back(index.row());
        if (doomed.empty()) {
            if (QTableWidgetItem* item = table->itemAt(pos)) doomed.push_back(item->row());
        }
        // Removing from the highest row down keeps lower indexes valid: with rows 1 and 3
        // selected, row 3 goes first, then row 1.
        std::sort(doomed.rbegin(), doomed.rend());
        for (int r : doomed) EditorInputGuard::removeRows(table, r, r, [table, r] { table->removeRow(r); });
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &editor);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    // Taken before the dialog runs, so OK can tell that rows were added or deleted.
    const int rowsAtOpen = table->rowCount();
    connect(buttons, &QDialogButtonBox::accepted, &editor, [&editor, table, cell, rowsAtOpen] {
        std::vector<std::string> entries;
        // Adding or deleting rows counts as a change even when every remaining row is untouched.
        bool touched = table->rowCount() != rowsAtOpen;
        for (int r = 0; r < table->rowCount(); ++r) {
            auto* kind = qobject_cast<QComboBox*>(table->cellWidget(r, 0));
            QTableWidgetItem* symbolItem = table->item(r, 1);
            auto* amount = qobject_cast<QDoubleSpinBox*>(table->cellWidget(r, 2));
            if (kind == nullptr || symbolItem == nullptr || amount == nullptr) continue;
            const QString symbol = symbolItem->text().trimmed();
            // Rows with a blank symbol are left out of the entries.
            if (symbol.isEmpty()) continue;
            const bool compound = kind->currentText() == tr("Compound");
            const std::string problem = checkSpeciesSymbol(toUtf8(symbol), compound);
            if (!problem.empty()) {
                QMessageBox::warning(&editor, tr("Invalid Symbol"), fromUtf8(problem), QMessageBox::Ok);
                return;
            }
            // A row the user left as it opened keeps its entry as written,
            // every digit of its amount and an amount no editor could show.
            const QString written = symbolItem->data(Qt::UserRole).toString();
            // A new row has no written text, so it always counts as changed.
            const bool untouched = !written.isEmpty() && symbol == symbolItem->data(Qt::UserRole + 1).toString() &&
                                   amount->value() == amount->property("shownAtOpen").toDouble();
            touched = touched || !untouched;
            entries.push_back(toUtf8(untouched ? written
                                               : QString("%1:%2").arg(symbol, QString::number(amount->value(), 'g', 8))));
        }
        // Nothing touched, the cell keeps its text as it was; else it holds
        // what the reading gives back, which reads as the rows shown.
        if (touched) cell->setText(fromUtf8(LayerComposition::joined(entries)));
        editor.accept();
    });
    editor.resize(480, 320);
    editor.exec();
}

}  // namespace dorvane
