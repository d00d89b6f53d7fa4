#include "gui/shell/GuiStreamBuf.h"

#include <QCoreApplication>
#include <QString>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <ostream>
#include <utility>

namespace dorvane {

namespace {

// The state of the block that holds the note on dropped lines; lines keep
// the default state, -1.
constexpr int kDroppedLinesNote = 1;

// Where the newest lines of `text` begin that the view's tail can hold: at
// most GuiStreamBuf::kTailLines of them, of at most kTailCharacters bytes
// together (a character takes at least a byte), and at least the last line.
// 0 when all of `text` fits.
std::size_t newestLinesStart(const std::string& text) {
    std::size_t start = text.size();
    for (int lines = 0; lines < GuiStreamBuf::kTailLines && start > 0; ++lines) {
        const std::size_t previousEnd = start >= 2 ? text.rfind('\n', start - 2) : std::string::npos;
        const std::size_t lineStart = previousEnd == std::string::npos ? 0 : previousEnd + 1;
        if (lines > 0 && text.size() - lineStart > static_cast<std::size_t>(GuiStreamBuf::kTailCharacters)) break;
        start = lineStart;
    }
    return start;
}

}  // namespace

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
    // An undo history would keep every line ever shown, dropped ones too.
    if (view) view->document()->setUndoRedoEnabled(false);
}

void GuiStreamBuf::keepWholeTextIn(std::unique_ptr<SessionMessageFile> file) {
    std::string unkept;
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        if (m_file || !file) return;
        m_file = std::move(file);
        if (!m_file->problem().empty()) {
            const std::string where = m_file->path().empty() ? std::string() : m_file->path() + ": ";
            unkept = "[The messages of this session are kept in no file: " + where + m_file->problem() + "]";
        }
    }
    if (!unkept.empty()) std::ostream(this) << unkept << std::endl;
}

bool GuiStreamBuf::keepsWholeText() const {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    return m_file != nullptr;
}

void GuiStreamBuf::postText(std::string text) {
    std::string wholeTextFile;  // the file that keeps all of the text, if one does
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        if (m_file && m_file->problem().empty()) {
            m_file->append(text);
            if (m_file->problem().empty()) {
                wholeTextFile = m_file->path();
            } else {
                failure = "[The messages of this session are no longer kept in " + m_file->path() + ": " +
                          m_file->problem() + "]";
            }
        }
    }
    // Without an application there is no event loop to show the text.
    if (!QCoreApplication::instance()) {
        return;
    }
    std::string shown = shownPartOf(text, wholeTextFile);
    if (!failure.empty()) {
        if (m_shownOfLine > 0 || m_lineCut) shown += '\n';
        shown += failure + '\n';
        m_shownOfLine = 0;
        m_lineCut = false;
    }
    if (!shown.empty()) m_mailbox.post(std::move(shown));
}

std::string GuiStreamBuf::shownPartOf(const std::string& text, const std::string& wholeTextFile) {
    std::string shown;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lineEnd = text.find('\n', from);
        const std::size_t end = lineEnd == std::string::npos ? text.size() : lineEnd;
        if (!m_lineCut) {
            const std::size_t room = kLongestShownLine - m_shownOfLine;
            if (end - from <= room) {
                shown.append(text, from, end - from);
                m_shownOfLine += end - from;
            } else {
                // A character whose bytes go on past the cut is left out whole.
                std::size_t kept = room;
                while (kept > 0 && (static_cast<unsigned char>(text[from + kept]) & 0xC0) == 0x80) --kept;
                shown.append(text, from, kept);
                shown += wholeTextFile.empty()
                             ? std::string(" [... the rest of this line is not shown]")
                             : " [... the rest of this line is not shown; the whole line is in " + wholeTextFile + "]";
                m_lineCut = true;
            }
        }
        if (lineEnd == std::string::npos) break;
        shown += '\n';
        m_shownOfLine = 0;
        m_lineCut = false;
        from = lineEnd + 1;
    }
    return shown;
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
    QTextDocument* document = view->document();
    // What the tail could not hold is never laid out: when the newest lines
    // alone fill it, every line shown now goes.
    const std::size_t newest = newestLinesStart(joined);
    if (newest > 0) dropShownLines(document, document->characterCount() - 1);
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    const QString lastRow = cursor.block().text().right(kLongestUnbroken);
    // Plain, whatever the note above is written in.
    cursor.insertText(withRowBreaks(QString::fromUtf8(joined.data() + newest, static_cast<int>(joined.size() - newest)),
                                    lastRow),
                      QTextCharFormat());
    keepToTheTail(document);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void GuiStreamBuf::dropShownLines(QTextDocument* document, int end) const {
    const QTextBlock first = document->firstBlock();
    const bool noted = first.userState() == kDroppedLinesNote;
    const int firstLine = noted ? first.next().position() : 0;
    QTextCursor cursor(document);
    if (end > firstLine) {
        cursor.setPosition(firstLine);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (noted) return;
    cursor.setPosition(0);
    QTextCharFormat noteFormat;
    noteFormat.setFontItalic(true);
    cursor.insertText(droppedLinesNote(), noteFormat);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    document->firstBlock().setUserState(kDroppedLinesNote);
    document->firstBlock().next().setUserState(-1);
}

void GuiStreamBuf::keepToTheTail(QTextDocument* document) const {
    const QTextBlock first = document->firstBlock();
    const bool noted = first.userState() == kDroppedLinesNote;
    const int firstLine = noted ? first.next().position() : 0;
    // The last block is the line being written, empty after a line end.
    const int lineBlocks = document->blockCount() - (noted ? 1 : 0);
    int end = firstLine;
    if (lineBlocks > kTailLines + 1) {
        end = document->findBlockByNumber(document->blockCount() - (kTailLines + 1)).position();
    }
    const int excess = document->characterCount() - firstLine - kTailCharacters;
    if (excess > 0) {
        QTextBlock line = document->findBlock(firstLine + excess);
        if (line.position() < firstLine + excess) line = line.next();
        if (!line.isValid()) line = document->lastBlock();
        end = std::max(end, line.position());
    }
    if (end > firstLine) dropShownLines(document, end);
}

QString GuiStreamBuf::droppedLinesNote() const {
    std::lock_guard<std::mutex> lock(m_fileMutex);
    if (!m_file) {
        return QStringLiteral("[Older lines are not shown here, and no file keeps them]");
    }
    const QString path = QString::fromStdString(m_file->path());
    const QString problem = QString::fromStdString(m_file->problem());
    if (problem.isEmpty()) {
        return QStringLiteral("[Older lines are not shown here. Every message of this session is in %1]").arg(path);
    }
    if (path.isEmpty()) {
        return QStringLiteral("[Older lines are not shown here, and no file keeps them: %1]").arg(problem);
    }
    return QStringLiteral("[Older lines are not shown here, and %1 could not keep them all: %2]").arg(path, problem);
}

// Where the text gives the view no place to wrap it (no space, nothing else
// a row may break after), the view measures, for every row it fills, the
// whole run that follows up to the next such place: a run as long as the
// line would cost time in the square of its length. Past kLongestUnbroken
// characters such a run therefore goes on in a row of its own, after a line
// separator, which keeps the line one block of the view (and one line of a
// copy's plain text per row, as the view shows it). A character (a letter
// with its marks, a pair of surrogates) stays whole.
QString GuiStreamBuf::withRowBreaks(const QString& text, const QString& lastRowTail) {
    // The end of the last row tells where the text goes on from.
    const QString context = lastRowTail + text;
    const int textStart = lastRowTail.size();
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestUnbroken + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, context);
    QTextBoundaryFinder wrapPlaces(QTextBoundaryFinder::Line, context);
    int nextWrapPlace = wrapPlaces.toNextBoundary();
    int unbrokenLength = 0;  // since the last place to wrap, as far as the context tells
    int copied = textStart;
    int from = 0;
    while (from < context.size()) {
        int to = characters.toNextBoundary();
        if (to < 0) to = context.size();
        while (nextWrapPlace >= 0 && nextWrapPlace < from) nextWrapPlace = wrapPlaces.toNextBoundary();
        if (nextWrapPlace == from) unbrokenLength = 0;
        const int length = to - from;
        if (context.at(to - 1) == QLatin1Char('\n')) {  // a line end ends its row, whatever it follows
            unbrokenLength = 0;
            from = to;
            continue;
        }
        if (from >= textStart && unbrokenLength > 0 && unbrokenLength + length > kLongestUnbroken) {
            shown += context.midRef(copied, from - copied);
            shown += QChar(QChar::LineSeparator);
            copied = from;
            unbrokenLength = 0;
        }
        unbrokenLength += length;
        from = to;
    }
    shown += context.midRef(copied);
    return shown;
}

}  // namespace dorvane
