// The text of a box that lists findings or names, held to the room it has:
// at most ten entries of a paragraph, fewer when they would not fit, a line
// saying how many more there are, an entry too tall on its own cut short,
// and the whole text behind Show Details whenever anything is left out.
#include "gui/shell/ListingBox.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/shell/ListingBoxChecks.h"

#include <QFont>
#include <QFontMetrics>

using dorvane::FittedBoxText;
using dorvane::ListingBox;
using dorvane::fitBoxText;
using dorvane::guitest::moreLine;

// Registers ListingBox as a metatype, so that QTest::addColumn<ListingBox> and QFETCH can carry a
// whole box in each data row.
Q_DECLARE_METATYPE(dorvane::ListingBox)

namespace {

// Fills the pattern's %1 with 1 up to count, in order: numbered("Finding %1.", 3) gives "Finding
// 1.", "Finding 2.", "Finding 3."; a count of zero or less gives an empty list.
QStringList numbered(const QString& pattern, int count) {
    QStringList entries;
    for (int number = 1; number <= count; ++number) entries << pattern.arg(number);
    return entries;
}

}  // namespace

class ListingBoxQtTest : public QObject {
    Q_OBJECT

private:
    // fitBoxText and heightOf both use this font and width, so the fitted text is measured with
    // the same metrics it was fitted to.
    const QFont m_font{QStringLiteral("DejaVu Sans"), 10};
    const int m_width = 300;

    // Turns a count of lines into pixels through the font's line spacing: with a spacing of 16,
    // lines(8) is 128.
    int lines(int count) const { return count * QFontMetrics(m_font).lineSpacing(); }

    // The height of `text` as a label breaks it between words at the width.
    int heightOf(const QString& text) const {
        // The 1 << 24 height leaves the rectangle bounded only by the width, so the returned
        // height is all that the wrapped text needs.
        return QFontMetrics(m_font).boundingRect(QRect(0, 0, m_width, 1 << 24), Qt::TextWordWrap, text).height();
    }

private slots:
    void aBoxShowsWhatFitsAndCountsTheRest_data() {
        QTest::addColumn<ListingBox>("box");
        QTest::addColumn<int>("roomInLines");
        QTest::addColumn<QString>("shown");  // empty: only the rules below are checked
        QTest::addColumn<bool>("shortened");

        const QStringList three = numbered("Thickness_%1 is out of its bounds.", 3);
        QTest::newRow("a short list, whole") << ListingBox{"T", {{QString(), three, false}}} << 40 << three.join('\n')
                                             << false;
        const QStringList twelve = numbered("Finding %1.", 12);
        // With room for 40 lines, the cap of ten entries is what cuts this list, so two are
        // counted on the more line.
        QTest::newRow("twelve findings, ten of them")
            << ListingBox{"T", {{"12 problems were found:", twelve, false}}} << 40
            << "12 problems were found:\n" + twelve.mid(0, 10).join('\n') + '\n' + moreLine(2) << true;
        // Exactly ten entries fit in 11 lines, and nothing is left out, so no "... and 0 more"
        // line appears and details stay empty.
        QTest::newRow("ten findings, whole: no line counts none")
            << ListingBox{"T", {{QString(), twelve.mid(0, 10), false}}} << 11 << twelve.mid(0, 10).join('\n') << false;
        // At 8 lines the room, not the cap, limits the list: five entries are shown and seven are
        // counted, and 5 + 7 gives the twelve entries.
        QTest::newRow("findings that do not fit the room, fewer of them")
            << ListingBox{"T", {{QString(), twelve, false}}} << 8 << twelve.mid(0, 5).join('\n') + '\n' + moreLine(7)
            << true;
        // With 1998 names, ten follow the heading on one line and the remaining 1988 are counted.
        const QStringList names = numbered("Thickness_%1", 1998);
        QTest::newRow("names after their heading")
            << ListingBox{"T", {{"Missing:", names, true}}} << 40
            << "Missing: " + names.mid(0, 10).join(", ") + '\n' + moreLine(1988) << true;
        // Each entry carries forty names, so it wraps over several lines at this width; the rows
        // that use it leave shown empty, because the exact text depends on how the font breaks the
        // lines.
        QStringList long10;
        for (int entry = 1; entry <= 10; ++entry) {
            long10 << QString("Unknown parameter 'X_%1': known names of this kind: %2.")
                          .arg(entry)
                          .arg(numbered("X_%1", 40).join(", "));
        }
        QTest::newRow("long findings, as many as their broken lines allow")
            << ListingBox{"T", {{QString(), long10, false}}} << 30 << QString() << true;
        // A single entry taller than 20 lines has to be cut short with the mark; verifyListingText
        // accepts a cut last entry only when details are not empty.
        QTest::newRow("one finding taller than the room, cut short")
            << ListingBox{"T", {{QString(), {long10.front() + ' ' + numbered("Y_%1", 2000).join(", ")}, false}}} << 20
            << QString() << true;
        QTest::newRow("later paragraphs keep their room")
            << ListingBox{"T",
                          {{QString(), long10, false}, {"Missing:", names, true}, {QString(), {"Last line."}, false}}}
            << 30 << QString() << true;
        // The fourth member "\n" is the paragraph break, so no blank line falls between these
        // paragraphs; the one blank line comes from the empty first entry of the last paragraph.
        QTest::newRow("names on a line of their own, a blank line before the last, whole")
            << ListingBox{"T",
                          {{QString(), {"Missing from the model:"}, false},
                           {QString(), {"Thickness_2", "Thickness_10"}, true},
                           {QString(), {QString(), "Please update the links."}, false}},
                          "\n"}
            << 40 << "Missing from the model:\nThickness_2, Thickness_10\n\nPlease update the links." << false;
        // With the box's default break, the expected text shows one blank line between the two
        // paragraphs.
        QTest::newRow("paragraphs with a blank line between them, whole")
            << ListingBox{"T", {{QString(), {"Lead."}, false}, {"Missing:", names.mid(0, 3), true}}} << 40
            << "Lead.\n\nMissing: Thickness_1, Thickness_2, Thickness_3" << false;
    }
    void aBoxShowsWhatFitsAndCountsTheRest() {
        QFETCH(ListingBox, box);
        QFETCH(int, roomInLines);
        QFETCH(QString, shown);
        QFETCH(bool, shortened);
        // The room is given in pixels: the fixed width and the row's line count times the line
        // spacing.
        const FittedBoxText text = fitBoxText(box, m_font, QSize(m_width, lines(roomInLines)));
        // The exact text is compared only when the row gives one; the checks that follow apply to
        // every row.
        if (!shown.isEmpty()) QCOMPARE(text.shown, shown);
        // Whatever the row, the shown text must wrap into the room it was fitted to; on failure,
        // the message gives both heights and the text.
        QVERIFY2(heightOf(text.shown) <= lines(roomInLines),
                 qPrintable(QString("%1 > %2:\n%3").arg(heightOf(text.shown)).arg(lines(roomInLines)).arg(text.shown)));
        // Details must be filled exactly when the row expects something to be left out.
        QCOMPARE(!text.details.isEmpty(), shortened);
        // Checks the shown text paragraph by paragraph against the box, and checks details against
        // the whole text.
        dorvane::guitest::verifyListingText(text.shown, text.details, box);
    }
};

DORVANE_GUI_TEST_MAIN(ListingBoxQtTest)
#include "ListingBoxQtTest.moc"
