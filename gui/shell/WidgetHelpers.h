#pragma once

class QComboBox;
class QListWidget;
class QObject;
class QString;

namespace dorvane {

// Centres the current text and every item of a selector; nothing when null.
void centerComboBox(QComboBox* box);

// The text of the list's current row; empty without a list or a current row.
QString currentItemText(const QListWidget* list);

// Loads the icon file at path onto a button, a list widget (as its window
// icon) or an action; nothing when the target is null or there is no file.
void setIconIfExists(QObject* target, const QString& path);

}  // namespace dorvane
