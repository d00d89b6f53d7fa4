// Value editors chosen by the kind of a setting, the forms built from them and
// the Optimizer page, which is one such form.

#include "gui/settings/SettingsDialog.h"

#include "config/OptimizerConfig.h"
#include "config/ParserDefinitions.h"
#include "gui/settings/EditorInputGuard.h"
#include "gui/settings/EditorTextError.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>
#include <type_traits>

namespace dorvane {

namespace {

const QStringList kChi2Forms{"Neyman", "Pearson", "MSE", "Poisson", "Gaussian"};
const QStringList kSimulatorNames{"Dummy", "SIMNRA"};

// The nine keys of a measurement method, in the order its form shows them.
const std::vector<std::string> kMethodKeyOrder{"Simulator",         "Reference_file", "File_Suffix",
                                               "File_type",         "Default_real_time", "Default_live_time",
                                               "Chi2Weight",        "Chi2_form",      "ROIs"};

// Collects every number that a ROIs value holds into one flat list, whatever shape it was stored
// in. Text is scanned for numbers, flat lists are copied, nested lists are joined row by row, and
// each string of a string list is scanned in turn. For example, rows {{10, 20}, {30, 40}} become
// 10, 20, 30, 40. Any other kind of value gives an empty list.
std::vector<double> flattenRois(const SettingValue& value) {
    std::vector<double> flat;
    std::visit(
        [&flat](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                flat = scanNumbers(v);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>> ||
                                 std::is_same_v<T, std::vector<double>>) {
                flat.assign(v.begin(), v.end());
            } else if constexpr (std::is_same_v<T, std::vector<std::vector<std::int64_t>>> ||
                                 std::is_same_v<T, std::vector<std::vector<double>>>) {
                for (const auto& row : v) flat.insert(flat.end(), row.begin(), row.end());
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                for (const auto& text : v) {
                    const auto numbers = scanNumbers(text);
                    flat.insert(flat.end(), numbers.begin(), numbers.end());
                }
            }
        },
        value);
    return flat;
}

// Converts each entry of a method's map into a setting value, so a method can be shown with the
// same table form as any other table. The returned pointer owns a new table, and the method itself
// is left unchanged.
std::shared_ptr<SettingTable> tableOfMethod(const SettingIBAMethod& method) {
    auto table = std::make_shared<SettingTable>();
    for (const auto& [key, value] : method.map) table->map[key] = toSettingValue(value);
    return table;
}

std::string textOf(const QLineEdit* field) { return toUtf8(field->text()); }

// Returns the whole number in the text, or throws EditorTextError. The message tells text that is
// out of range apart from text that is not a whole number at all, so the user sees why the value
// was refused.
std::int64_t readInteger(const std::string& text) {
    if (const auto integer = parseIntegerText(text)) return *integer;
    if (const auto reason = wholeNumberOutOfRangeReason(text)) {
        throw EditorTextError("Out of range: '" + text + "' is " + *reason + ".");
    }
    throw EditorTextError("Not a whole number: '" + text + "'.");
}

// Does the same as readInteger, but for any number. Out-of-range text and unreadable text are
// again reported with different messages.
double readNumber(const std::string& text) {
    if (const auto number = parseNumberText(text)) return *number;
    if (const auto reason = numberOutOfRangeReason(text)) {
        throw EditorTextError("Out of range: '" + text + "' is " + *reason + ".");
    }
    throw EditorTextError("Not a number: '" + text + "'.");
}

// Editors get a stretch of 3 against the key label's 2 in makeKeyLabel. In a form row the editor
// therefore takes about three fifths of the spare width, and the label takes two fifths.
void setEditorPolicy(QWidget* editor) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHorizontalStretch(3);
    editor->setSizePolicy(policy);
}

QLabel* makeKeyLabel(const std::string& key) {
    auto* label = new QLabel(fromUtf8(key) + ":");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(2);
    label->setSizePolicy(policy);
    return label;
}

// Gives every form the same look: right-aligned labels, a top-left form, fields that grow to fill
// the width, and 8 pixels between label and field.
void setUpForm(QFormLayout* form) {
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(8);
}

}  // namespace

// The sample count follows the sample list; typing into it would change nothing.
void SettingsDialog::useAsSampleCountField(QLineEdit* field) {
    field->setReadOnly(true);
    field->setToolTip(tr("The number of sample points in the list below"));
    // Only the most recent field passed here is kept in m_sampleCountField.
    m_sampleCountField = field;
}

// Builds the editor for one setting path according to the kind of its value. Each editor registers
// a getter that reads the edited value back. stored holds the original value only when the key was
// present, and it is handed to each getter registration. A ROIs leaf is always sent to the ROI
// widget after flattening, before the kind is even looked at.
QWidget* SettingsDialog::makeValueWidget(const std::string& path, const SettingValue& value, bool present) {
    const auto [prefix, leaf] = splitLastKeyPart(path);
    std::optional<SettingValue> stored;
    if (present) stored = value;
    if (leaf == "ROIs") return makeRoiWidget(prefix, flattenRois(value), stored);

    QWidget* editor = std::visit(
        [&](const auto& v) -> QWidget* {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                auto* box = new QCheckBox();
                box->setChecked(v);
                // The getters capture the widget pointer and read it only when called, so they
                // return the value as edited, not as built.
                registerGetter(path, [box] { return SettingValue(box->isChecked()); }, stored);
                return box;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                auto* field = new QLineEdit(QString::number(v));
                // readInteger runs only when the getter is called, so bad text throws
                // EditorTextError at that point, not while the form is being built.
                registerGetter(path, [field] { return SettingValue(readInteger(textOf(field))); }, stored);
                // Number_of_samples becomes the read-only sample count field whether it was stored
                // as a whole number or as a decimal one.
                if (path == "Analysis.Number_of_samples") useAsSampleCountField(field);
                return field;
            } else if constexpr (std::is_same_v<T, double>) {
                auto* field = new QLineEdit(numberText(v));
                registerGetter(path, [field] { return SettingValue(readNumber(textOf(field))); }, stored);
                if (path == "Analysis.Number_of_samples") useAsSampleCountField(field);
                return field;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return makeTextEditor(path, v, present);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                std::vector<std::string> parts;
                for (std::int64_t number : v) parts.push_back(std::to_string(number));
                // The numbers are shown on one line through joinListText and split back with
                // splitListText on reading. Every part must be a whole number, or the getter
                // throws.
                auto* field = new QLineEdit(fromUtf8(joinListText(parts)));
                registerGetter(
                    path,
                    [field] {
                        std::vector<std::int64_t> numbers;
                        for (const std::string& part : splitListText(textOf(field))) {
                            numbers.push_back(readInteger(part));
                        }
                        return SettingValue(numbers);
                    },
                    stored);
                return field;
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                std::vector<std::string> parts;
                // Each number is written with shortestNumberText, and each part is read back with
                // readNumber, which throws on bad text.
                for (double number : v) parts.push_back(shortestNumberText(number));
                auto* field = new QLineEdit(fromUtf8(joinListText(parts)));
                registerGetter(
                    path,
                    [field] {
                        std::vector<double> numbers;
                        for (const std::string& part : splitListText(textOf(field))) {
                            numbers.push_back(readNumber(part));
                        }
                        return SettingValue(numbers);
                    },
                    stored);
                return field;
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                auto* field = new QLineEdit(fromUtf8(joinListText(v)));
                registerGetter(path, [field] { return SettingValue(splitListText(textOf(field))); }, stored);
                return field;
            } else if constexpr (std::is_same_v<T, std::vector<std::vector<std::int64_t>>> ||
                                 std::is_same_v<T, std::vector<std::vector<double>>>) {
                // Nested number lists get only a read-only placeholder and register no getter
                // here.
                auto* field = new QLineEdit(tr("n/a"));
                field->setReadOnly(true);
                return field;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<SettingTable>>) {
                const std::shared_ptr<SettingTable> table = v;
                // The getter hands back the same shared table. The nested form built next
                // registers its own getters under deeper paths, one for each entry.
                registerGetter(path, [table] { return SettingValue(table); }, stored);
                return makeTableWidget(table, path);
            } else if constexpr (std::is_same_v<T, SettingIBAMethod>) {
                return makeTableWidget(tableOfMethod(v), path);
            } else {
                // Lists of records have editors of their own elsewhere; here
                // they are carried through unchanged.
                const SettingValue kept = v;
                registerGetter(path, [kept] { return kept; }, stored);
                return new QLabel(tr("n/a"));
            }
        },
        value);
    // The widget's object name is set to its setting path, so the widget can be looked up by that
    // path.
    if (editor != nullptr) editor->setObjectName(fromUtf8(path));
    return editor;
}

// Picks the editor for a text setting. A combo box is used when allowedValuesFor returns choices.
// The two default time fields get their own reader. Directory paths and method reference files get
// read-only fields. All other text gets a plain line edit.
QWidget* SettingsDialog::makeTextEditor(const std::string& path, const std::string& text, bool present) {
    std::optional<SettingValue> stored;
    if (present) stored = SettingValue(text);
    const auto [prefix, leaf] = splitLastKeyPart(path);

    const QStringList allowed = allowedValuesFor(path);
    if (!allowed.isEmpty()) {
        auto* box = new QComboBox();
        box->addItems(allowed);
        selectOrAddEntry(box, fromUtf8(text));
        EditorInputGuard::guardEditor(box);
        registerGetter(path, [box] { return SettingValue(toUtf8(box->currentText())); }, stored);
        return box;
    }

    auto* field = new QLineEdit(fromUtf8(text));
    if (leaf == "Default_real_time" || leaf == "Default_live_time") {
        registerGetter(
            path,
            [field] {
                // A time field accepts a number or free text. A blank field gives an empty string,
                // and text that parses as a number is stored as a number, so " 3600 " becomes
                // 3600. Any other text is kept trimmed.
                const std::string shown = toUtf8(field->text().trimmed());
                if (shown.empty()) return SettingValue(std::string());
                if (const auto number = parseNumberText(shown)) return SettingValue(*number);
                return SettingValue(shown);
            },
            stored);
        return field;
    }
    const bool isDirectory = path == "Analysis.Spectrum_dir" || path == "Analysis.Result_dir";
    // rfind with position 0 is a prefix test: it is true only when the path starts with
    // "IBA.Methods.".
    const bool isFile = path.rfind("IBA.Methods.", 0) == 0 && leaf == "Reference_file";
    if (isDirectory || isFile) {
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        // These fields cannot be typed into, and the dialog's event filter receives their events.
        // The field is recorded in m_dirFields or m_fileFields, and a directory field also carries
        // its setting path in the configPath property.
        field->installEventFilter(this);
        if (isDirectory) {
            m_dirFields.append(field);
            field->setProperty("configPath", fromUtf8(path));
            field->setToolTip(tr("Double-click to choose a folder"));
        } else {
            m_fileFields.append(field);
            field->setToolTip(tr("Double-click to choose a file"));
        }
    }
    registerGetter(path, [field] { return SettingValue(toUtf8(field->text())); }, stored);
    return field;
}

// Lays out a table as a form. Nested tables and methods become titled group boxes built by calling
// this method again, and other entries become label and editor rows. A null or empty table shows
// only "empty".
QWidget* SettingsDialog::makeTableWidget(const std::shared_ptr<SettingTable>& table, const std::string& path) {
    auto* container = new QWidget();
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!table || table->map.empty()) {
        layout->addWidget(new QLabel(tr("empty")));
        return container;
    }
    auto* form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    setUpForm(form);

    struct Entry {
        std::string key;
        SettingValue value;
        bool present;
    };
    std::vector<Entry> entries;
    // Method tables show the nine known keys first, in kMethodKeyOrder. A missing key is added as
    // an empty string marked not present, so every method form has the same rows. Keys outside
    // that list follow in the map's own order.
    if (path.rfind("IBA.Methods.", 0) == 0) {
        for (const std::string& key : kMethodKeyOrder) {
            auto it = table->map.find(key);
            if (it == table->map.end()) {
                entries.push_back({key, SettingValue(std::string()), false});
            } else {
                entries.push_back({key, it->second, true});
            }
        }
        for (const auto& [key, value] : table->map) {
            if (std::find(kMethodKeyOrder.begin(), kMethodKeyOrder.end(), key) == kMethodKeyOrder.end()) {
                entries.push_back({key, value, true});
            }
        }
    } else {
        // A fixed order keeps the forms from reshuffling between openings.
        std::vector<std::string> keys;
        for (const auto& entry : table->map) keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) entries.push_back({key, table->map.at(key), true});
    }

    for (const Entry& entry : entries) {
        const std::string entryPath = joinKeyPath(path, entry.key);
        std::shared_ptr<SettingTable> nested;
        // A nested table and a method are both shown as a group; a method is converted to a table
        // first.
        if (const auto* inner = std::get_if<std::shared_ptr<SettingTable>>(&entry.value)) nested = *inner;
        if (const auto* method = std::get_if<SettingIBAMethod>(&entry.value)) nested = tableOfMethod(*method);
        if (nested) {
            auto* group = new QGroupBox(fromUtf8(entry.key));
            auto* groupLayout = new QVBoxLayout(group);
            groupLayout->setContentsMargins(4, 4, 4, 4);
            groupLayout->addWidget(makeTableWidget(nested, entryPath));
            layout->addWidget(group);
            continue;
        }
        QLabel* label = makeKeyLabel(entry.key);
        label->setMinimumWidth(140);
        QWidget* editor = makeValueWidget(entryPath, entry.value, entry.present);
        // A null editor is replaced by a placeholder label, so every key still gets a row.
        if (editor == nullptr) editor = new QLabel(tr("n/a"));
        setEditorPolicy(editor);
        form->addRow(label, editor);
    }
    // When every entry became a group, the form has no rows. It was never given a parent or added
    // to a layout, so it must be deleted here to be freed.
    if (form->rowCount() > 0) {
        layout->addLayout(form);
    } else {
        delete form;
    }
    // The stretch pushes the rows and groups to the top of the container.
    layout->addStretch();
    return container;
}

// Fills a page's form from one section's values. A section holding nothing but a Methods table
// shows one group per method, sorted by name. Otherwise, keys named in keyOrder come first in that
// order, and the remaining keys follow sorted.
void SettingsDialog::populateForm(QFormLayout* form, const SettingMap& values, const std::string& prefix,
                                  const std::vector<std::string>& keyOrder) {
    // A null form is skipped, and an empty section shows a notice row instead of editors.
    if (form == nullptr) return;
    if (values.empty()) {
        form->addRow(new QLabel(tr("No config loaded.")));
        return;
    }
    if (values.size() == 1 && values.begin()->first == "Methods") {
        if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&values.begin()->second);
            table != nullptr && *table) {
            const std::string methodsPath = joinKeyPath(prefix, "Methods");
            std::vector<std::string> names;
            for (const auto& entry : (*table)->map) names.push_back(entry.first);
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                const SettingValue& entry = (*table)->map.at(name);
                const std::string entryPath = joinKeyPath(methodsPath, name);
                auto* group = new QGroupBox(fromUtf8(name));
                group->setObjectName(fromUtf8(entryPath));
                auto* groupLayout = new QVBoxLayout(group);
                groupLayout->setContentsMargins(4, 4, 4, 4);
                if (const auto* inner = std::get_if<std::shared_ptr<SettingTable>>(&entry)) {
                    groupLayout->addWidget(makeTableWidget(*inner, entryPath));
                } else if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) {
                    groupLayout->addWidget(makeTableWidget(tableOfMethod(*method), entryPath));
                } else {
                    QWidget* editor = makeValueWidget(entryPath, entry);
                    groupLayout->addWidget(editor != nullptr ? editor : new QLabel(tr("n/a")));
                }
                // The empty label puts the group in the field column, lined up with the other
                // editors.
                form->addRow(new QLabel(), group);
            }
            return;
        }
    }

    std::vector<std::string> keys;
    std::set<std::string> shown;
    for (const std::string& key : keyOrder) {
        // insert().second is false for a repeated key, so each key is listed once. For example,
        // the order {"A", "B", "A"} gives A, B. Keys in keyOrder that are missing from the values
        // are skipped.
        if (values.count(key) != 0 && shown.insert(key).second) keys.push_back(key);
    }
    std::vector<std::string> rest;
    for (const auto& entry : values) {
        if (shown.count(entry.first) == 0) rest.push_back(entry.first);
    }
    // A fixed order keeps the forms from reshuffling between openings.
    std::sort(rest.begin(), rest.end());
    keys.insert(keys.end(), rest.begin(), rest.end());

    for (const std::string& key : keys) {
        // Parameters entries are not shown in any section whose prefix begins with Analysis.
        if (prefix.rfind("Analysis", 0) == 0 && key == "Parameters") continue;
        QWidget* editor = makeValueWidget(joinKeyPath(prefix, key), values.at(key));
        if (editor == nullptr) editor = new QLabel(tr("n/a"));
        setEditorPolicy(editor);
        form->addRow(makeKeyLabel(key), editor);
    }
}

// Returns the values a text setting may take; an empty list means the setting is free text.
// Nothing is restricted until a config is loaded. For Analysis, Fit and Optimizer, the rule of the
// second path part is looked up, and only String or StringList rules with choices add to the list.
QStringList SettingsDialog::allowedValuesFor(const std::string& path) const {
    if (!m_loadedWithConfig) return {};
    const QStringList parts = fromUtf8(path).split('.');
    if (parts.size() < 2) return {};
    const QString section = parts.front();
    QStringList result;
    // Every configuration has the same rules; a default one answers for all.
    static const InputConfig rules;
    if (section == "Analysis" || section == "Fit" || section == "Optimizer") {
        const ConfigBase& target = section == "Analysis" ? static_cast<const ConfigBase&>(rules.analysis)
                                   : section == "Fit"    ? static_cast<const ConfigBase&>(rules.fit)
                                                         : static_cast<const ConfigBase&>(rules.optimizer);
        if (const SettingRule* rule = target.ruleFor(toUtf8(parts[1]))) {
            const bool textual = rule->type == SettingType::String || rule->type == SettingType::StringList;
            if (textual && rule->choices) {
                for (const std::string& choice : rule->choices->allowed) result << fromUtf8(choice);
            }
        }
    }
    // For a method's bound_strategy, the choices are replaced by kBoundStrategies. The clear drops
    // anything the rule lookup added first.
    if (section == "Optimizer" && parts.size() >= 4 && parts[1] == "Methods" && parts.back() == "bound_strategy") {
        result.clear();
        for (const std::string& strategy : kBoundStrategies) result << fromUtf8(strategy);
    }
    if (section == "IBA" && parts.size() >= 4 && parts[1] == "Methods") {
        if (parts.back() == "File_type") {
            try {
                // The installed parser definitions are listed afresh on every call, so the offered
                // File_type ids follow what is installed at the moment the form is built.
                for (const auto& definition : ParserDefinitions::listInstalled()) result << fromUtf8(definition.id);
            } catch (const std::exception&) {
                // An unreadable search folder leaves the field free text.
            }
        } else if (parts.back() == "Simulator") {
            result = kSimulatorNames;
        } else if (parts.back() == "Chi2_form") {
            result = kChi2Forms;
        }
    }
    return result;
}

// Empties a layout item by item. Each widget is hidden at once so it vanishes from view, but
// deleteLater defers its destruction until control returns to the event loop. Deleting the layout
// item afterwards frees only the item, not the widget.
void SettingsDialog::clearLayout(QVBoxLayout* layout) {
    if (layout == nullptr) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Clearing the IBA method list also calls refreshSelectionKeys.
    if (layout == m_ibaMethodList) refreshSelectionKeys();
}

void SettingsDialog::clearForm(QFormLayout* form) {
    if (form == nullptr) return;
    while (form->rowCount() > 0) form->removeRow(0);
}

void SettingsDialog::pruneWatchedFields() {
    // Called from the event filter also while a field is being destroyed: then
    // it is no longer a QLineEdit, and only isNull() looks at it without a cast.
    for (auto* list : {&m_dirFields, &m_fileFields, &m_roiFields, &m_ratioFields}) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [](const QPointer<QLineEdit>& field) { return field.isNull(); }),
                    list->end());
    }
}

// Builds the Optimizer page: a form inside a scroll area. The form is kept in m_optimizerForm and
// starts empty. With setWidgetResizable, the inner widget follows the scroll area's width, and a
// scroll bar appears only when the form is taller than the page.
QWidget* SettingsDialog::createOptimizerTab(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    m_optimizerForm = new QFormLayout(inner);
    setUpForm(m_optimizerForm);
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    return page;
}

}  // namespace dorvane
