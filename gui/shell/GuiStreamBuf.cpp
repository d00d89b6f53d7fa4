#include "gui/shell/GuiStreamBuf.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTextCursor>
#include <QTextEdit>

namespace dorvane {

GuiStreamBuf& GuiStreamBuf::instance() {
    static GuiStreamBuf buffer;
    return buffer;
}

void GuiStreamBuf::bindView(QTextEdit* view) {
    m_view = view;
}

GuiStreamBuf::int_type GuiStreamBuf::overflow(int_type ch) {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        const char byte = traits_type::to_char_type(ch);
        postText(&byte, 1);
    }
    return ch;
}

std::streamsize GuiStreamBuf::xsputn(const char* text, std::streamsize count) {
    if (count > 0) {
        postText(text, static_cast<std::size_t>(count));
    }
    return count;
}

void GuiStreamBuf::postText(const char* text, std::size_t count) {
    // The application object outlives every window; posting through it keeps
    // the writer thread away from the view itself.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    QByteArray copy(text, static_cast<int>(count));
    QMetaObject::invokeMethod(
        application, [this, copy = std::move(copy)] { appendToView(copy); }, Qt::QueuedConnection);
}

void GuiStreamBuf::appendToView(const QByteArray& text) {
    QTextEdit* view = m_view.data();
    if (!view) {
        return;
    }
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    cursor.insertText(QString::fromUtf8(text));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

}  // namespace dorvane
