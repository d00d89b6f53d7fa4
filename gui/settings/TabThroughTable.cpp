/*
 * Carries Tab and Shift+Tab through the table's cells. focusNextPrevChild, focusInEvent and
 * closeEditor each take the cell that holds the focus (cellOfFocus) and look for the next cell in
 * reading order that takes the focus (nextStop, judged by takesFocus). They then either focus that
 * cell (focusCell) or hand the focus to a widget outside the table (leave). viewportEvent takes
 * Tab focus from every widget put into the viewport, so cell editors are reached only along this
 * path.
 */
#include "gui/settings/TabThroughTable.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>

namespace dorvane {

TabThroughTable::TabThroughTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {}

QModelIndex TabThroughTable::cellOfFocus() const {
    const QWidget* inCell = QApplication::focusWidget();
    while (inCell != nullptr && inCell->parentWidget() != viewport()) inCell = inCell->parentWidget();
    if (inCell != nullptr) return indexAt(inCell->geometry().center());
    return currentIndex();
}

bool TabThroughTable::takesFocus(const QModelIndex& cell) const {
    if (isRowHidden(cell.row()) || isColumnHidden(cell.column())) return false;
    if (const QWidget* editor = cellWidget(cell.row(), cell.column())) {
        // viewportEvent has already removed the Tab part of the editor's policy, so an editor left
        // with ClickFocus still counts here; only NoFocus is skipped.
        return editor->isEnabled() && editor->focusPolicy() != Qt::NoFocus;
    }
    const QTableWidgetItem* cellItem = item(cell.row(), cell.column());
    if (cellItem == nullptr || !(cellItem->flags() & Qt::ItemIsEnabled)) return false;
    // A cell without an editor stops the Tab only when its item is editable or checkable; a cell
    // that only shows a value is passed over.
    return (cellItem->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) != 0;
}

QModelIndex TabThroughTable::nextStop(const QModelIndex& from, bool forward) const {
    const long long columns = columnCount();
    const long long cells = static_cast<long long>(rowCount()) * columns;
    // Cells are numbered row*columns+column, so cell (1,2) of a 3-column table is 5. An invalid
    // start counts as -1 going forward or as `cells` going back, so the first step lands on the
    // first or last cell.
    long long at = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : cells);
    for (at += forward ? 1 : -1; at >= 0 && at < cells; at += forward ? 1 : -1) {
        const QModelIndex cell = model()->index(static_cast<int>(at / columns), static_cast<int>(at % columns));
        if (takesFocus(cell)) return cell;
    }
    // When no stop lies in that direction the index is invalid, and the callers then send the
    // focus out of the table.
    return QModelIndex();
}

void TabThroughTable::focusCell(const QModelIndex& cell, Qt::FocusReason reason) {
    // Scrolled to first: a long table gives the rows in view their editors.
    scrollTo(cell);
    // The cell becomes current, and cellOfFocus reads the current cell whenever the focus is not
    // inside a cell widget.
    setCurrentIndex(cell);
    if (QWidget* editor = indexWidget(cell)) {
        editor->setFocus(reason);
        return;
    }
    // Not a Tab reason: the table itself is not being come to.
    setFocus(Qt::OtherFocusReason);
}

void TabThroughTable::leave(bool forward) {
    const QWidget* shownIn = window();
    for (QWidget* at = forward ? nextInFocusChain() : previousInFocusChain(); at != nullptr && at != this;
         at = forward ? at->nextInFocusChain() : at->previousInFocusChain()) {
        // As the window's own Tab order takes them.
        if (isAncestorOf(at) || at->window() != shownIn || at->focusProxy() != nullptr) continue;
        // A widget is a stop only when it takes Tab focus, is enabled and is visible within the
        // window. If no widget qualifies, the focus stays where it was.
        if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !at->isEnabled() || !at->isVisibleTo(shownIn)) {
            continue;
        }
        at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

bool TabThroughTable::focusNextPrevChild(bool next) {
    // A hidden table hands the focus on as any widget does.
    if (!isVisible()) return QTableWidget::focusNextPrevChild(next);
    const QModelIndex stop = nextStop(cellOfFocus(), next);
    if (stop.isValid()) {
        focusCell(stop, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
        leave(next);
    }
    // This returns true even when leave found nothing, so the base class never moves the focus
    // along its own chain.
    return true;
}

void TabThroughTable::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    // A click, or a focus set by code, keeps the current cell; only Tab and Shift+Tab jump to the
    // first or last stop.
    if (!forward && event->reason() != Qt::BacktabFocusReason) return;
    const QModelIndex stop = nextStop(QModelIndex(), forward);
    if (stop.isValid()) focusCell(stop, event->reason());
}

void TabThroughTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableWidget::closeEditor(editor, hint);
        return;
    }
    // Tab in a cell's editor: what was typed is taken, and the edit goes on
    // in the next cell, or the focus on past the table.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    // The search runs before the editor closes, while the focus is still inside the edited cell.
    const QModelIndex stop = nextStop(cellOfFocus(), forward);
    // With NoHint the base class only closes the editor and does not move on in its own order,
    // which would wrap around.
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!stop.isValid()) {
        leave(forward);
        return;
    }
    focusCell(stop, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A cell that has an editable item but no set-in widget opens its editor, so typing goes on; a
    // cell that is only checkable is just focused.
    if (indexWidget(stop) == nullptr && (stop.flags() & Qt::ItemIsEditable)) edit(stop);
}

bool TabThroughTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) {
            auto* editor = static_cast<QWidget*>(child);
            const Qt::FocusPolicy policy = editor->focusPolicy();
            if ((policy & Qt::TabFocus) != 0) {
                // A widget that also accepts clicks keeps ClickFocus, and any other gets NoFocus.
                // The check runs both when a child is added and when it is polished.
                editor->setFocusPolicy((policy & Qt::ClickFocus) != 0 ? Qt::ClickFocus : Qt::NoFocus);
            }
        }
    }
    return QTableWidget::viewportEvent(event);
}

}  // namespace dorvane
