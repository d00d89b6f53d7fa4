#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QDialog;
class QEvent;
class QWidget;

namespace dorvane {

// Keeps every value the user did not edit as it is: a value changes only by
// typing or choosing, never by the keys and the wheel that move through a
// table or a page.
//
// A guarded editor (spin box, choice box) never takes a wheel turn, nor Up,
// Down, Page Up and Page Down, nor, in a choice box, Home and End: they go
// on to what holds the editor, as over the rest of it. A table moves its
// current cell (a row, a page, the row's first or last cell) and the focus
// with it to that cell's editor; a scrolled page scrolls. The wheel no
// longer gives an editor the focus either. What changes a value stays: the
// digits and letters typed, a choice box's list opened (a click, Space, F4,
// Alt+Down) and picked from, the first letters of a choice typed, a spin
// box's arrow buttons clicked. Home and End still move the text cursor in a
// number.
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
    // editor of those rows held it, and a current cell in those rows leaves
    // the view without a current cell. (Qt gives the focus of a widget it
    // hides to the next one in the focus chain, and when the current cell
    // goes, makes a cell of another row current and gives the focus to its
    // editor, also from a widget outside the view.)
    static void removeRows(QAbstractItemView* view, int first, int last, const std::function<void()>& remove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static EditorInputGuard* instance();
};

}  // namespace dorvane
