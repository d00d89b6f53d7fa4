#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>

class QComboBox;
class QListWidget;
class QObject;
class QString;
class QWidget;

namespace dorvane {

// Centres the current text and every item of a selector; nothing when null.
void centerComboBox(QComboBox* box);

// The text of the list's current row; empty without a list or a current row.
QString currentItemText(const QListWidget* list);

// The content of the file at path, read through the program's regular-file
// check (config/RegularFile.h); throws FileReadError.
QByteArray readFileContent(const QString& path);

// Every image of the file at path (an .ico holds several sizes) as one icon,
// or a null icon when the file cannot be read as images.
QIcon iconFromFile(const QString& path);
// The image in the file at path; a null pixmap when it cannot be read.
QPixmap pixmapFromFile(const QString& path);

// Asks for the name of a file to write, as a save dialog does: a name typed
// without an extension gets defaultSuffix, and the dialog asks before an
// existing file is replaced. Empty when the user cancels.
QString chooseFileToWrite(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                          const QString& defaultSuffix);

// Loads the icon file at path onto a button, a list widget (as its window
// icon) or an action; nothing when the target is null or there is no file.
void setIconIfExists(QObject* target, const QString& path);

}  // namespace dorvane
