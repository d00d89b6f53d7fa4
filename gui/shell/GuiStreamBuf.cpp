#include "gui/shell/GuiStreamBuf.h"

#include <QCoreApplication>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include <utility>

namespace dorvane {

GuiStreamBuf& GuiStreamBuf::instance() {
    static GuiStreamBuf buffer;
    return buffer;
}

GuiStreamBuf::GuiStreamBuf()
    : WholeLineStreamBuf([this](std::string text) { postText(std::move(text)); }),
      m_mailbox([this](std::vector<std::string> texts) { appendToView(texts); }) {}

// A thread that ends later must not hand its text to the mailbox once it is gone.
GuiStreamBuf::~GuiStreamBuf() {
    stopHandingOver();
}

void GuiStreamBuf::bindView(QTextEdit* view) {
    m_view = view;
}

void GuiStreamBuf::postText(std::string text) {
    // Without an application there is no event loop to show the text.
    if (!QCoreApplication::instance()) {
        return;
    }
    m_mailbox.post(std::move(text));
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
