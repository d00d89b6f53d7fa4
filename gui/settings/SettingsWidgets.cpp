#include "gui/settings/SettingsWidgets.h"

#include "gui/settings/SettingsText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QTableWidgetItem>

namespace dorvane {

void selectOrAddEntry(QComboBox* box, const QString& text) {
    if (box == nullptr) return;
    if (text.isEmpty()) {
        const int empty = box->findText(QString(), Qt::MatchExactly);
        box->setCurrentIndex(empty >= 0 ? empty : (box->count() > 0 ? 0 : -1));
        return;
    }
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

QCheckBox* makeYesNoCheckBox(bool checked) {
    auto* box = new QCheckBox();
    auto label = [box](bool on) { box->setText(on ? QObject::tr("Yes") : QObject::tr("No")); };
    box->setChecked(checked);
    label(checked);
    QObject::connect(box, &QCheckBox::toggled, box, label);
    return box;
}

QString numberText(double value) { return QString::fromStdString(shortestNumberText(value)); }
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), int(text.size())); }
std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

bool isFreeStatus(const std::string& status) {
    const QString upper = fromUtf8(status).trimmed().toUpper();
    return upper == "FREE" || upper == "YES";
}

QTableWidgetItem* makeNumberItem(double value, bool editable) {
    auto* item = new QTableWidgetItem(numberText(value));
    item->setTextAlignment(Qt::AlignCenter);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

}  // namespace dorvane
