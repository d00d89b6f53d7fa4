#include "gui/shell/GuiStreamBuf.h"

#include <QCoreApplication>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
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
    const int lastParagraphLength = cursor.block().length() - 1;  // without its end
    cursor.insertText(inParagraphsOfTheBound(QString::fromStdString(joined), lastParagraphLength));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

// The view lays a paragraph out anew, whole, whenever text is added to it:
// a line that grows in pieces would cost time in the square of its length.
// Past kLongestGathered characters a line therefore goes on in a new
// paragraph, as the buffer hands it over past as many bytes.
QString GuiStreamBuf::inParagraphsOfTheBound(const QString& text, int lastParagraphLength) {
    constexpr int kLongest = static_cast<int>(kLongestGathered);
    QString shown;
    shown.reserve(text.size() + text.size() / kLongest + 1);
    int paragraphLength = lastParagraphLength;
    int from = 0;
    while (from < text.size()) {
        const int lineEnd = text.indexOf(QLatin1Char('\n'), from);
        const int end = lineEnd < 0 ? text.size() : lineEnd;
        while (from < end) {
            if (paragraphLength >= kLongest) {
                shown += QLatin1Char('\n');
                paragraphLength = 0;
            }
            int taken = std::min(end - from, kLongest - paragraphLength);
            if (from + taken < end && text.at(from + taken - 1).isHighSurrogate()) --taken;  // a character stays whole
            if (taken == 0) {
                paragraphLength = kLongest;
                continue;
            }
            shown += text.midRef(from, taken);
            paragraphLength += taken;
            from += taken;
        }
        if (lineEnd >= 0) {
            shown += QLatin1Char('\n');
            paragraphLength = 0;
            from = lineEnd + 1;
        }
    }
    return shown;
}

}  // namespace dorvane
