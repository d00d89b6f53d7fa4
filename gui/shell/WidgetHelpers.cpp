#include "gui/shell/WidgetHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QString>

#include <filesystem>

namespace dorvane {

void centerComboBox(QComboBox* box) {
    if (!box) return;
    box->setEditable(true);
    QLineEdit* line = box->lineEdit();
    line->setReadOnly(true);
    line->setAlignment(Qt::AlignCenter);
    for (int row = 0; row < box->count(); ++row) box->setItemData(row, Qt::AlignCenter, Qt::TextAlignmentRole);
}

QString currentItemText(const QListWidget* list) {
    return list && list->currentItem() ? list->currentItem()->text() : QString();
}

void setIconIfExists(QObject* target, const QString& path) {
    std::error_code ignored;
    if (!target || !std::filesystem::is_regular_file(std::filesystem::u8path(path.toStdString()), ignored)) return;
    const QIcon icon(path);
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setIcon(icon);
    } else if (auto* list = qobject_cast<QListWidget*>(target)) {
        list->setWindowIcon(icon);
    } else if (auto* action = qobject_cast<QAction*>(target)) {
        action->setIcon(icon);
    }
}

}  // namespace dorvane
