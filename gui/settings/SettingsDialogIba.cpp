// The IBA page: one group per measurement method, adding, renaming and
// deleting methods, and the regions of interest.

#include "gui/settings/SettingsDialog.h"

#include "config/IBAConfig.h"
#include "config/ParserDefinitions.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane {

namespace {

// Key prefix for groups built from a "Methods" table and for every method added here; a group's
// path is this prefix plus its name, so a method named Gold lives at "IBA.Methods.Gold" and its
// editors at paths below that.
const std::string kMethodsPrefix = "IBA.Methods.";
// The name under which the project held a method's group when the dialog
// loaded it; a group added since has none.
constexpr const char* kLoadedMethod = "loadedMethod";

// Turns an entry into a method table. A stored table comes back as the same shared pointer. A
// SettingIBAMethod is copied key by key into a new table through toSettingValue. Any other kind of
// value gives nullptr, which callers read as "not a method".
std::shared_ptr<SettingTable> tableFromEntry(const SettingValue& entry) {
    if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry)) return *table;
    if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) {
        auto table = std::make_shared<SettingTable>();
        for (const auto& [key, value] : method->map) table->map[key] = toSettingValue(value);
        return table;
    }
    return nullptr;
}

// Spreads the regions' lower and upper bounds as whole channels.
QSpinBox* makeChannelBox(double value) {
    auto* box = new QSpinBox();
    box->setRange(0, 1000000000);
    // Rounds to the nearest channel and clamps into the box's 0 to 1e9 range before the int cast,
    // so the cast never sees a value outside int: 249.6 shows 250 and -3 shows 0.
    box->setValue(static_cast<int>(std::max(0.0, std::min(1e9, std::round(value)))));
    return box;
}

}  // namespace

// Builds the page as a scrolling column of method groups with the add button below it.
// m_ibaMethodList is the layout that every other method here fills, scans and empties, so this
// must run before populateIbaMethods or any add.
QWidget* SettingsDialog::createIbaTab(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName("ibaMethodList");
    m_ibaMethodList = new QVBoxLayout(inner);
    // Keeps the groups packed at the top when they fill less than the visible height.
    m_ibaMethodList->setAlignment(Qt::AlignTop);
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    auto* add = new QPushButton(tr("Add IBA Method"), page);
    add->setObjectName("addIbaMethodButton");
    connect(add, &QPushButton::clicked, this, [this] { guarded(tr("Add IBA Method"), [this] { addIbaMethod(); }); });
    layout->addWidget(add);
    return page;
}

// Walks the list layout in order and keeps only the widgets that are group boxes, so the "No
// config loaded." label and any item without a widget are skipped. The result is empty when the
// page was never built.
std::vector<QGroupBox*> SettingsDialog::ibaMethodGroups() const {
    std::vector<QGroupBox*> groups;
    if (m_ibaMethodList == nullptr) return groups;
    for (int i = 0; i < m_ibaMethodList->count(); ++i) {
        if (auto* group = qobject_cast<QGroupBox*>(m_ibaMethodList->itemAt(i)->widget())) groups.push_back(group);
    }
    return groups;
}

// Reads the values in one of two shapes. A map whose only key is a non-null "Methods" table gives
// one group per method under IBA.Methods.<name>, each tagged as loaded. Anything else gives one
// group per top-level key under IBA.<key>: a method table for table-like entries and a single
// value editor for the rest. An empty map shows only a label.
void SettingsDialog::populateIbaMethods(const SettingMap& values) {
    if (m_ibaMethodList == nullptr) return;
    if (values.empty()) {
        m_ibaMethodList->addWidget(new QLabel(tr("No config loaded.")));
        return;
    }
    const auto methods = values.find("Methods");
    if (values.size() == 1 && methods != values.end() &&
        std::holds_alternative<std::shared_ptr<SettingTable>>(methods->second) &&
        std::get<std::shared_ptr<SettingTable>>(methods->second)) {
        const auto& table = *std::get<std::shared_ptr<SettingTable>>(methods->second);
        std::vector<std::string> names;
        for (const auto& entry : table.map) names.push_back(entry.first);
        // Groups appear in name order, whatever order the table's map iterates in.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (auto methodTable = tableFromEntry(table.map.at(name))) {
                QGroupBox* group = addIbaMethodGroup(fromUtf8(name), methodTable, kMethodsPrefix + name);
                // The tag keeps the name the project knew, which a rename leaves alone, so
                // loadedMethodsNow can pair it with the group's current title.
                if (group != nullptr) group->setProperty(kLoadedMethod, fromUtf8(name));
            }
        }
    } else {
        for (const auto& [key, value] : values) {
            if (auto table = tableFromEntry(value)) {
                // These groups carry no loaded tag, so loadedMethodsNow reports nothing about
                // them.
                addIbaMethodGroup(fromUtf8(key), table, joinKeyPath("IBA", key));
                continue;
            }
            // A plain value gets a group with no methodPath property and no context menu.
            // ibaMethodGroups still returns it, so its title counts as a taken name for new
            // methods and renames.
            auto* group = new QGroupBox(fromUtf8(key));
            auto* form = new QVBoxLayout(group);
            form->setContentsMargins(4, 4, 4, 4);
            form->addWidget(new QLabel(tr("Value:")));
            QWidget* editor = makeValueWidget(joinKeyPath("IBA", key), value);
            form->addWidget(editor != nullptr ? editor : new QLabel(tr("n/a")));
            m_ibaMethodList->addWidget(group);
        }
    }
    // Plain-value groups do not pass through addIbaMethodGroup, so this call covers them once all
    // groups are in.
    refreshSelectionKeys();
}

// Records the path twice. The "methodPath" property is what rename and delete read to find the
// method's getters and ROI entries; the object name is how editors are found. A right-click on the
// group opens showIbaMethodMenu with the group as sender. Returns nullptr only when the page was
// never built.
QGroupBox* SettingsDialog::addIbaMethodGroup(const QString& title, const std::shared_ptr<SettingTable>& table,
                                             const std::string& path) {
    if (m_ibaMethodList == nullptr) return nullptr;
    auto* group = new QGroupBox(title);
    group->setCheckable(false);
    group->setProperty("methodPath", fromUtf8(path));
    group->setObjectName(fromUtf8(path));
    group->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(group, &QWidget::customContextMenuRequested, this,
            [this] { guarded(tr("IBA Method"), [this] { showIbaMethodMenu(); }); });
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(makeTableWidget(table, path));
    layout->addStretch();
    m_ibaMethodList->addWidget(group);
    refreshSelectionKeys();
    return group;
}

// Maps each method name in the loaded project's Methods table to the title its group has now, or
// to nothing when no group is tagged with that name. With loaded methods A and B, A renamed to C
// and B deleted, the result is {A: "C", B: nothing}. The map is empty when no project is loaded.
std::map<std::string, std::optional<std::string>> SettingsDialog::loadedMethodsNow() const {
    std::map<std::string, std::optional<std::string>> now;
    if (m_loadedConfig == nullptr) return now;
    if (const SettingValue* methods = m_loadedConfig->iba.getPtr("Methods")) {
        if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(methods); table && *table) {
            for (const auto& entry : (*table)->map) now[entry.first] = std::nullopt;
        }
    }
    for (QGroupBox* group : ibaMethodGroups()) {
        const QVariant loaded = group->property(kLoadedMethod);
        if (loaded.isValid()) now[toUtf8(loaded.toString())] = toUtf8(group->title().trimmed());
    }
    return now;
}

// Builds a new method's settings. File_type is the id of the first installed parser when listing
// finds any, else the built-in format name. The single region from 250 to 2200 with weight 1
// matches the one makeRoiWidget falls back to.
std::shared_ptr<SettingTable> SettingsDialog::makeDefaultIbaMethod() {
    auto table = std::make_shared<SettingTable>();
    std::string parser = "ascii_channel_counts";
    try {
        const auto installed = ParserDefinitions::listInstalled();
        if (!installed.empty()) parser = installed.front().id;
    } catch (const std::exception&) {
        // No readable search folder: the built-in format name stands.
    }
    table->map["File_Suffix"] = std::string("RBS.dat");
    table->map["File_type"] = parser;
    table->map["Simulator"] = std::string("Dummy");
    table->map["Reference_file"] = std::string();
    table->map["ROIs"] = std::vector<std::vector<double>>{{250.0, 2200.0, 1.0}};
    table->map["Chi2Weight"] = 1.0;
    table->map["Chi2_form"] = std::string("Neyman");
    table->map["Default_real_time"] = std::string();
    table->map["Default_live_time"] = std::string();
    return table;
}

void SettingsDialog::addIbaMethodNamed(const std::string& baseName) {
    std::vector<std::string> taken;
    for (QGroupBox* group : ibaMethodGroups()) taken.push_back(toUtf8(group->title().trimmed()));
    // The taken list holds every group's trimmed title, plain-value groups included, so the new
    // name differs from all of them by uniqueName's rule.
    const std::string name = uniqueName(baseName, taken);
    // Always placed under IBA.Methods., even when the loaded groups use the IBA.<key> form.
    addIbaMethodGroup(fromUtf8(name), makeDefaultIbaMethod(), kMethodsPrefix + name);
}

void SettingsDialog::addIbaMethod() { addIbaMethodNamed("IBA"); }

void SettingsDialog::showIbaMethodMenu() {
    // The group whose context-menu signal called this. When called any other way it is null, and
    // only Add does anything.
    auto* group = qobject_cast<QGroupBox*>(sender());
    QMenu menu(this);
    QAction* add = menu.addAction(tr("Add Method"));
    QAction* rename = menu.addAction(tr("Rename Method"));
    QAction* remove = menu.addAction(tr("Delete This Method"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == add) {
        // The base name is translated text, so the new name follows the interface language.
        addIbaMethodNamed(toUtf8(tr("NewMethod")));
    } else if (chosen == rename && group != nullptr) {
        renameIbaMethod(group);
    } else if (chosen == remove && group != nullptr) {
        deleteIbaMethod(group);
    }
}

void SettingsDialog::renameIbaMethod(QGroupBox* group) {
    if (group == nullptr) return;
    bool ok = false;
    const QString answer = QInputDialog::getText(this, tr("Rename Method"), tr("Method name:"), QLineEdit::Normal,
                                                 group->title(), &ok)
                               .trimmed();
    // Cancel, an empty answer after trimming, or the unchanged title ends the rename with nothing
    // changed.
    if (!ok || answer.isEmpty() || answer == group->title()) return;
    // A dot would split the method's key paths, and a taken name would merge
    // two methods' settings.
    if (answer.contains('.')) {
        QMessageBox::warning(this, tr("Rename Method"),
                             tr("A method name cannot contain \".\": %1").arg(answer), QMessageBox::Ok);
        return;
    }
    for (QGroupBox* other : ibaMethodGroups()) {
        if (other != group && other->title().trimmed() == answer) {
            QMessageBox::warning(this, tr("Rename Method"), tr("A method named %1 already exists.").arg(answer),
                                 QMessageBox::Ok);
            return;
        }
    }
    // The title changes before the path check, so a group without a methodPath, such as a
    // plain-value group, is renamed in title only.
    group->setTitle(answer);
    const std::string oldPath = toUtf8(group->property("methodPath").toString());
    if (oldPath.empty()) return;
    const auto dot = oldPath.rfind('.');
    // Only the last dot-separated segment is replaced: "IBA.Methods.Old" becomes
    // "IBA.Methods.New", and a path with no dot becomes the bare new name.
    const std::string newPath = dot == std::string::npos ? toUtf8(answer) : oldPath.substr(0, dot + 1) + toUtf8(answer);
    group->setProperty("methodPath", fromUtf8(newPath));
    group->setObjectName(fromUtf8(newPath));

    // Keys are gathered first and put back after the walk, so a renamed key inserted mid-walk is
    // never met again and moved a second time. Each key keeps its tail:
    // "IBA.Methods.Old.File_type" becomes "IBA.Methods.New.File_type".
    std::vector<std::pair<std::string, RegisteredEditor>> moved;
    for (auto it = m_getters.begin(); it != m_getters.end();) {
        if (isKeyPathWithin(it->first, oldPath)) {
            moved.emplace_back(newPath + it->first.substr(oldPath.size()), std::move(it->second));
            it = m_getters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, editor] : moved) m_getters[path] = std::move(editor);

    std::vector<std::pair<std::string, RoiEntry>> movedRois;
    for (auto it = m_roiLists.begin(); it != m_roiLists.end();) {
        if (isKeyPathWithin(it->first, oldPath)) {
            movedRois.emplace_back(newPath + it->first.substr(oldPath.size()), std::move(it->second));
            it = m_roiLists.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, entry] : movedRois) {
        // The field's roiPath must follow, since its getter looks its list up by that property.
        if (entry.field) entry.field->setProperty("roiPath", fromUtf8(path));
        m_roiLists[path] = std::move(entry);
    }
    // Editors are found by their key paths, so their names follow too.
    for (QWidget* editor : group->findChildren<QWidget*>()) {
        const std::string name = toUtf8(editor->objectName());
        // Editors with no object name, or one outside the old path, keep their names.
        if (!name.empty() && isKeyPathWithin(name, oldPath)) {
            editor->setObjectName(fromUtf8(newPath + name.substr(oldPath.size())));
        }
    }
    refreshSelectionKeys();
}

// Asks first, with No as the default. Dropping the getters and ROI entries under the method's path
// leaves none of its editors answering for a key any more.
void SettingsDialog::deleteIbaMethod(QGroupBox* group) {
    if (group == nullptr || m_ibaMethodList == nullptr) return;
    const auto answer =
        QMessageBox::question(this, tr("Delete Method"),
                              tr("Delete the measurement method %1 and all of its settings?").arg(group->title()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    const std::string path = toUtf8(group->property("methodPath").toString());
    if (!path.empty()) {
        for (auto it = m_getters.begin(); it != m_getters.end();) {
            it = isKeyPathWithin(it->first, path) ? m_getters.erase(it) : std::next(it);
        }
        for (auto it = m_roiLists.begin(); it != m_roiLists.end();) {
            it = isKeyPathWithin(it->first, path) ? m_roiLists.erase(it) : std::next(it);
        }
    }
    const int index = m_ibaMethodList->indexOf(group);
    if (index >= 0) {
        // Deleting the taken layout item frees only the item, not the group. The group is hidden
        // and passed to deleteLater because this can run from the group's own context-menu signal,
        // and deleteLater waits until control is back in the event loop.
        delete m_ibaMethodList->takeAt(index);
        group->hide();
        group->deleteLater();
    }
    refreshSelectionKeys();
}

// Shows the method's regions as read-only text; the field's events reach this dialog's event
// filter. An empty list becomes the default region, and any list is padded with zeros to whole
// triples of lower, upper and weight: [100, 200, 1, 300] becomes [100, 200, 1, 300, 0, 0]. The
// flat list kept in m_roiLists under the method path is the one editRois changes.
QWidget* SettingsDialog::makeRoiWidget(const std::string& methodPath, const std::vector<double>& flat,
                                       std::optional<SettingValue> stored) {
    std::vector<double> list = flat.empty() ? std::vector<double>{250.0, 2200.0, 1.0} : flat;
    while (list.size() % 3 != 0) list.push_back(0.0);
    auto* field = new QLineEdit(fromUtf8(formatRoiList(list)));
    field->setReadOnly(true);
    field->setCursor(Qt::PointingHandCursor);
    field->installEventFilter(this);
    field->setProperty("roiPath", fromUtf8(methodPath));
    field->setObjectName(fromUtf8(joinKeyPath(methodPath, "ROIs")));
    field->setToolTip(tr("Click to edit the regions of interest"));
    m_roiFields.append(field);
    m_roiLists[methodPath] = RoiEntry{list, field};

    // The getter looks the list up by the group's current path, so a renamed
    // method keeps its regions.
    QPointer<QLineEdit> guard(field);
    registerGetter(
        joinKeyPath(methodPath, "ROIs"),
        [this, guard] {
            // Once the field is destroyed, or its path has no entry, the getter reports no
            // regions.
            if (!guard) return SettingValue(std::vector<std::vector<double>>{});
            const auto it = m_roiLists.find(toUtf8(guard->property("roiPath").toString()));
            if (it == m_roiLists.end()) return SettingValue(std::vector<std::vector<double>>{});
            return SettingValue(roiRows(it->second.flat));
        },
        stored);
    return field;
}

// Edits a copy of the method's list in a modal table with one row per triple; Cancel leaves the
// stored list as it was. On OK, every row's three cells are read back in order into a new flat
// list, which replaces the stored one and the field's text.
void SettingsDialog::editRois(const std::string& methodPath) {
    auto found = m_roiLists.find(methodPath);
    if (found == m_roiLists.end()) return;
    const std::vector<double> flat = found->second.flat;

    QDialog editor(this);
    editor.setWindowTitle(tr("Edit ROIs"));
    editor.setObjectName("roiEditor");
    EditorInputGuard::guardDialog(&editor);
    auto* layout = new QVBoxLayout(&editor);
    QTableWidget* table = makeRowEditorTable(&editor, QStringLiteral("roiTable"), {tr("Lower"), tr("Upper"), tr("Weight")});
    auto offerDelete = [table](QWidget* source, const QPoint& pos) {
        offerRowDelete(table, source, pos, QObject::tr("Delete ROI"));
    };
    auto addRow = [table, offerDelete](double lower, double upper, double weight) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto* lowerBox = makeChannelBox(lower);
        auto* upperBox = makeChannelBox(upper);
        auto* weightBox = new QDoubleSpinBox();
        weightBox->setRange(0.0, 1e9);
        weightBox->setDecimals(4);
        weightBox->setValue(weight);
        // Untouched numbers keep their stored digits.
        lowerBox->setProperty("exact", lower);
        upperBox->setProperty("exact", upper);
        weightBox->setProperty("exact", weight);
        // Each box may show a rounded value, so the value as shown is recorded after setValue. A
        // lower bound of 250.4 shows 250: left at 250 it is saved as 250.4, while a typed 251 is
        // saved as 251.
        weightBox->setProperty("shownAtOpen", weightBox->value());
        lowerBox->setProperty("shownAtOpen", lowerBox->value());
        upperBox->setProperty("shownAtOpen", upperBox->value());
        int column = 0;
        for (QWidget* cell : {static_cast<QWidget*>(lowerBox), static_cast<QWidget*>(upperBox),
                              static_cast<QWidget*>(weightBox)}) {
            EditorInputGuard::guardEditor(cell);
            cell->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(cell, &QWidget::customContextMenuRequested, table,
                             [cell, offerDelete](const QPoint& pos) { offerDelete(cell, pos); });
            table->setCellWidget(row, column++, cell);
        }
    };
    connect(table, &QTableWidget::customContextMenuRequested, &editor,
            [table, offerDelete](const QPoint& pos) { offerDelete(table->viewport(), pos); });
    const std::size_t triples = flat.size() / 3;
    // An empty list still gives one row of 0, 0, 1. A last triple cut short takes its upper bound
    // from its lower bound and a weight of 1.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, triples); ++i) {
        const double lower = 3 * i < flat.size() ? flat[3 * i] : 0.0;
        const double upper = 3 * i + 1 < flat.size() ? flat[3 * i + 1] : lower;
        const double weight = 3 * i + 2 < flat.size() ? flat[3 * i + 2] : 1.0;
        addRow(lower, upper, weight);
    }
    layout->addWidget(table);
    auto* add = new QPushButton(tr("Add ROI"), &editor);
    layout->addWidget(add);
    connect(add, &QPushButton::clicked, &editor, [addRow] { addRow(0.0, 0.0, 1.0); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &editor);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    if (editor.exec() != QDialog::Accepted) return;

    auto exactValue = [](QWidget* cell) -> double {
        double shown = 0.0;
        if (auto* spin = qobject_cast<QSpinBox*>(cell)) shown = spin->value();
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(cell)) shown = spin->value();
        // A cell whose shown value matches its value at open gives back the exact stored number;
        // any other cell gives what it shows. Changing a value and then setting it back counts as
        // untouched.
        return shown == cell->property("shownAtOpen").toDouble() ? cell->property("exact").toDouble() : shown;
    };
    std::vector<double> edited;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column) edited.push_back(exactValue(table->cellWidget(row, column)));
    }
    // Looked up again because the dialog's event loop ran in between. If the entry has gone
    // meanwhile, the edits are dropped.
    found = m_roiLists.find(methodPath);
    if (found == m_roiLists.end()) return;
    found->second.flat = edited;
    if (found->second.field) found->second.field->setText(fromUtf8(formatRoiList(edited)));
}

}  // namespace dorvane
