#include "gui/settings/EditorInputGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>

namespace dorvane {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    const bool plain = key->modifiers() == Qt::NoModifier ||
                       (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

// Whether `key` moves through what holds `editor` rather than edits it.
bool movesThrough(const QWidget* editor, const QKeyEvent* key) {
    const auto* choice = qobject_cast<const QComboBox*>(editor);
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return true;
        // Alt+Down opens a choice box's list, to choose from.
        case Qt::Key_Down: return choice == nullptr || !key->modifiers().testFlag(Qt::AltModifier);
        // In a number or a text they move the text cursor; a choice box
        // would jump to its first or last entry.
        case Qt::Key_Home:
        case Qt::Key_End: return choice != nullptr && !choice->isEditable();
        default: return false;
    }
}

}  // namespace

EditorInputGuard* EditorInputGuard::instance() {
    // One filter for every editor of the program, owned by the application.
    static QPointer<EditorInputGuard> guard;
    if (guard.isNull()) guard = new EditorInputGuard(QCoreApplication::instance());
    return guard;
}

void EditorInputGuard::guardEditor(QWidget* editor) {
    // A wheel turn gives the focus to no editor: the focus goes to an editor
    // the user clicks or tabs to.
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(instance());
}

void EditorInputGuard::guardDialog(QDialog* dialog) { dialog->installEventFilter(instance()); }

void EditorInputGuard::removeRows(QAbstractItemView* view, int first, int last, const std::function<void()>& remove) {
    QPointer<QWidget> focus = QApplication::focusWidget();
    // A cell's editor holding the focus is the viewport's child that holds it.
    const QWidget* inCell = focus;
    while (inCell != nullptr && inCell->parentWidget() != view->viewport()) inCell = inCell->parentWidget();
    if (inCell != nullptr) {
        const int row = view->indexAt(inCell->geometry().center()).row();
        if (row >= first && row <= last) {
            focus = view;
            view->setFocus(Qt::OtherFocusReason);
        }
    }
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && current.row() >= first && current.row() <= last && view->selectionModel() != nullptr) {
        view->selectionModel()->clearCurrentIndex();
    }
    remove();
    if (focus != nullptr && QApplication::focusWidget() != focus) focus->setFocus(Qt::OtherFocusReason);
}

bool EditorInputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel && event->type() != QEvent::KeyPress) return false;
    if (qobject_cast<const QDialog*>(watched) != nullptr) {
        // Only what no widget inside took reaches the dialog itself.
        if (event->type() != QEvent::KeyPress || !isEnterKey(static_cast<const QKeyEvent*>(event))) return false;
        event->accept();
        return true;
    }
    const bool moves = event->type() == QEvent::Wheel ||
                       movesThrough(static_cast<const QWidget*>(watched), static_cast<const QKeyEvent*>(event));
    if (!moves) return false;
    // Ignored and not handed to the editor, the event goes on to the
    // editor's parents, as one the editor does not want.
    event->ignore();
    return true;
}

}  // namespace dorvane
