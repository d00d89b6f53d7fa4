#include "gui/settings/EditorInputGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace dorvane {

namespace {

bool isEnterKey(const QKeyEvent* key) {
    const bool plain = key->modifiers() == Qt::NoModifier ||
                       (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

bool isPageKey(const QKeyEvent* key) {
    return key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
}

// The item view whose cell holds `editor`: a cell widget's parent is the
// view's viewport.
const QAbstractItemView* viewOfCell(const QWidget* editor) {
    const QWidget* viewport = editor->parentWidget();
    const auto* view = viewport != nullptr ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view != nullptr && view->viewport() == viewport ? view : nullptr;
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
    const auto* editor = static_cast<const QWidget*>(watched);
    const bool strayWheel = event->type() == QEvent::Wheel && !editor->hasFocus();
    const bool pageKey = event->type() == QEvent::KeyPress && isPageKey(static_cast<const QKeyEvent*>(event)) &&
                         viewOfCell(editor) != nullptr;
    if (!strayWheel && !pageKey) return false;
    // Ignored and not handed to the editor, the event goes on to the
    // editor's parents, as one the editor does not want.
    event->ignore();
    return true;
}

}  // namespace dorvane
