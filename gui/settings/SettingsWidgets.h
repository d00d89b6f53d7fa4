#pragma once

// Small widget helpers shared by the pages of the settings dialog.

#include <QString>

#include <string>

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

}  // namespace dorvane
