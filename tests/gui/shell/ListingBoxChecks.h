#pragma once

// Checks of the text of a box that lists findings or names (ListingBox),
// held to the room it had: each paragraph shows its heading, its first
// entries as they are (ten at most, the last perhaps cut short with "…")
// and the count of those it leaves out; the details hold every paragraph
// whole whenever anything was left out.

#include "gui/shell/ListingBox.h"

#include <QString>
#include <QStringList>
#include <QtTest/QtTest>

namespace dorvane::guitest {

inline QString moreLine(int more) {
    return QStringLiteral("... and %1 more: Show Details lists all of them.").arg(more);
}

inline QString wholeParagraph(const BoxListing& paragraph) {
    if (paragraph.names) {
        const QString names = paragraph.entries.join(QStringLiteral(", "));
        return paragraph.heading.isEmpty() ? names : paragraph.heading + ' ' + names;
    }
    const QStringList heading = paragraph.heading.isEmpty() ? QStringList() : QStringList{paragraph.heading};
    return (heading + paragraph.entries).join('\n');
}

// The entries of `entries` that `shown`, from line `at` on, shows in order:
// each whole, but the last one, which may be cut short. `at` moves past them.
inline QStringList shownEntries(const QStringList& shown, int& at, const QStringList& entries) {
    const QChar cutMark(0x2026);
    QStringList found;
    while (found.size() < entries.size() && at < shown.size()) {
        const QString& entry = entries[found.size()];
        const int span = static_cast<int>(entry.count('\n')) + 1;
        if (shown.mid(at, span).join('\n') == entry) {
            found << entry;
            at += span;
            continue;
        }
        for (int end = at; end < shown.size() && end < at + span; ++end) {
            if (!shown[end].endsWith(cutMark)) continue;
            const QString cut = shown.mid(at, end - at + 1).join('\n');
            if (entry.startsWith(cut.chopped(1))) {
                found << cut;
                at = end + 1;
            }
            break;
        }
        break;
    }
    return found;
}

inline void verifyListingText(const QString& shown, const QString& details, const ListingBox& box) {
    QStringList whole;
    for (const BoxListing& paragraph : box.paragraphs) whole << wholeParagraph(paragraph);
    const bool shortened = !details.isEmpty();
    if (shortened) QCOMPARE(details, whole.join(box.paragraphBreak));
    const QStringList lines = shown.split('\n');
    const int blanks = static_cast<int>(box.paragraphBreak.count('\n')) - 1;
    int at = 0;
    for (std::size_t index = 0; index < box.paragraphs.size(); ++index) {
        const BoxListing& paragraph = box.paragraphs[index];
        for (int blank = 0; index > 0 && blank < blanks; ++blank) QCOMPARE(lines.value(at++), QString());
        QStringList found;
        if (paragraph.names) {
            QString line = lines.value(at++);
            if (!paragraph.heading.isEmpty()) {
                QVERIFY2(line.startsWith(paragraph.heading + ' '), qPrintable(line));
                line = line.mid(paragraph.heading.size() + 1);
            }
            const QStringList names = line.split(QStringLiteral(", "));
            int first = 0;
            found = shownEntries(names, first, paragraph.entries);
            QCOMPARE(first, names.size());
        } else {
            if (!paragraph.heading.isEmpty()) QCOMPARE(lines.value(at++), paragraph.heading);
            found = shownEntries(lines, at, paragraph.entries);
        }
        int more = 0;
        if (lines.value(at).startsWith(QStringLiteral("... and "))) {
            more = lines.value(at).section(' ', 2, 2).toInt();
            QCOMPARE(lines.value(at++), moreLine(more));
        }
        QCOMPARE(found.size() + more, paragraph.entries.size());
        QVERIFY2(found.size() <= kShownBoxEntries && (found.size() >= 1 || paragraph.entries.isEmpty()),
                 qPrintable(QString::number(found.size())));
        const bool cut = !found.isEmpty() && found.last() != paragraph.entries[found.size() - 1];
        QVERIFY(shortened || (more == 0 && !cut));
    }
    QCOMPARE(at, lines.size());
}

}  // namespace dorvane::guitest
