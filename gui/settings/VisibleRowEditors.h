#pragma once

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <vector>

class QEvent;
class QTableWidget;

namespace dorvane {

// Gives a table's rows their cell editors (widgets set into the cells) only
// while they are in view or near it, and takes them from the rows that leave,
// so that a table of thousands of rows costs only the widgets of a screenful:
// a widget per cell of every row would make each row inserted, each scroll
// and each deletion cost time in proportion to all of them. The rows' values
// therefore live in the table's items; an editor shows its cell's value and
// writes every change back at once.
//
// The rows within kRowsAround of the view have editors; a table of a usual
// size has them on every row, also before it is first shown. A row whose
// editor holds the keyboard focus keeps its editors wherever it is.
class VisibleRowEditors : public QObject {
public:
    static constexpr int kRowsAround = 32;

    // Puts the editors of the given row into its cells.
    using MakeEditors = std::function<void(int row)>;

    VisibleRowEditors(QTableWidget* table, std::vector<int> columns, MakeEditors makeEditors);

    // Changes the table's rows (their number, their items) by `change`
    // without giving any row editors meanwhile, then gives the rows near the
    // view theirs.
    void changeRows(const std::function<void()>& change);

    // Gives the rows near the view their editors and takes them from the
    // others. The table's scrolling, resizing and row heights call it.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeEditors(int row);
    bool holdsFocus(int row) const;

    QTableWidget* const m_table;
    // Compared with, never called: the table's destructor sends its viewport
    // events when no more than a QWidget is left of the table.
    const QObject* const m_viewport;
    const std::vector<int> m_columns;
    const MakeEditors m_makeEditors;
    bool m_changing = false;
    // The first cell of each row that has editors; it follows the row when
    // rows above it come or go.
    std::vector<QPersistentModelIndex> m_rowsWithEditors;
};

}  // namespace dorvane
