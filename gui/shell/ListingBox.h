#pragma once

#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QFont;
class QWidget;

namespace dorvane {

// One paragraph of a box that lists findings or names: its heading (may be
// empty) and its entries, each on a line of its own under the heading or,
// as names, after the heading on its line, joined by ", ".
struct BoxListing {
    QString heading;
    QStringList entries;
    bool names = false;

    bool operator==(const BoxListing& other) const {
        return heading == other.heading && entries == other.entries && names == other.names;
    }
};

// A message box that lists findings or names, paragraph by paragraph,
// `paragraphBreak` between two of them.
struct ListingBox {
    QString title;
    std::vector<BoxListing> paragraphs;
    QString paragraphBreak = QStringLiteral("\n\n");

    bool operator==(const ListingBox& other) const {
        return title == other.title && paragraphs == other.paragraphs && paragraphBreak == other.paragraphBreak;
    }
};

// What a box shows, and what its details hold: the whole text when the box
// shows less of it, else nothing.
struct FittedBoxText {
    QString shown;
    QString details;
};

// A box shows at most this many entries of a paragraph.
constexpr int kShownBoxEntries = 10;

// The whole text of `box`, every entry of every paragraph.
QString wholeBoxText(const ListingBox& box);

// A paragraph of findings, one a line, headed by their count when there are
// more than a box shows.
BoxListing findingsListing(const QStringList& lines);

// The text of `box` held to `room`, a width and a height in pixels as
// `font` writes, each line broken at that width: a paragraph shows at most
// its first kShownBoxEntries entries, and only as many as fit with the
// paragraphs before it and the first line of each after it, then says how
// many more there are ("... and 1990 more: Show Details lists all of them.");
// an entry taller on its own than the room left is cut short ("…").
FittedBoxText fitBoxText(const ListingBox& box, const QFont& font, QSize room);

// Shows `box` as a message box with `icon` and `buttons`, held to what fits
// on the screen of `parent` (or the primary screen), its details holding the
// whole text; returns the button pressed.
QMessageBox::StandardButton showListingBox(QWidget* parent, QMessageBox::Icon icon, const ListingBox& box,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace dorvane
