#include "gui/shell/GuiStreamBuf.h"

#include <QCoreApplication>
#include <QString>
#include <QTextBlock>
#include <QTextBoundaryFinder>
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
    const QString lastParagraph = cursor.block().text();
    cursor.insertText(inParagraphsOfTheBound(QString::fromStdString(joined), lastParagraph.right(kLongestUnbroken),
                                             lastParagraph.size()));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

// The view lays a paragraph out anew, whole, whenever text is added to it:
// a line that grows in pieces would cost time in the square of its length.
// Past kLongestGathered characters a line therefore goes on in a new
// paragraph, as the buffer hands it over past as many bytes.
// Where the text gives the view no place to wrap it (no space, nothing else
// a line may break after), the view measures, for every row it fills, the
// whole run that follows up to the next such place: a run as long as the
// paragraph would cost time in the square of its length. Past
// kLongestUnbroken characters such a run therefore goes on in a new
// paragraph too. A character (a letter with its marks, a pair of surrogates)
// stays whole.
QString GuiStreamBuf::inParagraphsOfTheBound(const QString& text, const QString& lastParagraphTail,
                                             int lastParagraphLength) {
    constexpr int kLongest = static_cast<int>(kLongestGathered);
    // The end of the last paragraph tells where the text goes on from.
    const QString context = lastParagraphTail + text;
    const int textStart = lastParagraphTail.size();
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestUnbroken + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, context);
    QTextBoundaryFinder wrapPlaces(QTextBoundaryFinder::Line, context);
    int nextWrapPlace = wrapPlaces.toNextBoundary();
    int paragraphLength = lastParagraphLength;
    int unbrokenLength = 0;  // since the last place to wrap, as far as the context tells
    int copied = textStart;
    int from = 0;
    while (from < context.size()) {
        int to = characters.toNextBoundary();
        if (to < 0) to = context.size();
        while (nextWrapPlace >= 0 && nextWrapPlace < from) nextWrapPlace = wrapPlaces.toNextBoundary();
        if (nextWrapPlace == from) unbrokenLength = 0;
        const int length = to - from;
        if (context.at(to - 1) == QLatin1Char('\n')) {  // a line end ends its character
            paragraphLength = 0;
            unbrokenLength = 0;
            from = to;
            continue;
        }
        if (from >= textStart) {
            const bool paragraphFull = paragraphLength > 0 && paragraphLength + length > kLongest;
            const bool runTooLong = unbrokenLength > 0 && unbrokenLength + length > kLongestUnbroken;
            if (paragraphFull || runTooLong) {
                shown += context.midRef(copied, from - copied);
                shown += QLatin1Char('\n');
                copied = from;
                paragraphLength = 0;
                unbrokenLength = 0;
            }
        }
        // A character begun in the last paragraph is shown there whole.
        paragraphLength += std::max(0, to - std::max(from, textStart));
        unbrokenLength += length;
        from = to;
    }
    shown += context.midRef(copied);
    return shown;
}

}  // namespace dorvane
