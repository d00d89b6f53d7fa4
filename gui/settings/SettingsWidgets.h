#pragma once

// Small widget helpers shared by the pages of the settings dialog.

#include <QString>
#include <QStringList>

class QPoint;
class QTableWidget;
class QWidget;

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QTableWidgetItem;

namespace dorvane {

// Makes the entry equal to text current. A text the box does not offer is
// added as one more entry, so a stored choice is never replaced behind the
// user's back; an empty text selects the first entry.
void selectOrAddEntry(QComboBox* box, const QString& text);

// A check box whose text reads "Yes" while checked and "No" otherwise.
QCheckBox* makeYesNoCheckBox(bool checked);

QString numberText(double value);
QString fromUtf8(const std::string& text);
std::string toUtf8(const QString& text);

// "FREE" and "Yes" in any letter case mean that a parameter is fitted.
bool isFreeStatus(const std::string& status);

QTableWidgetItem* makeNumberItem(double value, bool editable);

// A table of editable rows for the small list editors (ROIs, ratios): one
// row selected at a time, columns stretched, a context menu of its own.
QTableWidget* makeRowEditorTable(QWidget* parent, const QString& objectName, const QStringList& headers);

// Offers the one-entry menu `deleteText` for the row under `pos` (a point of
// `source`, the viewport or a cell widget of `table`) and removes the row
// when it is chosen.
void offerRowDelete(QTableWidget* table, QWidget* source, const QPoint& pos, const QString& deleteText);

// Shows findings, one per line, in a warning box (a ListingBox): a long
// list shows its count and the first lines that fit on the screen, and the
// box's details hold every line in a scrollable view.
void warnWithFindings(QWidget* parent, const QString& title, const QStringList& lines);

// What an action left out for one reason: the reason (may be empty) and one
// line per item.
struct LeftOutItems {
    QString reason;
    QStringList lines;
};

// Shows the heading (when there is one) and a paragraph per reason in one
// warning box (a ListingBox). A long paragraph shows its first lines that
// fit and how many more there are; the box's details then hold every line.
void warnWithLeftOut(QWidget* parent, const QString& title, const QString& heading,
                     const std::vector<LeftOutItems>& paragraphs);

}  // namespace dorvane
