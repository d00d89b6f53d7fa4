#include "gui/settings/SettingsWidgets.h"

#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/SettingsText.h"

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

QTableWidget* makeRowEditorTable(QWidget* parent, const QString& objectName, const QStringList& headers) {
    auto* table = new QTableWidget(0, headers.size(), parent);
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
    const QPoint inViewport = table->viewport()->mapFromGlobal(source->mapToGlobal(pos));
    const int row = table->rowAt(inViewport.y());
    if (row < 0) return;
    table->setCurrentCell(row, 0);
    QMenu menu(table);
    QAction* remove = menu.addAction(deleteText);
    if (menu.exec(source->mapToGlobal(pos)) != remove) return;
    EditorInputGuard::removeRows(table, row, row, [table, row] { table->removeRow(row); });
}

void warnWithFindings(QWidget* parent, const QString& title, const QStringList& lines) {
    constexpr int shownLines = 10;
    if (lines.size() <= shownLines) {
        QMessageBox::warning(parent, title, lines.join('\n').trimmed(), QMessageBox::Ok);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("%1 problems were found. The first %2:\n%3\n\nShow Details lists all of them.")
                        .arg(lines.size())
                        .arg(shownLines)
                        .arg(lines.mid(0, shownLines).join('\n')),
                    QMessageBox::Ok, parent);
    box.setDetailedText(lines.join('\n'));
    box.exec();
}

void warnWithLeftOut(QWidget* parent, const QString& title, const QString& heading,
                     const std::vector<LeftOutItems>& paragraphs) {
    constexpr int shownLines = 10;
    QStringList shown;
    QStringList everything;
    if (!heading.isEmpty()) {
        shown << heading;
        everything << heading;
    }
    bool shortened = false;
    for (const LeftOutItems& paragraph : paragraphs) {
        const QString reason = paragraph.reason.isEmpty() ? QString() : paragraph.reason + '\n';
        everything << reason + paragraph.lines.join('\n');
        if (paragraph.lines.size() <= shownLines) {
            shown << everything.back();
            continue;
        }
        shortened = true;
        shown << reason + paragraph.lines.mid(0, shownLines).join('\n') +
                     QStringLiteral("\n... and %1 more: Show Details lists all of them.")
                         .arg(paragraph.lines.size() - shownLines);
    }
    QMessageBox box(QMessageBox::Warning, title, shown.join(QStringLiteral("\n\n")), QMessageBox::Ok, parent);
    if (shortened) box.setDetailedText(everything.join(QStringLiteral("\n\n")));
    box.exec();
}

}  // namespace dorvane
