#include "gui/shell/ListingBox.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

namespace dorvane {

namespace {

// A message box breaks its text at half the screen's width, 500 pixels at
// most, less the column of its icon (measured at about 75 pixels). Beside
// its text it needs about 65 pixels of height for its margins and buttons,
// 115 more once its details are shown, and a desktop adds a title bar.
constexpr int kIconColumn = 90;
constexpr int kTextBreak = 500;
constexpr int kBeyondText = 110;
constexpr int kBeyondTextAndDetails = 260;

QString moreLine(int more) { return QStringLiteral("... and %1 more: Show Details lists all of them.").arg(more); }

// The paragraph with its first `count` entries, the last of them given as
// `last` when that is not null, and the count of those it leaves out.
QString paragraphText(const BoxListing& paragraph, int count, const QString& last = QString()) {
    QStringList entries = paragraph.entries.mid(0, count);
    if (!last.isNull() && !entries.isEmpty()) entries.back() = last;
    QStringList lines;
    if (paragraph.names) {
        const QString names = entries.join(QStringLiteral(", "));
        lines << (paragraph.heading.isEmpty() ? names
                                              : names.isEmpty() ? paragraph.heading : paragraph.heading + ' ' + names);
    } else {
        if (!paragraph.heading.isEmpty()) lines << paragraph.heading;
        lines << entries;
    }
    if (count < paragraph.entries.size()) lines << moreLine(paragraph.entries.size() - count);
    return lines.join('\n');
}

// The height of `text` as `font` writes it, each line broken at `width`
// (between words, or inside a word longer than a line).
int textHeight(const QString& text, const QFont& font, int width) {
    int lines = 0;
    for (const QString& paragraph : text.split('\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int broken = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++broken;
        }
        layout.endLayout();
        lines += std::max(1, broken);
    }
    // As a label writes it: each line but the last with its spacing.
    const QFontMetrics metrics(font);
    return (lines - 1) * metrics.lineSpacing() + metrics.height();
}

// The largest count in [low, high] for which `fits` holds, `fits` holding
// for every count below one for which it holds; low when it holds for none.
template <typename Fits>
int largestFitting(int low, int high, Fits fits) {
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

QString wholeBoxText(const ListingBox& box) {
    QStringList paragraphs;
    for (const BoxListing& paragraph : box.paragraphs) {
        paragraphs << paragraphText(paragraph, static_cast<int>(paragraph.entries.size()));
    }
    return paragraphs.join(box.paragraphBreak);
}

BoxListing findingsListing(const QStringList& lines) {
    BoxListing listing{QString(), lines, false};
    if (lines.size() > kShownBoxEntries) listing.heading = QStringLiteral("%1 problems were found:").arg(lines.size());
    return listing;
}

FittedBoxText fitBoxText(const ListingBox& box, const QFont& font, QSize room) {
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const int gap = std::max(0, static_cast<int>(box.paragraphBreak.count('\n')) - 1) * lineHeight;
    const int paragraphs = static_cast<int>(box.paragraphs.size());
    QStringList shown;
    QStringList whole;
    bool shortened = false;
    int left = room.height();
    for (int index = 0; index < paragraphs; ++index) {
        const BoxListing& paragraph = box.paragraphs[static_cast<std::size_t>(index)];
        const int entries = static_cast<int>(paragraph.entries.size());
        whole << paragraphText(paragraph, entries);
        if (index > 0) left -= gap;
        // Every later paragraph keeps the room of its first line.
        const int budget = left - (paragraphs - 1 - index) * (lineHeight + gap);
        const auto fits = [&](const QString& text) { return textHeight(text, font, room.width()) <= budget; };
        const int most = std::min(entries, kShownBoxEntries);
        // Showing every entry drops the line that counts the rest, so that
        // count is tried first and on its own.
        int count = most;
        if (!fits(paragraphText(paragraph, most))) {
            count = largestFitting(0, most - 1, [&](int tried) { return fits(paragraphText(paragraph, tried)); });
        }
        QString text = paragraphText(paragraph, count);
        if (count == 0 && entries > 0) {
            // Not even the first entry fits: as much of it as does.
            const QString first = paragraph.entries.front();
            const auto cut = [&first](int length) { return first.left(length) + QChar(0x2026); };
            const int length = largestFitting(0, static_cast<int>(first.size()) - 1,
                                              [&](int tried) { return fits(paragraphText(paragraph, 1, cut(tried))); });
            text = paragraphText(paragraph, 1, cut(length));
            shortened = true;
        }
        if (count < entries) shortened = true;
        shown << text;
        left -= textHeight(text, font, room.width());
    }
    return {shown.join(box.paragraphBreak), shortened ? whole.join(box.paragraphBreak) : QString()};
}

QMessageBox::StandardButton showListingBox(QWidget* parent, QMessageBox::Icon icon, const ListingBox& box,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QMessageBox shown(icon, box.title, QString(), buttons, parent);
    if (defaultButton != QMessageBox::NoButton) shown.setDefaultButton(defaultButton);
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int lineHeight = QFontMetrics(shown.font()).lineSpacing();
    const auto roomBeside = [&](int beyondText) {
        return QSize(std::max(10 * lineHeight, std::min(available.width() / 2, kTextBreak) - kIconColumn),
                     std::max(3 * lineHeight, available.height() - beyondText));
    };
    FittedBoxText text = fitBoxText(box, shown.font(), roomBeside(kBeyondText));
    // What is left out goes into the details, which take room of their own.
    if (!text.details.isEmpty()) text = fitBoxText(box, shown.font(), roomBeside(kBeyondTextAndDetails));
    shown.setText(text.shown);
    if (!text.details.isEmpty()) shown.setDetailedText(text.details);
    return static_cast<QMessageBox::StandardButton>(shown.exec());
}

}  // namespace dorvane
