// The LayerModel page: one table row per layer and the species editor.

#include "gui/settings/SettingsDialog.h"

#include "core/species/SpeciesFormula.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/settings/SpeciesSymbolCheck.h"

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

namespace dorvane {

namespace {

enum LayerColumn { Roughness, Porosity, Sublayers, Discretization, Parameterization, Degree, Thickness, Species };

// The ranges the Layers section's rules allow.
constexpr int kMaxLayers = 10000;
constexpr int kMaxSublayers = 10000;
constexpr int kMaxDegree = 1000000;
constexpr double kMaxThickness = 1e12;

QDoubleSpinBox* makeThicknessBox(double value) {
    auto* box = new QDoubleSpinBox();
    box->setDecimals(0);
    box->setRange(0.0, kMaxThickness);
    box->setValue(value);
    return box;
}

QSpinBox* makeIntBox(int low, int high, int value) {
    auto* box = new QSpinBox();
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

QComboBox* makeChoiceBox(const QStringList& choices) {
    auto* box = new QComboBox();
    box->addItems(choices);
    return box;
}

template <typename List>
const List* listOf(const SettingMap& values, const char* key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<List>(&it->second);
}

template <typename T>
T entryOr(const std::vector<T>* list, int index, T fallback) {
    if (list == nullptr || index >= static_cast<int>(list->size())) return fallback;
    return (*list)[index];
}

int clampToInt(std::int64_t value, int low, int high) {
    return static_cast<int>(std::max<std::int64_t>(low, std::min<std::int64_t>(high, value)));
}

}  // namespace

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
    m_densitySpin->setRange(-1.0, 100000.0);
    m_densitySpin->setDecimals(4);
    m_densitySpin->setSingleStep(0.1);
    firstLine->addWidget(m_densitySpin);
    firstLine->addStretch();
    layout->addLayout(firstLine);

    m_layerTable = new QTableWidget(0, 8, page);
    m_layerTable->setObjectName("layerTable");
    m_layerTable->setHorizontalHeaderLabels({tr("Roughness"), tr("Porosity"), tr("Sublayers"), tr("Discretization"),
                                             tr("Parameterization"), tr("Degree"), tr("Thickness"), tr("Species")});
    m_layerTable->horizontalHeader()->setStretchLastSection(true);
    // Titles longer than the default column width ("Parameterization") stay readable.
    for (int column = 0; column < Species; ++column) {
        QHeaderView* header = m_layerTable->horizontalHeader();
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
    m_layerTable->verticalHeader()->setVisible(true);
    m_layerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_layerTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_layerTable->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_layerTable);

    connect(m_layerCountSpin, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int count) { guarded(tr("Layers"), [this, count] { onLayerCountChanged(count); }); });
    connect(m_layerTable, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == Species) guarded(tr("Edit Species"), [this, row] { editSpecies(row); });
    });
    connect(m_layerTable, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { guarded(tr("Layers"), [this, pos] { showLayerMenu(pos); }); });
    m_layerCountSpin->setValue(1);
    return page;
}

void SettingsDialog::addLayerRow(int row) {
    m_layerTable->insertRow(row);
    m_layerTable->setCellWidget(row, Roughness, makeYesNoCheckBox(false));
    m_layerTable->setCellWidget(row, Porosity, makeYesNoCheckBox(false));
    m_layerTable->setCellWidget(row, Sublayers, makeIntBox(1, kMaxSublayers, 1));
    m_layerTable->setCellWidget(row, Discretization, makeChoiceBox({"Log", "Linear"}));
    m_layerTable->setCellWidget(row, Parameterization, makeChoiceBox({"Constant", "Polynomial", "Erf-polynomial"}));
    m_layerTable->setCellWidget(row, Degree, makeIntBox(0, kMaxDegree, 0));
    m_layerTable->setCellWidget(row, Thickness, makeThicknessBox(5000.0));
    auto* species = new QTableWidgetItem();
    species->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_layerTable->setItem(row, Species, species);
}

void SettingsDialog::onLayerCountChanged(int count) {
    if (m_layerTable == nullptr) return;
    while (m_layerTable->rowCount() < count) addLayerRow(m_layerTable->rowCount());
    while (m_layerTable->rowCount() > count) m_layerTable->removeRow(m_layerTable->rowCount() - 1);
}

void SettingsDialog::loadLayerModel(const LayerModelConfig* section) {
    if (m_layerCountSpin == nullptr || m_densitySpin == nullptr || m_layerTable == nullptr) return;
    m_layersStored.clear();
    if (section == nullptr) {
        m_densitySpin->setValue(-1.0);
        m_layerTable->setRowCount(0);
        const QSignalBlocker blocker(m_layerCountSpin);
        m_layerCountSpin->setValue(1);
        addLayerRow(0);
        return;
    }
    m_layersStored = section->all();
    const SettingMap& values = m_layersStored;

    std::int64_t count = 1;
    if (const auto* stored = listOf<std::int64_t>(values, "NumberOfLayers")) count = *stored;
    double density = -1.0;
    bool haveDensity = false;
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

    m_layerTable->setRowCount(0);
    {
        const QSignalBlocker blocker(m_layerCountSpin);
        m_layerCountSpin->setValue(clampToInt(count, 1, kMaxLayers));
    }
    for (int row = 0; row < m_layerCountSpin->value(); ++row) {
        addLayerRow(row);
        qobject_cast<QCheckBox*>(m_layerTable->cellWidget(row, Roughness))->setChecked(entryOr(roughness, row, false));
        qobject_cast<QCheckBox*>(m_layerTable->cellWidget(row, Porosity))->setChecked(entryOr(porosity, row, false));
        qobject_cast<QSpinBox*>(m_layerTable->cellWidget(row, Sublayers))
            ->setValue(clampToInt(entryOr<std::int64_t>(sublayers, row, 1), 1, kMaxSublayers));
        qobject_cast<QSpinBox*>(m_layerTable->cellWidget(row, Degree))
            ->setValue(clampToInt(entryOr<std::int64_t>(degrees, row, 0), 0, kMaxDegree));
        qobject_cast<QDoubleSpinBox*>(m_layerTable->cellWidget(row, Thickness))
            ->setValue(static_cast<double>(entryOr<std::int64_t>(thicknesses, row, 5000)));
        selectOrAddEntry(qobject_cast<QComboBox*>(m_layerTable->cellWidget(row, Discretization)),
                         fromUtf8(entryOr<std::string>(scalings, row, "Log")));
        // A layer without a stored parameterisation gets the section's default.
        selectOrAddEntry(qobject_cast<QComboBox*>(m_layerTable->cellWidget(row, Parameterization)),
                         fromUtf8(entryOr<std::string>(parameterizations, row, "Erf-polynomial")));
        m_layerTable->item(row, Species)->setText(fromUtf8(entryOr<std::string>(species, row, std::string())));
    }
}

SettingMap SettingsDialog::readLayerTable() const {
    SettingMap values;
    const int count = m_layerCountSpin != nullptr ? m_layerCountSpin->value() : 0;
    values["NumberOfLayers"] = static_cast<std::int64_t>(count);
    values["Density"] = m_densitySpin != nullptr ? m_densitySpin->value() : -1.0;
    std::vector<bool> roughness, porosity;
    std::vector<std::int64_t> sublayers, degrees, thicknesses;
    std::vector<std::string> scalings, parameterizations, species;
    auto text = [this](int row, int column) -> std::string {
        if (m_layerTable == nullptr || row >= m_layerTable->rowCount()) return {};
        if (auto* box = qobject_cast<QComboBox*>(m_layerTable->cellWidget(row, column))) {
            return toUtf8(box->currentText());
        }
        const QTableWidgetItem* item = m_layerTable->item(row, column);
        return item != nullptr ? toUtf8(item->text()) : std::string();
    };
    auto widget = [this](int row, int column) -> QWidget* {
        if (m_layerTable == nullptr || row >= m_layerTable->rowCount()) return nullptr;
        return m_layerTable->cellWidget(row, column);
    };
    for (int row = 0; row < count; ++row) {
        auto* rough = qobject_cast<QCheckBox*>(widget(row, Roughness));
        auto* porous = qobject_cast<QCheckBox*>(widget(row, Porosity));
        auto* sub = qobject_cast<QSpinBox*>(widget(row, Sublayers));
        auto* degree = qobject_cast<QSpinBox*>(widget(row, Degree));
        auto* thickness = qobject_cast<QDoubleSpinBox*>(widget(row, Thickness));
        roughness.push_back(rough != nullptr && rough->isChecked());
        porosity.push_back(porous != nullptr && porous->isChecked());
        sublayers.push_back(sub != nullptr ? sub->value() : 0);
        degrees.push_back(degree != nullptr ? degree->value() : 0);
        thicknesses.push_back(thickness != nullptr ? std::llround(thickness->value()) : 0);
        scalings.push_back(text(row, Discretization));
        parameterizations.push_back(text(row, Parameterization));
        species.push_back(text(row, Species));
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
    if (item != nullptr && item->column() == Species) {
        copy = menu.addAction(tr("Copy"));
        paste = menu.addAction(tr("Paste"));
        const QClipboard* clipboard = QApplication::clipboard();
        paste->setEnabled(clipboard != nullptr && !clipboard->text().isEmpty());
        menu.addSeparator();
    }
    QAction* remove = menu.addAction(tr("Delete layer"));
    remove->setEnabled((item != nullptr || m_layerTable->currentRow() >= 0) && m_layerTable->rowCount() > 1);
    QAction* chosen = menu.exec(m_layerTable->viewport()->mapToGlobal(pos));
    if (chosen == nullptr) return;
    if (chosen == remove) {
        const int row = item != nullptr ? item->row() : m_layerTable->currentRow();
        if (row >= 0 && m_layerTable->rowCount() > 1) {
            m_layerTable->removeRow(row);
            m_layerCountSpin->setValue(m_layerTable->rowCount());
        }
    } else if (chosen == copy) {
        QApplication::clipboard()->setText(item->text());
    } else if (chosen == paste) {
        const QString text = QApplication::clipboard()->text().trimmed();
        if (!text.isEmpty()) item->setText(text);
    }
}

void SettingsDialog::editSpecies(int row) {
    QTableWidgetItem* cell = m_layerTable->item(row, Species);
    if (cell == nullptr) return;

    struct SpeciesRow {
        QString kind;
        QString symbol;
        double amount = 0.0;
        QString amountText;  // as written, so that an untouched amount keeps every digit
    };
    std::vector<SpeciesRow> rows;
    for (const QString& rawPart : cell->text().trimmed().split(',', Qt::SkipEmptyParts)) {
        const QString part = rawPart.trimmed();
        SpeciesRow entry;
        const int colon = part.indexOf(':');
        entry.symbol = colon >= 0 ? part.left(colon).trimmed() : part;
        entry.amountText = colon >= 0 ? part.mid(colon + 1).trimmed() : QString();
        entry.amount = parseNumberText(toUtf8(entry.amountText)).value_or(0.0);
        entry.kind = SpeciesFormula::parse(toUtf8(entry.symbol)).size() < 2 ? tr("Element") : tr("Compound");
        rows.push_back(entry);
    }
    if (rows.empty()) rows.push_back({tr("Element"), QString(), 0.0, QString()});

    QDialog editor(this);
    editor.setWindowTitle(tr("Edit Species"));
    editor.setObjectName("speciesEditor");
    auto* layout = new QVBoxLayout(&editor);
    auto* table = new QTableWidget(0, 3, &editor);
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
        symbol->setData(Qt::UserRole, entry.amountText);
        table->setItem(r, 1, symbol);
        auto* amount = new QDoubleSpinBox();
        amount->setRange(0.0, 1e9);
        amount->setDecimals(6);
        amount->setValue(entry.amount);
        amount->setProperty("shownAtOpen", amount->value());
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
        std::sort(doomed.rbegin(), doomed.rend());
        for (int r : doomed) table->removeRow(r);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &editor);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &editor, [&editor, table, cell] {
        QStringList entries;
        for (int r = 0; r < table->rowCount(); ++r) {
            auto* kind = qobject_cast<QComboBox*>(table->cellWidget(r, 0));
            QTableWidgetItem* symbolItem = table->item(r, 1);
            auto* amount = qobject_cast<QDoubleSpinBox*>(table->cellWidget(r, 2));
            if (kind == nullptr || symbolItem == nullptr || amount == nullptr) continue;
            const QString symbol = symbolItem->text().trimmed();
            if (symbol.isEmpty()) continue;
            const bool compound = kind->currentText() == tr("Compound");
            const std::string problem = checkSpeciesSymbol(toUtf8(symbol), compound);
            if (!problem.empty()) {
                QMessageBox::warning(&editor, tr("Invalid Symbol"), fromUtf8(problem), QMessageBox::Ok);
                return;
            }
            const QString original = symbolItem->data(Qt::UserRole).toString();
            const bool untouched = amount->value() == amount->property("shownAtOpen").toDouble() &&
                                   parseNumberText(toUtf8(original)).has_value();
            entries << QString("%1:%2").arg(symbol, untouched ? original : QString::number(amount->value(), 'g', 8));
        }
        cell->setText(entries.join(", "));
        editor.accept();
    });
    editor.resize(480, 320);
    editor.exec();
}

}  // namespace dorvane
