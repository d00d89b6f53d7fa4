#pragma once

#include <QTableWidget>

class QEvent;
class QFocusEvent;

namespace dorvane {

// A table of the settings dialog that the keyboard passes through: Tab goes
// from cell to cell in reading order and, from the last cell, on to the
// widget after the table; Shift+Tab goes back the same way and, from the
// first cell, on to the widget before it. A cell takes the focus into its
// editor (a choice, a number, a check box set into it) or, without one,
// becomes the table's current cell when it can be edited or checked; other
// cells (a layer's species, which a click opens) are passed over. Coming to
// the table with Tab the focus goes to its first cell, with Shift+Tab to its
// last. None of this changes a value: a cell's editor is only focused, and
// an edit that Tab ends keeps what was typed, as Enter does.
//
// Qt's own table wraps from the last cell to the first, so that Tab never
// left it; and the editors set into cells, made after the widgets around
// the table, would come last in the window's Tab order. They are therefore
// reached through their table only: an editor set into a cell takes the
// focus from a click or from its table, not from the window's Tab order.
class TabThroughTable : public QTableWidget {
public:
    TabThroughTable(int rows, int columns, QWidget* parent);

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The cell whose editor holds the focus, else the current cell.
    QModelIndex cellOfFocus() const;
    bool takesFocus(const QModelIndex& cell) const;
    // The first cell after (before) `from` in reading order that takes the
    // focus; from an invalid cell, the first (last) such cell.
    QModelIndex nextStop(const QModelIndex& from, bool forward) const;
    void focusCell(const QModelIndex& cell, Qt::FocusReason reason);
    // Gives the focus to the widget after (before) the table in the
    // window's Tab order.
    void leave(bool forward);
};

}  // namespace dorvane
