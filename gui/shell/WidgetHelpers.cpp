/*
 * Small Qt widget helpers for combo box alignment, list selection text, image loading and a save
 * dialog. Image files are read through readFileContent, which applies the program's regular-file
 * check and a size limit. They are then decoded from memory, with the format taken from the file's
 * suffix. A read error becomes a null icon or pixmap rather than an exception.
 */
#include "gui/shell/WidgetHelpers.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QString>

#include <limits>

namespace dorvane {

void centerComboBox(QComboBox* box) {
    if (!box) return;
    // Only an editable box has a line edit whose alignment can be set; making it read-only keeps
    // the user from typing.
    box->setEditable(true);
    QLineEdit* line = box->lineEdit();
    line->setReadOnly(true);
    line->setAlignment(Qt::AlignCenter);
    // Covers only the items present now; items added later keep the default alignment.
    for (int row = 0; row < box->count(); ++row) box->setItemData(row, Qt::AlignCenter, Qt::TextAlignmentRole);
}

QString currentItemText(const QListWidget* list) {
    return list && list->currentItem() ? list->currentItem()->text() : QString();
}

QByteArray readFileContent(const QString& path) {
    // A QByteArray holds at most this many bytes.
    const std::string content =
        readRegularFile(QFile::encodeName(path).toStdString(), static_cast<std::uintmax_t>(std::numeric_limits<int>::max()));
    return QByteArray(content.data(), static_cast<int>(content.size()));
}

QIcon iconFromFile(const QString& path) {
    QByteArray content;
    try {
        content = readFileContent(path);
    } catch (const FileReadError&) {
        return {};
    }
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the suffix, so "app.ico" is read as ico.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    QIcon icon;
    do {
        const QImage image = reader.read();
        // Stops at the first image that cannot be read and keeps those before it; a file whose
        // first image fails gives a null icon.
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

QPixmap pixmapFromFile(const QString& path) {
    QPixmap pixmap;
    try {
        pixmap.loadFromData(readFileContent(path), QFileInfo(path).suffix().toLatin1().constData());
    } catch (const FileReadError&) {
    }
    return pixmap;
}

void setIconIfExists(QObject* target, const QString& path) {
    if (!target) return;
    const QIcon icon = iconFromFile(path);
    // A null icon leaves the target's current icon unchanged.
    if (icon.isNull()) return;
    // Any other kind of target is left as it is.
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setIcon(icon);
    } else if (auto* list = qobject_cast<QListWidget*>(target)) {
        list->setWindowIcon(icon);
    } else if (auto* action = qobject_cast<QAction*>(target)) {
        action->setIcon(icon);
    }
}

QString chooseFileToWrite(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                          const QString& defaultSuffix) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // selectedFiles is checked for emptiness even after acceptance, before the first entry is
    // taken.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace dorvane
