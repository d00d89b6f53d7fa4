/*
 * Keeps editors only on the rows in view and within kRowsAround of it. Scrolling, row resizes and
 * viewport resizes call update. update removes the editors of rows outside that band, except a row
 * whose editor holds the focus, then calls makeEditors for each row in the band that has none.
 * m_changing blocks update while changeRows runs its change and while update itself is making
 * editors.
 */
#include "gui/settings/VisibleRowEditors.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <utility>

namespace dorvane {

VisibleRowEditors::VisibleRowEditors(QTableWidget* table, std::vector<int> columns, MakeEditors makeEditors)
    : QObject(table),
      m_table(table),
      m_viewport(table->viewport()),
      m_columns(std::move(columns)),
      m_makeEditors(std::move(makeEditors)) {
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(m_table->verticalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
    // Resizing the viewport changes how many rows are visible.
    m_table->viewport()->installEventFilter(this);
}

void VisibleRowEditors::changeRows(const std::function<void()>& change) {
    {
        // Calls to update made during the change are ignored. The flag is restored when this block
        // closes, before the single update that follows.
        const QScopedValueRollback<bool> changing(m_changing, true);
        change();
    }
    update();
}

void VisibleRowEditors::update() {
    if (m_changing) return;
    // Editors made here must not start another round.
    const QScopedValueRollback<bool> changing(m_changing, true);
    const int rows = m_table->rowCount();
    const int firstShown = std::max(0, m_table->rowAt(0));
    const int lastShown = m_table->rowAt(std::max(0, m_table->viewport()->height() - 1));
    const int first = std::max(0, firstShown - kRowsAround);
    // rowAt returns -1 past the last row, so a view the rows do not fill counts every row as
    // shown. With rows 100..120 in view the band is 68..152, capped at rows-1. An empty table
    // gives last = -1 and makes no editors.
    const int last = std::min(rows - 1, (lastShown < 0 ? rows - 1 : lastShown) + kRowsAround);

    std::vector<QPersistentModelIndex> kept;
    for (const QPersistentModelIndex& cell : m_rowsWithEditors) {
        if (!cell.isValid()) continue;  // the row is gone, and its editors with it
        const int row = cell.row();
        if ((row >= first && row <= last) || holdsFocus(row)) {
            kept.push_back(cell);
        } else {
            removeEditors(row);
        }
    }
    m_rowsWithEditors = std::move(kept);
    for (int row = first; row <= last; ++row) {
        // A row that has a widget in the first editor column is taken to have all of its editors;
        // m_columns must hold at least one column.
        if (m_table->cellWidget(row, m_columns.front()) != nullptr) continue;
        m_makeEditors(row);
        // The persistent index keeps tracking the row as rows above it are inserted or removed.
        m_rowsWithEditors.emplace_back(m_table->model()->index(row, m_columns.front()));
    }
}

bool VisibleRowEditors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::Resize) update();
    return QObject::eventFilter(watched, event);
}

void VisibleRowEditors::removeEditors(int row) {
    for (const int column : m_columns) {
        QWidget* editor = m_table->cellWidget(row, column);
        if (editor == nullptr) continue;
        m_table->removeCellWidget(row, column);  // deleted later
        editor->hide();
    }
}

bool VisibleRowEditors::holdsFocus(int row) const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return false;
    for (const int column : m_columns) {
        const QWidget* editor = m_table->cellWidget(row, column);
        // Descendants are checked too, for an editor built from several widgets.
        if (editor != nullptr && (editor == focus || editor->isAncestorOf(focus))) return true;
    }
    return false;
}

}  // namespace dorvane
