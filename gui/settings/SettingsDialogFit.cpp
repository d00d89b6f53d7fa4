// The Fit page: the optimiser pipeline, the parallelisation settings, the
// fit parameters and the links between them.

#include "gui/settings/SettingsDialog.h"

#include "config/ParameterEntry.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/settings/TabThroughTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace dorvane {

namespace {

// The evaluation limits the Fit section's rules allow.
constexpr int kMaxEvaluations = 10000000;
// The Pipeline table always shows at least this many rows, so blank rows are there to fill in as
// new stages even when fewer stages are stored.
constexpr int kMinPipelineRows = 3;
// Marks the rows of the Parameters table that stand for a link.
constexpr int kLinkRowRole = Qt::UserRole + 1;

// Column indexes of the Parameters table. Value, Lower and Upper follow each other, so column -
// Value maps them to 0, 1 and 2 in the three-element arrays of numberTexts and setNumberTexts.
enum ParameterColumn { Name, Fit, Value, Lower, Upper };
// Column indexes of the Parameter Links table. LinkRatios holds a read-only QLineEdit set as a
// cell widget, not a QTableWidgetItem, so cellText returns nothing for it.
enum LinkColumn { LinkName, LinkFit, LinkRatios, LinkValue, LinkLower, LinkUpper };

// A check-box cell whose text reads Yes or No to match its check state. Without ItemIsEnabled the
// box is shown but cannot be toggled; link rows of the Parameters table use that. The item-changed
// handlers keep the text in step when the box is clicked.
QTableWidgetItem* makeFitItem(bool checked, bool enabled) {
    auto* item = new QTableWidgetItem(checked ? QObject::tr("Yes") : QObject::tr("No"));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (enabled) flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Set-up shared by the Links and Parameters tables. Single-row selection lets removeLink act on
// just the current row.
void setUpParameterTable(QTableWidget* table) {
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Splits the available width by weight, and columns past the end of the weights count as weight 1.
// Example: the link weights {1, 0.3, 2, 0.5, 0.5, 0.5} sum to 4.8, so at 960 pixels the columns
// get 200, 60, 400, 100, 100 and 100, unless a header hint or the floor of 40 is larger.
void spreadColumns(QTableWidget* table, const std::vector<double>& weights, int available) {
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    double sum = 0.0;
    for (int column = 0; column < table->columnCount(); ++column) {
        sum += column < static_cast<int>(weights.size()) ? weights[column] : 1.0;
    }
    // Keeps the division below finite when every weight is zero or the weights sum to a negative
    // number.
    if (sum <= 0.0) sum = 1.0;
    for (int column = 0; column < table->columnCount(); ++column) {
        const double weight = column < static_cast<int>(weights.size()) ? weights[column] : 1.0;
        // Rounded down, so that the columns never add up to more than the
        // width and call up a scroll bar; but never narrower than the column's
        // header text, which a narrow dialog would cut ("ower Boun").
        table->setColumnWidth(column, std::max({40, header->sectionSizeHint(column),
                                                static_cast<int>(weight / sum * available)}));
    }
}

// A cell with no item reads as an empty string, so rows that are still being built read as blank
// rather than failing.
std::string cellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? toUtf8(item->text()) : std::string();
}

// A missing item counts as unchecked, which readers turn into FIXED.
bool cellChecked(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr && item->checkState() == Qt::Checked;
}

// A number cell: text that is not a number is reported, not read as 0.
double cellNumber(const QTableWidget* table, int row, int column, const std::string& owner, const char* what,
                  const char* key, std::vector<Diagnostic>* problems) {
    // The message names the cell through owner and what, e.g. "Lower bound of Thickness_1". It
    // goes under the Analysis section with the caller's key, and 0.0 is returned so the whole
    // table can still be read and every fault collected in one pass.
    const std::string text = cellText(table, row, column);
    if (const auto number = parseNumberText(text)) return *number;
    // With problems null the fault is dropped silently; readParameters relies on this when it
    // reads the links only to learn their names and members.
    if (problems != nullptr) problems->push_back({1, "Analysis", key, numberTextFault(std::string(what) + " of " + owner, text)});
    return 0.0;
}

// What the number cells of a parameter row hold, as typed: value, lower and
// upper bound.
std::array<QString, 3> numberTexts(const QTableWidget* table, int row) {
    // Keeps the raw text, not parsed numbers, so a held row can be restored exactly as typed,
    // unparseable text included. A missing item yields an empty string.
    std::array<QString, 3> texts;
    for (int column : {Value, Lower, Upper}) {
        const QTableWidgetItem* item = table->item(row, column);
        texts[column - Value] = item != nullptr ? item->text() : QString();
    }
    return texts;
}

// Writes back only into cells that already have items. The row must have been built by
// appendParameterRow first.
void setNumberTexts(QTableWidget* table, int row, const std::array<QString, 3>& texts) {
    for (int column : {Value, Lower, Upper}) {
        if (QTableWidgetItem* item = table->item(row, column)) item->setText(texts[column - Value]);
    }
}

}  // namespace

// Builds the page top to bottom: Pipeline and Parallelization side by side, a hidden scrolling fit
// form, then the Links and Parameters groups. The stretch factors 2, 3 and 6 give the Parameters
// table the largest share of the height.
QWidget* SettingsDialog::createFitTab() {
    // The optimiser names offered by every pipeline combo box, in this order and after a blank
    // first entry that loadPipeline adds.
    m_algorithmNames = QStringList{"L-BFGS-B", "ARRDE", "LSHADE", "JADE", "DA", "L-BFGS", "Nelder-Mead", "CMAES",
                        "BIPOP_aCMAES", "SPSO2011", "DMSPSO", "LSHADE_cnEpSin"};
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* firstLine = new QHBoxLayout();
    firstLine->setContentsMargins(0, 0, 0, 0);
    firstLine->setSpacing(8);
    auto* pipelineGroup = new QGroupBox(tr("Pipeline"), page);
    auto* pipelineLayout = new QVBoxLayout(pipelineGroup);
    pipelineLayout->setContentsMargins(0, 0, 0, 0);
    pipelineLayout->setSpacing(4);
    // Created with the minimum row count; loadPipeline later resizes it and fills each cell with a
    // combo box and a spin box.
    m_pipelineTable = new TabThroughTable(kMinPipelineRows, 2, pipelineGroup);
    m_pipelineTable->setObjectName("pipelineTable");
    m_pipelineTable->setHorizontalHeaderLabels({tr("Optimizer"), tr("Maximum Evaluation")});
    m_pipelineTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pipelineTable->verticalHeader()->setVisible(false);
    m_pipelineTable->setSelectionMode(QAbstractItemView::NoSelection);
    // A click goes to the editor of a cell; Tab comes to the table, which
    // hands it on to its first cell.
    m_pipelineTable->setFocusPolicy(Qt::TabFocus);
    m_pipelineTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed vertical policy, because setPipelineRowCount sets an exact height that fits every row
    // without a vertical scroll bar.
    m_pipelineTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pipelineLayout->addWidget(m_pipelineTable);
    pipelineGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    firstLine->addWidget(pipelineGroup, 1);

    auto* parallelGroup = new QGroupBox(tr("Parallelization"), page);
    auto* parallelLayout = new QVBoxLayout(parallelGroup);
    parallelLayout->setContentsMargins(0, 0, 0, 0);
    parallelLayout->setSpacing(4);
    m_parallelForm = new QFormLayout();
    parallelLayout->addLayout(m_parallelForm);
    parallelLayout->addStretch();
    firstLine->addWidget(parallelGroup, 1);
    layout->addLayout(firstLine, 2);

    m_fitFormArea = new QScrollArea(page);
    m_fitFormArea->setWidgetResizable(true);
    m_fitFormArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* fitFormWidget = new QWidget(m_fitFormArea);
    m_fitForm = new QFormLayout(fitFormWidget);
    m_fitFormArea->setWidget(fitFormWidget);
    // The fit form starts hidden and has stretch 0, so the groups below take the height unless it
    // is shown.
    m_fitFormArea->hide();
    layout->addWidget(m_fitFormArea, 0);

    // Both forms use the same label alignment and spacing, so the fit form and the Parallelization
    // form line up alike.
    for (QFormLayout* form : {m_fitForm, m_parallelForm}) {
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        form->setHorizontalSpacing(8);
    }

    auto* linkGroup = new QGroupBox(tr("Parameter Links"), page);
    auto* linkLayout = new QVBoxLayout(linkGroup);
    // No rows until loadParameterLinks or addLink. The six columns follow LinkColumn.
    m_linkTable = new TabThroughTable(0, 6, linkGroup);
    m_linkTable->setObjectName("linkTable");
    m_linkTable->setHorizontalHeaderLabels({tr("Link Name"), tr("Fit?"), tr("Parameters and Ratio"), tr("Value"),
                                            tr("Lower Bound"), tr("Upper Bound")});
    setUpParameterTable(m_linkTable);
    linkLayout->addWidget(m_linkTable);
    auto* linkButtons = new QHBoxLayout();
    linkButtons->addStretch();
    auto* addLinkButton = new QPushButton(tr("Add Link"), linkGroup);
    addLinkButton->setObjectName("addLinkButton");
    auto* removeLinkButton = new QPushButton(tr("Remove Link"), linkGroup);
    removeLinkButton->setObjectName("removeLinkButton");
    linkButtons->addWidget(addLinkButton);
    linkButtons->addWidget(removeLinkButton);
    linkLayout->addLayout(linkButtons);
    layout->addWidget(linkGroup, 3);

    auto* parameterGroup = new QGroupBox(tr("Parameters"), page);
    auto* parameterLayout = new QVBoxLayout(parameterGroup);
    // The five columns follow ParameterColumn; rows come from loadParameters and syncLinkRows.
    m_paramTable = new TabThroughTable(0, 5, parameterGroup);
    m_paramTable->setObjectName("parameterTable");
    m_paramTable->setHorizontalHeaderLabels(
        {tr("Name"), tr("Fit?"), tr("Value"), tr("Lower Bound"), tr("Upper Bound")});
    setUpParameterTable(m_paramTable);
    parameterLayout->addWidget(m_paramTable);
    auto* parameterButtons = new QHBoxLayout();
    m_fittableLabel = new QLabel(tr("Number of fittable parameters: 0"), parameterGroup);
    m_fittableLabel->setObjectName("fittableLabel");
    parameterButtons->addWidget(m_fittableLabel);
    parameterButtons->addStretch();
    auto* refreshConfig = new QPushButton(tr("Refresh from Config"), parameterGroup);
    refreshConfig->setObjectName("refreshFromConfigButton");
    auto* refreshRefs = new QPushButton(tr("Refresh from Refs"), parameterGroup);
    refreshRefs->setObjectName("refreshFromRefsButton");
    parameterButtons->addWidget(refreshConfig);
    parameterButtons->addWidget(refreshRefs);
    parameterLayout->addLayout(parameterButtons);
    layout->addWidget(parameterGroup, 6);

    // The viewports' mouse events now reach this dialog's eventFilter.
    m_paramTable->viewport()->installEventFilter(this);
    m_linkTable->viewport()->installEventFilter(this);
    // Each handler runs inside guarded with the name of the section it belongs to.
    connect(m_paramTable, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { guarded(tr("Parameters"), [this, item] { onParameterItemChanged(item); }); });
    connect(m_linkTable, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { guarded(tr("Parameter Links"), [this, item] { onLinkItemChanged(item); }); });
    // The two refresh buttons differ only in the flag: false for the Config button, true for the
    // Refs button.
    connect(refreshConfig, &QPushButton::clicked, this,
            [this] { guarded(tr("Refresh Parameters"), [this] { refreshParameters(false); }); });
    connect(refreshRefs, &QPushButton::clicked, this,
            [this] { guarded(tr("Refresh Parameters"), [this] { refreshParameters(true); }); });
    connect(addLinkButton, &QPushButton::clicked, this, [this] { guarded(tr("Parameter Links"), [this] { addLink(); }); });
    connect(removeLinkButton, &QPushButton::clicked, this,
            [this] { guarded(tr("Parameter Links"), [this] { removeLink(); }); });
    return page;
}

// Fixes the table's height to frame + rows + header. Example: frame width 1, row height 30, three
// rows and a 25-pixel header give 2 + 90 + 25 = 117. A table with no rows keeps one row's height.
void SettingsDialog::setPipelineRowCount(int rows) {
    m_pipelineTable->clearContents();
    m_pipelineTable->setRowCount(rows);
    const int rowHeight = m_pipelineTable->verticalHeader()->defaultSectionSize();
    m_pipelineTable->setFixedHeight(2 * m_pipelineTable->frameWidth() + std::max(1, rows) * rowHeight +
                                    m_pipelineTable->horizontalHeader()->sizeHint().height());
}

// A null config falls back to m_config. If that is null too, the lists stay empty and the table
// shows three blank stages. The default pipeline is used whenever Pipeline or MaxEvals is missing
// or not a list of the expected type; one valid list is not paired with a default for the other.
void SettingsDialog::loadPipeline(const InputConfig* config) {
    if (m_pipelineTable == nullptr) return;
    if (config == nullptr) config = m_config;
    std::vector<std::string> names;
    std::vector<std::int64_t> limits;
    std::optional<SettingValue> storedNames;
    std::optional<SettingValue> storedLimits;
    if (config != nullptr) {
        const SettingValue* pipeline = config->fit.getPtr("Pipeline");
        const SettingValue* maxEvals = config->fit.getPtr("MaxEvals");
        // The stored values are copied as found and handed to registerGetter with the getters,
        // while the getters read the table when called.
        if (pipeline != nullptr) storedNames = *pipeline;
        if (maxEvals != nullptr) storedLimits = *maxEvals;
        const auto* nameList = pipeline ? std::get_if<std::vector<std::string>>(pipeline) : nullptr;
        const auto* limitList = maxEvals ? std::get_if<std::vector<std::int64_t>>(maxEvals) : nullptr;
        if (nameList != nullptr && limitList != nullptr) {
            names = *nameList;
            limits = *limitList;
        } else {
            // The Fit section's own default pipeline.
            names = {"ARRDE", "L-BFGS-B"};
            limits = {4000, 2000};
        }
    }

    // Every stored stage is shown, however many there are.
    const int rows = std::max<int>(kMinPipelineRows, static_cast<int>(std::max(names.size(), limits.size())));
    setPipelineRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        auto* box = new QComboBox();
        box->addItem(QString());
        box->addItems(m_algorithmNames);
        selectOrAddEntry(box, row < static_cast<int>(names.size()) ? fromUtf8(names[row]) : QString());
        auto* spin = new QSpinBox();
        spin->setRange(0, kMaxEvaluations);
        if (row < static_cast<int>(limits.size())) {
            // Clamped into the spin box's range before the narrowing cast: 20,000,000 shows as
            // 10,000,000, and -5 shows as 0.
            spin->setValue(static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(kMaxEvaluations, limits[row]))));
        }
        EditorInputGuard::guardEditor(box);
        EditorInputGuard::guardEditor(spin);
        m_pipelineTable->setCellWidget(row, 0, box);
        m_pipelineTable->setCellWidget(row, 1, spin);
    }
    // Each getter calls readPipeline afresh, so it reflects the table at the moment it is asked,
    // not at load time.
    registerGetter("Fit.Pipeline", [this] { return SettingValue(readPipeline().first); }, storedNames);
    registerGetter("Fit.MaxEvals", [this] { return SettingValue(readPipeline().second); }, storedLimits);
}

// A row with a blank optimiser is dropped together with its limit, so both lists keep the same
// length and order. Example: ARRDE/4000, blank/500, L-BFGS-B/2000 give {ARRDE, L-BFGS-B} and
// {4000, 2000}.
std::pair<std::vector<std::string>, std::vector<std::int64_t>> SettingsDialog::readPipeline() const {
    std::pair<std::vector<std::string>, std::vector<std::int64_t>> pipeline;
    if (m_pipelineTable == nullptr) return pipeline;
    for (int row = 0; row < m_pipelineTable->rowCount(); ++row) {
        auto* box = qobject_cast<QComboBox*>(m_pipelineTable->cellWidget(row, 0));
        auto* spin = qobject_cast<QSpinBox*>(m_pipelineTable->cellWidget(row, 1));
        // Rows without both editor widgets are skipped, so a table not yet filled reads as empty.
        if (box == nullptr || spin == nullptr) continue;
        const QString name = box->currentText().trimmed();
        if (name.isEmpty()) continue;
        pipeline.first.push_back(toUtf8(name));
        pipeline.second.push_back(spin->value());
    }
    return pipeline;
}

// Returns the index where the row went in. Link rows go at the very end, their name cannot be
// edited, and their other cells are disabled. The name item carries kLinkRowRole, which every
// reader checks to tell link rows apart.
int SettingsDialog::appendParameterRow(const ParameterEntry& entry, bool isLinkRow) {
    int row = m_paramTable->rowCount();
    if (!isLinkRow) {
        // Parameter rows stay above the link rows, which end the table: the
        // search starts from its end, so that opening a project of many rows
        // is not a search through all of them for every row.
        while (row > 0) {
            const QTableWidgetItem* name = m_paramTable->item(row - 1, Name);
            if (name == nullptr || !name->data(kLinkRowRole).toBool()) break;
            --row;
        }
    }
    m_paramTable->insertRow(row);
    auto* name = new QTableWidgetItem(fromUtf8(entry.name));
    name->setFlags(isLinkRow ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled)
                             : (Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable));
    name->setData(kLinkRowRole, isLinkRow);
    m_paramTable->setItem(row, Name, name);
    m_paramTable->setItem(row, Fit, makeFitItem(isFreeStatus(entry.status), !isLinkRow));
    m_paramTable->setItem(row, Value, makeNumberItem(entry.value, !isLinkRow));
    m_paramTable->setItem(row, Lower, makeNumberItem(entry.lower, !isLinkRow));
    m_paramTable->setItem(row, Upper, makeNumberItem(entry.upper, !isLinkRow));
    return row;
}

// The row is zero-based, so layer row 0 drives Thickness_1. Only the first non-link row of that
// name is changed. With typed set, bounds that are missing, unreadable or exclude the thickness
// are replaced: thickness 120 against bounds 0..100 takes new bounds from
// thicknessParameterBounds.
void SettingsDialog::startThicknessFrom(int row, double thickness, bool typed) {
    if (m_paramTable == nullptr || row < 0) return;
    const QString name = QStringLiteral("Thickness_%1").arg(row + 1);
    for (int line = 0; line < m_paramTable->rowCount(); ++line) {
        const QTableWidgetItem* item = m_paramTable->item(line, Name);
        // A link's value sets a thickness it holds: that row starts nothing.
        if (item == nullptr || item->text() != name || item->data(kLinkRowRole).toBool()) continue;
        const auto bound = [this, line](int column) {
            const QTableWidgetItem* cell = m_paramTable->item(line, column);
            return cell == nullptr ? std::nullopt : parseNumberText(toUtf8(cell->text()));
        };
        const std::optional<double> lower = bound(Lower);
        const std::optional<double> upper = bound(Upper);
        // The Value item is dereferenced without a check, so matching rows are expected to be
        // built by appendParameterRow.
        m_paramTable->item(line, Value)->setText(numberText(thickness));
        // Bounds that leave the thickness out become those the model gives
        // a layer of that thickness; not on every key, which would narrow
        // them to the first digit typed.
        if (typed && (!lower || !upper || thickness < *lower || thickness > *upper)) {
            const auto [lowest, highest] = thicknessParameterBounds(thickness);
            m_paramTable->item(line, Lower)->setText(numberText(lowest));
            m_paramTable->item(line, Upper)->setText(numberText(highest));
        }
        return;
    }
}

// Rebuilds the Parameters table from the config's Parameters and Parameter_constraints. Signals
// are blocked so no itemChanged handler runs once per cell. The links are read from the config,
// not from the Links table, so this does not depend on loadParameterLinks running first.
void SettingsDialog::loadParameters(const InputConfig* config) {
    if (m_paramTable == nullptr || config == nullptr) return;
    const QSignalBlocker blocker(m_paramTable);
    m_paramTable->setRowCount(0);
    // The held rows and the stored value belong to the previous config and must not survive a
    // reload.
    m_parametersStored.reset();
    m_parametersHeldByLinks.clear();

    std::vector<ParameterEntry> parameters;
    std::vector<ParameterConstraint> links;
    if (const SettingValue* stored = config->analysis.getPtr("Parameters")) {
        m_parametersStored = *stored;
        if (const auto* list = std::get_if<std::vector<ParameterEntry>>(stored)) parameters = *list;
    }
    if (const SettingValue* stored = config->analysis.getPtr("Parameter_constraints")) {
        if (const auto* list = std::get_if<std::vector<ParameterConstraint>>(stored)) links = *list;
    }
    std::set<std::string> linked;
    // Any member of any link counts, so a parameter two links name is held once.
    for (const auto& link : links) linked.insert(link.parameters.begin(), link.parameters.end());
    for (const ParameterEntry& parameter : parameters) {
        if (linked.count(parameter.name) != 0) {
            // Kept aside: should the link let go of it, the row comes back as stored.
            m_parametersHeldByLinks.emplace(parameter.name, HeldRow{parameter, std::nullopt});
            continue;
        }
        appendParameterRow(parameter, false);
    }
    for (const auto& link : links) {
        // Each link shows as one locked row, built from the link's own name, value, bounds and
        // status.
        appendParameterRow({link.name, link.value, link.lower, link.upper, link.status}, true);
    }
    updateFittableParameterCount();
    resizeParameterTableColumns();
    refreshSelectionKeys();
    // A second resize is queued for after control returns to the event loop, when a newly shown
    // table can have its laid-out width.
    if (m_paramTable->rowCount() > 0) QTimer::singleShot(0, this, [this] { resizeParameterTableColumns(); });
}

// The ratio cell keeps two forms: the property paramLinkData holds formatRatioList's text, which
// readParameterLinks parses, and the shown text comes from formatRatioDisplay. Members and ratios
// pair only up to the shorter list.
void SettingsDialog::appendLinkRow(const ParameterConstraint& link) {
    const QSignalBlocker blocker(m_linkTable);
    const int row = m_linkTable->rowCount();
    m_linkTable->insertRow(row);
    m_linkTable->setItem(row, LinkName, new QTableWidgetItem(fromUtf8(link.name)));
    m_linkTable->setItem(row, LinkFit, makeFitItem(isFreeStatus(link.status), true));
    RatioList ratios;
    for (std::size_t i = 0; i < std::min(link.parameters.size(), link.ratios.size()); ++i) {
        ratios.emplace_back(link.parameters[i], link.ratios[i]);
    }
    auto* field = new QLineEdit();
    field->setReadOnly(true);
    field->setCursor(Qt::PointingHandCursor);
    // The field's events go to this dialog's eventFilter; the tooltip offers a click to edit the
    // ratios.
    field->installEventFilter(this);
    field->setProperty("paramLinkData", fromUtf8(formatRatioList(ratios)));
    // A fresh link with no name and no members shows an empty field.
    field->setText(link.name.empty() && ratios.empty() ? QString() : fromUtf8(formatRatioDisplay(ratios)));
    field->setToolTip(tr("Click to edit the linked parameters and their ratios"));
    m_ratioFields.append(field);
    m_linkTable->setCellWidget(row, LinkRatios, field);
    m_linkTable->setItem(row, LinkValue, makeNumberItem(link.value, true));
    m_linkTable->setItem(row, LinkLower, makeNumberItem(link.lower, true));
    m_linkTable->setItem(row, LinkUpper, makeNumberItem(link.upper, true));
}

// Rows are rebuilt from the config's Parameter_constraints; a missing key or another type leaves
// the table empty. The resize runs now and again after the event loop turns.
void SettingsDialog::loadParameterLinks(const InputConfig* config) {
    if (m_linkTable == nullptr || config == nullptr) return;
    m_linkTable->setRowCount(0);
    m_constraintsStored.reset();
    if (const SettingValue* stored = config->analysis.getPtr("Parameter_constraints")) {
        m_constraintsStored = *stored;
        if (const auto* links = std::get_if<std::vector<ParameterConstraint>>(stored)) {
            for (const auto& link : *links) appendLinkRow(link);
        }
    }
    resizeLinkTableColumns();
    QTimer::singleShot(0, this, [this] { resizeLinkTableColumns(); });
}

// Reads every link row back into constraints. A checked Fit box gives FREE, otherwise FIXED.
// Members and ratios come from the field's property, not its shown text.
std::vector<ParameterConstraint> SettingsDialog::readParameterLinks(std::vector<Diagnostic>* problems) const {
    std::vector<ParameterConstraint> links;
    if (m_linkTable == nullptr) return links;
    for (int row = 0; row < m_linkTable->rowCount(); ++row) {
        ParameterConstraint link;
        link.name = cellText(m_linkTable, row, LinkName);
        link.status = cellChecked(m_linkTable, row, LinkFit) ? "FREE" : "FIXED";
        if (auto* field = qobject_cast<QLineEdit*>(m_linkTable->cellWidget(row, LinkRatios))) {
            for (const auto& [parameter, ratio] : parseRatioList(toUtf8(field->property("paramLinkData").toString()))) {
                link.parameters.push_back(parameter);
                link.ratios.push_back(ratio);
            }
        }
        const char* key = "Parameter_constraints";
        // A row with a blank name is left out of the result entirely. Its numbers are never read,
        // so they raise no faults.
        if (QString::fromStdString(link.name).trimmed().isEmpty()) {
            // A new row not yet filled in holds nothing to lose; a link
            // whose name was blanked holds its members.
            if (problems != nullptr && !link.parameters.empty()) {
                problems->push_back({1, "Analysis", key,
                                     "The link in row " + std::to_string(row + 1) +
                                         " of the Parameter Links table has no name; give it one or remove the link."});
            }
            continue;
        }
        link.value = cellNumber(m_linkTable, row, LinkValue, link.name, "Value", key, problems);
        link.lower = cellNumber(m_linkTable, row, LinkLower, link.name, "Lower bound", key, problems);
        link.upper = cellNumber(m_linkTable, row, LinkUpper, link.name, "Upper bound", key, problems);
        links.push_back(link);
    }
    return links;
}

// Link faults are not reported here, because the links are read with no problem list; only their
// names and members are needed.
std::vector<ParameterEntry> SettingsDialog::readParameters(std::vector<Diagnostic>* problems) const {
    std::vector<ParameterEntry> parameters;
    const auto links = readParameterLinks(nullptr);
    std::set<std::string> linkNames;
    // emplace keeps the first holder when two links name the same member.
    std::map<std::string, std::string> holders;  // each linked parameter with the first link that holds it
    for (const auto& link : links) {
        linkNames.insert(link.name);
        for (const std::string& member : link.parameters) holders.emplace(member, link.name);
    }
    if (m_paramTable != nullptr) {
        for (int row = 0; row < m_paramTable->rowCount(); ++row) {
            const QTableWidgetItem* nameItem = m_paramTable->item(row, Name);
            // Link rows are skipped here; their numbers come from the link table itself.
            if (nameItem == nullptr || nameItem->data(kLinkRowRole).toBool()) continue;
            ParameterEntry entry;
            entry.name = toUtf8(nameItem->text());
            // A blank row is reported and left out rather than written with an empty name.
            if (nameItem->text().trimmed().isEmpty()) {
                if (problems != nullptr) {
                    problems->push_back({1, "Analysis", "Parameters",
                                         "The parameter in row " + std::to_string(row + 1) +
                                             " of the Parameters table has no name; give it its name back."});
                }
                continue;
            }
            // A link's members have no rows of their own in view: this one was
            // renamed to a member's name, and would be lost beside it.
            if (const auto holder = holders.find(entry.name); holder != holders.end()) {
                if (problems != nullptr) {
                    problems->push_back({1, "Analysis", "Parameters",
                                         "Parameter '" + entry.name + "' is listed more than once: the link " +
                                             holder->second + " holds it; each parameter needs one entry."});
                }
                continue;
            }
            // A parameter row named like a link would make that name stand for two things, so it
            // is refused.
            if (linkNames.count(entry.name) != 0) {
                if (problems != nullptr) {
                    problems->push_back({1, "Analysis", "Parameters",
                                         "Parameter " + entry.name + " has the name of a parameter link."});
                }
                continue;
            }
            entry.status = cellChecked(m_paramTable, row, Fit) ? "FREE" : "FIXED";
            entry.value = cellNumber(m_paramTable, row, Value, entry.name, "Value", "Parameters", problems);
            entry.lower = cellNumber(m_paramTable, row, Lower, entry.name, "Lower bound", "Parameters", problems);
            entry.upper = cellNumber(m_paramTable, row, Upper, entry.name, "Upper bound", "Parameters", problems);
            parameters.push_back(entry);
        }
    }
    // While linked, a member's own row only waits for the link to let go (a
    // fit takes the member from the link): it is written as it is held, so
    // that it comes back as it was. A member without a row of its own
    // follows its link: the link's value and bounds times the ratio (a
    // negative ratio turns the bounds round). A link a link holds is no
    // parameter: the check of the names refuses it by the links' names.
    for (const auto& link : links) {
        for (std::size_t i = 0; i < std::min(link.parameters.size(), link.ratios.size()); ++i) {
            if (linkNames.count(link.parameters[i]) != 0) continue;
            const auto held = m_parametersHeldByLinks.find(link.parameters[i]);
            if (held != m_parametersHeldByLinks.end()) {
                // A held row's typed text is reported, but its stored entry is what gets written.
                // For rows held since load, typed is empty and nothing is checked.
                if (held->second.typed && problems != nullptr) {
                    const std::array<const char*, 3> what{"Value", "Lower bound", "Upper bound"};
                    for (std::size_t k = 0; k < what.size(); ++k) {
                        const std::string text = toUtf8((*held->second.typed)[k]);
                        if (parseNumberText(text)) continue;
                        problems->push_back({1, "Analysis", "Parameters",
                                             numberTextFault(std::string(what[k]) + " of " + link.parameters[i] +
                                                                 ", which the link " + link.name + " holds,",
                                                             text)});
                    }
                }
                parameters.push_back(held->second.entry);
                continue;
            }
            const double ratio = link.ratios[i];
            const auto [lower, upper] = std::minmax({ratio * link.lower, ratio * link.upper});
            parameters.push_back({link.parameters[i], ratio * link.value, lower, upper, link.status});
        }
    }
    return parameters;
}

// Brings the Parameters table in line with the Links table. Old link rows are dropped. Rows a link
// now names are taken into m_parametersHeldByLinks together with their typed text. Held rows no
// link names any more return, and fresh link rows go at the end.
void SettingsDialog::syncLinkRows() {
    if (m_paramTable == nullptr || m_linkTable == nullptr) return;
    const QSignalBlocker blocker(m_paramTable);
    const auto links = readParameterLinks(nullptr);
    std::set<std::string> linked;
    for (const auto& link : links) linked.insert(link.parameters.begin(), link.parameters.end());

    // Walking from the bottom means removeRow never shifts a row that is still to be visited.
    for (int row = m_paramTable->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* nameItem = m_paramTable->item(row, Name);
        if (nameItem == nullptr) continue;
        if (nameItem->data(kLinkRowRole).toBool()) {
            m_paramTable->removeRow(row);
            continue;
        }
        const std::string name = toUtf8(nameItem->text());
        // A second row of a name a link already holds (one renamed to it)
        // stays in view, for Save to refuse, rather than replace the first.
        if (linked.count(name) == 0 || m_parametersHeldByLinks.count(name) != 0) continue;
        // Text that does not parse is stored as 0.0 in the entry, but the raw text is kept beside
        // it and is what comes back on release.
        ParameterEntry held{name, parseNumberText(cellText(m_paramTable, row, Value)).value_or(0.0),
                            parseNumberText(cellText(m_paramTable, row, Lower)).value_or(0.0),
                            parseNumberText(cellText(m_paramTable, row, Upper)).value_or(0.0),
                            cellChecked(m_paramTable, row, Fit) ? "FREE" : "FIXED"};
        m_parametersHeldByLinks[name] = HeldRow{held, numberTexts(m_paramTable, row)};
        m_paramTable->removeRow(row);
    }
    // erase returns the next iterator, so the loop can remove entries while it walks.
    for (auto it = m_parametersHeldByLinks.begin(); it != m_parametersHeldByLinks.end();) {
        if (linked.count(it->first) != 0) {
            ++it;
            continue;
        }
        const int row = appendParameterRow(it->second.entry, false);
        // Only rows taken from the table have typed text; rows held since load come back with
        // their stored numbers.
        if (it->second.typed) setNumberTexts(m_paramTable, row, *it->second.typed);
        it = m_parametersHeldByLinks.erase(it);
    }
    // Link rows are appended last, after the released rows, keeping link rows at the end of the
    // table.
    for (const auto& link : links) appendParameterRow({link.name, link.value, link.lower, link.upper, link.status}, true);
    updateFittableParameterCount();
    refreshSelectionKeys();
}

// The new link is FREE, with no name and no members. readParameterLinks skips it until it is
// named, so the Parameters table needs no sync yet.
void SettingsDialog::addLink() {
    if (m_linkTable == nullptr) return;
    ParameterConstraint link;
    link.status = "FREE";
    appendLinkRow(link);
    resizeLinkTableColumns();
}

void SettingsDialog::removeLink() {
    if (m_linkTable == nullptr) return;
    const int row = m_linkTable->currentRow();
    if (row < 0) return;
    // The ratio field is deleted later rather than at once.
    if (QWidget* field = m_linkTable->cellWidget(row, LinkRatios)) field->deleteLater();
    // The row is removed through EditorInputGuard::removeRows, which takes the removal as a
    // callback. The sync that follows releases members that no other link still holds.
    EditorInputGuard::removeRows(m_linkTable, row, row, [this, row] { m_linkTable->removeRow(row); });
    syncLinkRows();
    resizeLinkTableColumns();
}

// Only named, non-link rows are offered, plus the held members, so a member can move from one link
// to another.
QStringList SettingsDialog::parameterNameChoices() const {
    QStringList names;
    if (m_paramTable == nullptr) return names;
    for (int row = 0; row < m_paramTable->rowCount(); ++row) {
        const QTableWidgetItem* item = m_paramTable->item(row, Name);
        if (item == nullptr || item->data(kLinkRowRole).toBool()) continue;
        const QString name = item->text().trimmed();
        if (!name.isEmpty()) names << name;
    }
    // Parameters a link holds are choices too: they may move between links.
    for (const auto& entry : m_parametersHeldByLinks) names << fromUtf8(entry.first);
    return names;
}

// Opens a modal editor of member/ratio pairs. Cancel leaves the field unchanged; OK rewrites both
// of its forms and re-syncs the Parameters table. An empty list starts with one blank row at ratio
// 1.0.
void SettingsDialog::editParameterRatios(QLineEdit* field) {
    if (field == nullptr) return;
    RatioList pairs = parseRatioList(toUtf8(field->property("paramLinkData").toString()));
    const QStringList choices = parameterNameChoices();
    if (pairs.empty()) pairs.emplace_back(std::string(), 1.0);

    QDialog editor(this);
    editor.setWindowTitle(tr("Edit Parameter Ratios"));
    editor.setObjectName("ratioEditor");
    EditorInputGuard::guardDialog(&editor);
    auto* layout = new QVBoxLayout(&editor);
    QTableWidget* table = makeRowEditorTable(&editor, QStringLiteral("ratioTable"), {tr("Parameters"), tr("Ratio")});
    auto offerDelete = [table](QWidget* source, const QPoint& pos) {
        offerRowDelete(table, source, pos, QObject::tr("Delete parameter ratio"));
    };
    auto addRow = [table, choices, offerDelete](const std::string& name, double ratio) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto* box = new QComboBox();
        box->addItems(choices);
        selectOrAddEntry(box, fromUtf8(name));
        auto* spin = new QDoubleSpinBox();
        spin->setRange(-1e12, 1e12);
        spin->setDecimals(6);
        spin->setValue(ratio);
        // The spin box rounds to six decimals, so the exact value is kept aside. shownAtOpen is
        // read after setValue, so it holds the rounded value that is on screen.
        spin->setProperty("exactRatio", ratio);
        spin->setProperty("shownAtOpen", spin->value());
        // Each editor cell and the table's viewport offer a delete entry on right click, through
        // offerRowDelete.
        for (QWidget* cell : {static_cast<QWidget*>(box), static_cast<QWidget*>(spin)}) {
            EditorInputGuard::guardEditor(cell);
            cell->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(cell, &QWidget::customContextMenuRequested, table,
                             [cell, offerDelete](const QPoint& pos) { offerDelete(cell, pos); });
        }
        table->setCellWidget(row, 0, box);
        table->setCellWidget(row, 1, spin);
    };
    connect(table, &QTableWidget::customContextMenuRequested, &editor,
            [table, offerDelete](const QPoint& pos) { offerDelete(table->viewport(), pos); });
    for (const auto& [name, ratio] : pairs) addRow(name, ratio);
    layout->addWidget(table);

    auto* add = new QPushButton(tr("Add Parameter"), &editor);
    layout->addWidget(add);
    connect(add, &QPushButton::clicked, &editor, [addRow] { addRow(std::string(), 1.0); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &editor);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    if (editor.exec() != QDialog::Accepted) return;

    RatioList chosen;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, 0));
        auto* spin = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 1));
        if (box == nullptr || spin == nullptr) continue;
        const QString name = box->currentText().trimmed();
        // Rows left without a name are dropped.
        if (name.isEmpty()) continue;
        // A ratio left as it was keeps all of its digits.
        const bool untouched = spin->value() == spin->property("shownAtOpen").toDouble();
        chosen.emplace_back(toUtf8(name), untouched ? spin->property("exactRatio").toDouble() : spin->value());
    }
    field->setProperty("paramLinkData", fromUtf8(formatRatioList(chosen)));
    field->setText(fromUtf8(formatRatioDisplay(chosen)));
    syncLinkRows();
}

// Counts every checked Fit cell, link rows included. A FREE link counts once, since its members
// have no rows of their own.
void SettingsDialog::updateFittableParameterCount() {
    if (m_paramTable == nullptr || m_fittableLabel == nullptr) return;
    int count = 0;
    for (int row = 0; row < m_paramTable->rowCount(); ++row) {
        if (cellChecked(m_paramTable, row, Fit)) ++count;
    }
    m_fittableLabel->setText(tr("Number of fittable parameters: %1").arg(count));
}

void SettingsDialog::onParameterItemChanged(QTableWidgetItem* item) {
    if (item == nullptr) return;
    // Blocked so the text update does not fire itemChanged and re-enter this handler.
    if (item->column() == Fit) {
        const QSignalBlocker blocker(m_paramTable);
        item->setText(item->checkState() == Qt::Checked ? tr("Yes") : tr("No"));
        updateFittableParameterCount();
    } else if (item->column() == Name) {
        // A renamed parameter changes the keys, so they are refreshed.
        refreshSelectionKeys();
    }
}

void SettingsDialog::onLinkItemChanged(QTableWidgetItem* item) {
    if (item == nullptr) return;
    // The same Yes/No upkeep as in the Parameters table, blocked for the same reason.
    if (item->column() == LinkFit) {
        const QSignalBlocker blocker(m_linkTable);
        item->setText(item->checkState() == Qt::Checked ? tr("Yes") : tr("No"));
    }
    // The link's row in the Parameters table, and the rows of the parameters
    // it holds, follow every edit of the link.
    syncLinkRows();
}

// Falls back to the widget's width when the viewport has none yet, and leaves the columns alone
// when both are zero. The last section stretches after the spread.
void SettingsDialog::resizeLinkTableColumns() {
    if (m_linkTable == nullptr || m_linkTable->horizontalHeader() == nullptr) return;
    int available = m_linkTable->viewport()->width();
    if (available < 1) available = m_linkTable->width();
    if (available < 1) return;
    spreadColumns(m_linkTable, {1, 0.3, 2, 0.5, 0.5, 0.5}, available);
    m_linkTable->horizontalHeader()->setStretchLastSection(true);
}

// Unlike the link table this does not stop at zero width: the columns then fall to their header
// widths or 40. The last section does not stretch, so the spread widths stay as set.
void SettingsDialog::resizeParameterTableColumns() {
    if (m_paramTable == nullptr || m_paramTable->horizontalHeader() == nullptr) return;
    int available = m_paramTable->viewport()->width();
    if (available < 1) available = m_paramTable->width();
    spreadColumns(m_paramTable, {2, 0.5, 1, 1, 1}, available);
    m_paramTable->horizontalHeader()->setStretchLastSection(false);
}

}  // namespace dorvane
