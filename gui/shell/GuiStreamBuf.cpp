#include "gui/shell/GuiStreamBuf.h"

#include <QCoreApplication>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

namespace dorvane {

GuiStreamBuf& GuiStreamBuf::instance() {
    static GuiStreamBuf buffer;
    return buffer;
}

GuiStreamBuf::GuiStreamBuf() : m_mailbox([this](std::vector<std::string> texts) { appendToView(texts); }) {}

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
    // Without an application there is no event loop to show the text.
    if (!QCoreApplication::instance()) {
        return;
    }
    m_mailbox.post(std::string(text, count));
}

void GuiStreamBuf::appendToView(const std::vector<std::string>& texts) {
    QTextEdit* view = m_view.data();
    if (!view) {
        return;
    }
    std::string joined;
    for (const std::string& text : texts) {
        joined += text;
    }
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    cursor.insertText(QString::fromStdString(joined));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

}  // namespace dorvane
