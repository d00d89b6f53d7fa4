#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/FitParameters.h"
#include "core/IBAMethod.h"
#include "core/ResultRepository.h"
#include "gui/analysis/ParameterTableRows.h"
#include "gui/analysis/ViewStyle.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace dorvane {

namespace {

QFont tableFont() { return QFont(QStringLiteral("Arial"), 9); }

// A refresh is for the selected sample only; an empty name draws nothing.
bool isSelectedSample(const QListWidget* samples, const QString& sample) {
    if (sample.isEmpty()) return false;
    return !samples || !samples->currentItem() || samples->currentItem()->text() == sample;
}

QString fitStatusCellText(FitStatus status) {
    switch (status) {
        case FitStatus::InQueue: return QObject::tr("In Queue");
        case FitStatus::Finished: return QObject::tr("Finished");
        case FitStatus::Aborted: return QObject::tr("Aborted");
        case FitStatus::Error: return QObject::tr("Error");
        case FitStatus::Running: break;
    }
    return QObject::tr("Running");
}

// The width a cell needs to show the text whole: the text and the few
// pixels of margin the style keeps on either side of it.
int cellTextWidth(const QString& text, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(text) + 8;
}

// The labels take the width they need ("Time Elapsed (s)" whole), the
// values the rest: their numbers are short.
void setResultColumnWidths(QTableWidget* table) {
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

QTableWidgetItem* centredCell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        table->setItem(row, column, cell);
    }
    cell->setFont(tableFont());
    cell->setTextAlignment(Qt::AlignCenter);
    return cell;
}

}  // namespace

std::optional<std::shared_ptr<ResultEntry>> ApplicationGUI::findResult(const std::string& sample) const {
    if (!m_repository) return std::nullopt;
    return m_repository->get(sample);
}

void ApplicationGUI::updateResultsTable(const QString& sample) {
    QMutexLocker lock(&m_viewMutex);
    QTableWidget* table = m_ui.tableWidget_2;
    if (!table || !isSelectedSample(m_ui.listWidget_samples, sample)) return;
    table->setFont(tableFont());

    const std::vector<std::string> methods = m_config ? configuredMethodNames(*m_config) : std::vector<std::string>();
    const int n = static_cast<int>(methods.size());
    if (table->rowCount() != n + 4 || methods != m_resultTableMethods) {
        table->clear();
        table->setColumnCount(2);
        table->setRowCount(n + 4);
        table->setHorizontalHeaderLabels({tr("Metric"), tr("Value")});
        setResultColumnWidths(table);
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setShowGrid(false);
        table->horizontalHeader()->setFont(tableFont());
        table->setWordWrap(false);
        // Rows as tall as their text needs, all of them in sight: in a small
        // window "Fit Status" must not lie below the table's edge.
        QHeaderView* rowHeader = table->verticalHeader();
        rowHeader->setMinimumSectionSize(1);
        rowHeader->setDefaultSectionSize(QFontMetrics(tableFont()).height() + 6);
        rowHeader->setSectionResizeMode(QHeaderView::Fixed);
        QStringList labels{QStringLiteral("χ²")};
        for (const std::string& method : methods) labels << QStringLiteral("χ²-") + QString::fromStdString(method);
        labels << tr("Evaluations") << tr("Fit Status") << tr("Time Elapsed (s)");
        for (int row = 0; row < labels.size(); ++row) {
            auto* label = new QTableWidgetItem(labels[row]);
            label->setFont(tableFont());
            table->setItem(row, 0, label);
            centredCell(table, row, 1);
        }
        m_resultTableMethods = methods;
        table->setMinimumHeight(2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height() +
                                table->rowCount() * rowHeader->defaultSectionSize());
    }

    const auto result = findResult(sample.toStdString());
    const ResultEntry* entry = result && *result ? result->get() : nullptr;
    // A point without result shows no numbers, and a method without a value
    // (a fit that ended in Error has none) none of its own: a chi-square of 0
    // would read as a perfect fit. The infinite chi-square of an entry that
    // holds no fit (a stored row that is no result, a fit that failed) is no
    // value either.
    const auto number = [entry](double value) {
        return entry && std::isfinite(value) ? QString::number(value, 'g', 6) : QString();
    };
    centredCell(table, 0, 1)->setText(number(entry ? entry->chi2 : 0.0));
    for (int i = 0; i < n; ++i) {
        QString text;
        if (entry) {
            const auto methodChi2 = entry->breakdown.find(methods[static_cast<std::size_t>(i)]);
            if (methodChi2 != entry->breakdown.end()) text = number(methodChi2->second);
        }
        centredCell(table, i + 1, 1)->setText(text);
    }
    centredCell(table, n + 1, 1)->setText(entry ? QString::number(entry->evalCount) : QString());
    const QString status = fitStatusCellText(entry ? entry->status : FitStatus::InQueue);
    QTableWidgetItem* statusCell = centredCell(table, n + 2, 1);
    statusCell->setText(status);
    QTableWidgetItem* elapsedCell = centredCell(table, n + 3, 1);
    // A result read from a project file comes without the time its fit took:
    // the file does not keep it.
    const bool elapsedUnknown = entry && std::isnan(entry->elapsedSeconds);
    elapsedCell->setText(elapsedUnknown ? tr("not in file") : number(entry ? entry->elapsedSeconds : 0.0));
    elapsedCell->setToolTip(elapsedUnknown ? tr("A project file does not keep the time a fit took.") : QString());

    statusCell->setForeground(QColor(QString::fromStdString(resultStatusColour(status.toStdString(), m_darkMode))));
    setResultColumnWidths(table);
}

std::vector<ParameterEntry> ApplicationGUI::configuredParameters() {
    std::vector<ParameterEntry> entries;
    if (!m_config) return entries;
    const SettingValue* value = m_config->analysis.getPtr("Parameters");
    if (const auto* list = value ? std::get_if<std::vector<ParameterEntry>>(value) : nullptr) {
        m_parameterMap.clear();
        for (const ParameterEntry& entry : *list) m_parameterMap[entry.name] = entry.status;
        if (!list->empty()) return *list;
    }
    for (const auto& [name, defaultValue] : get_all_parameters(*m_config)) {
        const auto status = m_parameterMap.find(name);
        entries.push_back({name, defaultValue, defaultValue, defaultValue,
                           status != m_parameterMap.end() ? status->second : std::string("FIXED")});
    }
    return entries;
}

void ApplicationGUI::updateParameterTable(const QString& sample) {
    QTableWidget* table = m_ui.tableWidget;
    if (!table || !isSelectedSample(m_ui.listWidget_samples, sample)) return;

    const std::vector<ParameterEntry> configured = configuredParameters();
    const auto result = findResult(sample.toStdString());
    const ResultEntry* entry = result && *result ? result->get() : nullptr;
    std::vector<ParameterConstraint> constraints;
    if (m_config) {
        const SettingValue* value = m_config->analysis.getPtr("Parameter_constraints");
        if (const auto* list = value ? std::get_if<std::vector<ParameterConstraint>>(value) : nullptr) {
            constraints = *list;
        }
    }
    const std::map<std::string, std::string> knownStatuses(m_parameterMap.begin(), m_parameterMap.end());
    const std::vector<ParameterEntry> rows =
        parameterTableRows(configured, entry ? &entry->parameters : nullptr, knownStatuses, constraints);

    if (table->columnCount() < 3) table->setColumnCount(3);
    // The header is set up once per program run.
    if (!table->property("dorvaneHeaderReady").toBool()) {
        table->setHorizontalHeaderLabels({tr("Parameter"), tr("Status"), tr("Value")});
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(false);
        header->setCascadingSectionResizes(true);
        header->setMinimumSectionSize(10);
        header->setFont(tableFont());
        table->setFont(tableFont());
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setShowGrid(false);
        // A window or panel made narrower would cut the values otherwise.
        table->viewport()->installEventFilter(this);
        table->setProperty("dorvaneHeaderReady", true);
    }

    // A wrapped cell shows its first line only: "1." of 1.105718641e+11.
    table->setWordWrap(false);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const ParameterEntry& parameter = rows[static_cast<std::size_t>(row)];
        const std::string status = parameterStatusText(parameter.status);
        QFont font = tableFont();
        if (status == "free") font.setWeight(QFont::Bold);
        const QString texts[3] = {QString::fromStdString(parameter.name), QString::fromStdString(status),
                                  QString::number(parameter.value, 'g', 10)};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setFont(font);
            // A narrow pane elides long parameter names; the tooltip shows
            // them, and values, whole.
            if (column != 1) cell->setToolTip(texts[column]);
            if (column > 0) cell->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, cell);
        }
    }
    fitParameterColumns();
    if (QPushButton* button = m_ui.pushButton_2) {
        button->setText(tr("Free Parameters: %1").arg(freeParameterCount(rows)));
    }
}

void ApplicationGUI::fitParameterColumns() {
    QTableWidget* table = m_ui.tableWidget;
    if (!table) return;
    // The status and value columns are as wide as their widest text, the
    // name column gives way.
    std::vector<int> needed(static_cast<std::size_t>(table->columnCount()), 0);
    for (int column = 1; column < std::min(3, table->columnCount()); ++column) {
        int& widest = needed[static_cast<std::size_t>(column)];
        if (const QTableWidgetItem* header = table->horizontalHeaderItem(column)) {
            widest = cellTextWidth(header->text(), table->horizontalHeader()->font());
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            if (const QTableWidgetItem* cell = table->item(row, column)) {
                widest = std::max(widest, cellTextWidth(cell->text(), cell->font()));
            }
        }
    }
    int viewportWidth = table->viewport()->width();
    if (viewportWidth < 1) viewportWidth = table->width();
    // Rows just added bring the vertical scroll bar only at the next layout;
    // its room is kept now, or the value column would run under it.
    const QScrollBar* scrollBar = table->verticalScrollBar();
    if (!scrollBar->isVisible() && table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        table->verticalHeader()->length() > table->viewport()->height()) {
        viewportWidth -= table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar);
    }
    const std::vector<int> widths = parameterColumnWidths(table->columnCount(), viewportWidth, needed);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
        table->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
}

}  // namespace dorvane
