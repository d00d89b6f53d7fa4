#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QDialog;
class QEvent;
class QWidget;

namespace dorvane {

// Keeps every value the user did not edit as it is: a value changes only
// through input meant for its editor.
//
// A guarded editor (spin box, choice box) takes a wheel turn only while it
// holds the keyboard focus: turned over it while the focus is elsewhere, the
// wheel scrolls what holds it (a table, a scrolled page), as it does over
// the rest of that table or page, and it no longer takes the focus. Page Up
// and Page Down in an editor set into a table's cell move the table's view
// a page, as they do over the table's other cells, instead of stepping the
// value by ten.
//
// A guarded dialog takes Enter and Return, which an editor passes on once it
// has taken what was typed, as the end of that edit: they press no default
// button, so they neither save nor close the dialog. A focused button still
// answers them.
class EditorInputGuard : public QObject {
public:
    static void guardEditor(QWidget* editor);
    static void guardDialog(QDialog* dialog);

    // Takes the rows `first` to `last` from `view` with `remove`, so that
    // the next key goes where it went before and never to another row's
    // editor: the focus stays where it was, or goes to the view when an
    // editor of those rows held it. (Qt gives the focus of a widget it hides
    // to the next one in the focus chain, and when the current cell goes,
    // to the editor of the cell it makes current instead.)
    static void removeRows(QAbstractItemView* view, int first, int last, const std::function<void()>& remove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static EditorInputGuard* instance();
};

}  // namespace dorvane
