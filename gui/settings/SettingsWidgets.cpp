/*
 * Holds small helpers for the settings pages: selecting combo-box entries, a self-labelling check
 * box, conversions between numbers and UTF-8 text, centred number cells, a row-editor table with a
 * delete menu, and warning boxes built as ListingBox paragraphs. The helpers keep no state of
 * their own. The check box and table items they create have no parent.
 */
#include "gui/settings/SettingsWidgets.h"

#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/TabThroughTable.h"
#include "gui/shell/ListingBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace dorvane {

void selectOrAddEntry(QComboBox* box, const QString& text) {
    if (box == nullptr) return;
    if (text.isEmpty()) {
        const int empty = box->findText(QString(), Qt::MatchExactly);
        // An existing empty entry is preferred. Without one, the first entry is chosen, and -1 (no
        // selection) is used when the box has no entries.
        box->setCurrentIndex(empty >= 0 ? empty : (box->count() > 0 ? 0 : -1));
        return;
    }
    // Matching is exact and case-sensitive, so a stored "fit" is added as a new entry next to an
    // offered "Fit".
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
    // The box serves as the context, so the connection ends with it. The lambda keeps the text in
    // step with every later toggle.
    QObject::connect(box, &QCheckBox::toggled, box, label);
    return box;
}

QString numberText(double value) { return QString::fromStdString(shortestNumberText(value)); }
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), int(text.size())); }
std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

bool isFreeStatus(const std::string& status) {
    // The status is trimmed and upper-cased first, so " yes " and "Free" both count as free.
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

QTableWidget* makeRowEditorTable(QWidget* parent, const QString& objectName, const QStringList& headers) {
    auto* table = new TabThroughTable(0, headers.size(), parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return table;
}

void offerRowDelete(QTableWidget* table, QWidget* source, const QPoint& pos, const QString& deleteText) {
    // pos is in source's coordinates. It is mapped through global coordinates into the viewport,
    // where rowAt expects its point, so a click on a cell widget still finds its row.
    const QPoint inViewport = table->viewport()->mapFromGlobal(source->mapToGlobal(pos));
    const int row = table->rowAt(inViewport.y());
    if (row < 0) return;
    // The clicked row is made current so the user can see which row the menu refers to.
    table->setCurrentCell(row, 0);
    QMenu menu(table);
    QAction* remove = menu.addAction(deleteText);
    if (menu.exec(source->mapToGlobal(pos)) != remove) return;
    // The single row is passed as both bounds, and the lambda performs the actual removal.
    EditorInputGuard::removeRows(table, row, row, [table, row] { table->removeRow(row); });
}

void warnWithFindings(QWidget* parent, const QString& title, const QStringList& lines) {
    showListingBox(parent, QMessageBox::Warning, ListingBox{title, {findingsListing(lines)}});
}

void warnWithLeftOut(QWidget* parent, const QString& title, const QString& heading,
                     const std::vector<LeftOutItems>& paragraphs) {
    ListingBox box{title, {}};
    // The heading becomes a paragraph of its own, with one line and no reason.
    if (!heading.isEmpty()) box.paragraphs.push_back({QString(), {heading}, false});
    for (const LeftOutItems& paragraph : paragraphs) box.paragraphs.push_back({paragraph.reason, paragraph.lines, false});
    showListingBox(parent, QMessageBox::Warning, box);
}

}  // namespace dorvane
