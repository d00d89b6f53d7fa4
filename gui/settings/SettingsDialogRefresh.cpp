// Rebuilding the Parameters table from the model, and from the setups that the
// methods' reference files hold.

#include "gui/settings/SettingsDialog.h"

#include "config/ParameterEntry.h"
#include "config/TomlConversion.h"
#include "core/FitParameters.h"
#include "core/ProjectCheck.h"
#include "core/SimulatorBase.h"
#include "gui/settings/ParameterBounds.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/shell/ListingBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace dorvane {

namespace {

enum ParameterColumn { Name, Fit, Value, Lower, Upper };
constexpr int kLinkRowRole = Qt::UserRole + 1;

// Gives a method's settings whether the entry already holds them or holds them as a generic table.
// From a table it starts with an empty map and copies only the entries that toMethodSettingValue
// converts; the rest are dropped without notice. Any other variant, or a null table pointer, gives
// nullopt.
std::optional<SettingIBAMethod> methodSettingsOf(const SettingValue& entry) {
    if (const auto* method = std::get_if<SettingIBAMethod>(&entry)) return *method;
    if (const auto* table = std::get_if<std::shared_ptr<SettingTable>>(&entry); table != nullptr && *table) {
        SettingIBAMethod method;
        method.map.clear();
        for (const auto& [key, value] : (*table)->map) {
            MethodSettingValue converted;
            if (toMethodSettingValue(value, converted)) method.map[key] = converted;
        }
        method.canonicalize();
        return method;
    }
    return std::nullopt;
}

// Returns an empty string both when the key is missing and when it holds something other than a
// string. Callers read empty as "not given", as the Reference_file check does.
std::string methodText(const SettingIBAMethod& method, const char* key) {
    const auto it = method.map.find(key);
    if (it == method.map.end()) return {};
    const auto* text = std::get_if<std::string>(&it->second);
    return text != nullptr ? *text : std::string();
}

// A row of Parameters the project file gives that could not be used: what
// of it can be read, and the number cells as the file wrote them (Value,
// Lower, Upper). A field that is no number is shown as written, or empty
// where the row lacks it, which no door reads as a number: the row is
// refused until the user changes it, never fitted from a number it lacks.
struct UnusedFileRow {
    ParameterEntry read;
    std::array<QString, 3> texts;
    bool numbersUnread = false;
};

// The rows of Parameters the project file gives that could not be used and
// are not in the table, by name. A status that is neither FIXED nor FREE
// comes back empty.
std::map<std::string, UnusedFileRow> unusedFileRows(const InputConfig* loaded) {
    // A null loaded config, or one with no refused Analysis.Parameters entry, gives an empty map.
    std::map<std::string, UnusedFileRow> rows;
    if (loaded == nullptr) return rows;
    for (const SettingAsWritten& entry : loaded->settingsAsWritten()) {
        // Only the refused Parameters entry is read here, because rows the sections accepted
        // already reach the table through the stored list.
        if (entry.section != "Analysis" || entry.key != "Parameters" || !entry.refused()) continue;
        const toml::array* written = entry.written.get_as<toml::array>(entry.key);
        if (written == nullptr) continue;
        for (const toml::node& node : *written) {
            const toml::array* row = node.as_array();
            // A row counts only if it is a non-empty array whose first element is a non-empty
            // string. Anything else is skipped, since a nameless row cannot be matched to a model
            // parameter.
            const toml::value<std::string>* name = row == nullptr || row->empty() ? nullptr : row->get_as<std::string>(0);
            if (name == nullptr || name->get().empty()) continue;
            UnusedFileRow unused;
            unused.read.name = name->get();
            // Field places 1 to 3 of the row map to numbers[0] to numbers[2], so one loop fills
            // value, lower and upper in that order.
            double* const numbers[] = {&unused.read.value, &unused.read.lower, &unused.read.upper};
            for (std::size_t place = 1; place <= 3; ++place) {
                const toml::node* field = place < row->size() ? row->get(place) : nullptr;
                // A missing field and a field that toml cannot give as a double are handled the
                // same way for the number: it becomes 0.0 and the row is marked unread.
                const std::optional<double> number = field == nullptr ? std::nullopt : field->value<double>();
                *numbers[place - 1] = number.value_or(0.0);
                // For example, the row ["x", 1.5, "abc"] gives Value 1.5 shown through numberText,
                // Lower 0.0 shown as the file wrote it, and Upper 0.0 with an empty cell.
                // numbersUnread is true, so the row is refused until it is edited.
                unused.texts[place - 1] = number ? numberText(*number)
                                          : field != nullptr ? fromUtf8(tomlValueText(*field))
                                                             : QString();
                unused.numbersUnread = unused.numbersUnread || !number;
            }
            // The status is read only from a fifth element that is a string. It is spelled "FREE"
            // or "FIXED" only when isFreeStatus or isFixedStatus accepts it; otherwise it is left
            // as it was.
            const toml::value<std::string>* status = row->size() > 4 ? row->get_as<std::string>(4) : nullptr;
            if (status != nullptr && (isFreeStatus(status->get()) || isFixedStatus(status->get()))) {
                unused.read.status = isFreeStatus(status->get()) ? "FREE" : "FIXED";
            }
            // emplace keeps the first row given for a name, so a later row with the same name is
            // ignored.
            rows.emplace(unused.read.name, unused);
        }
    }
    return rows;
}

// The order here must match setupParameterNames(), because the reference loop pairs the two lists
// by index.
std::vector<double> setupValues(const SetupParameters& setup) {
    return {setup.particlesSr, setup.calibrationOffset, setup.calibrationLinear, setup.calibrationQuadratic,
            setup.fwhm,        setup.beamEnergy,        setup.beamSpread};
}

}  // namespace

// Rebuilds the table from the edited model. A value typed earlier, a status set earlier and a row
// the file could not use all survive the rebuild. When fromRefs is true, the numbers also come
// from each method's reference file, and those numbers win over typed ones.
void SettingsDialog::refreshParameters(bool fromRefs) {
    if (m_config == nullptr || m_paramTable == nullptr) return;

    std::map<std::string, ParameterEntry> previous;
    // What the number cells show, kept as typed: text that is not a number
    // stays for Save to refuse, as it would without the refresh.
    std::map<std::string, std::array<QString, 3>> previousTexts;
    // A cell that does not parse gives 0.0 in previous, while its text stays in previousTexts. The
    // parse failure therefore still shows after the refresh.
    for (int row = 0; row < m_paramTable->rowCount(); ++row) {
        const QTableWidgetItem* name = m_paramTable->item(row, Name);
        // Link rows are skipped here because they are rebuilt from Parameter_constraints, not from
        // the cells.
        if (name == nullptr || name->text().isEmpty() || name->data(kLinkRowRole).toBool()) continue;
        auto text = [this, row](int column) {
            const QTableWidgetItem* item = m_paramTable->item(row, column);
            return item != nullptr ? item->text() : QString();
        };
        auto number = [&text](int column) { return parseNumberText(toUtf8(text(column))).value_or(0.0); };
        const QTableWidgetItem* fit = m_paramTable->item(row, Fit);
        // The Fit tick is the only source of status: ticked means FREE, anything else means FIXED.
        previous[toUtf8(name->text())] = {toUtf8(name->text()), number(Value), number(Lower), number(Upper),
                                          fit != nullptr && fit->checkState() == Qt::Checked ? "FREE" : "FIXED"};
        previousTexts[toUtf8(name->text())] = {text(Value), text(Lower), text(Upper)};
    }
    // Rows a link holds keep their numbers too, and what was typed.
    for (const auto& [name, held] : m_parametersHeldByLinks) {
        // emplace lets a row visible in the table win over a held row of the same name.
        previous.emplace(name, held.entry);
        if (held.typed) previousTexts.emplace(name, *held.typed);
    }

    // The dialog's edits are applied to a copy. m_config is left unchanged whether the refresh
    // goes on or stops.
    InputConfig edited;
    edited.copyFrom(*m_config);
    // Other edits the sections refuse fall back to what the project holds;
    // the layer model cannot: its parameters are named after the layers the
    // table shows and their species (a new layer has none yet).
    QStringList layerFaults;
    for (const Diagnostic& finding : applyToConfig(edited, false)) {
        // Only level-1 findings in Layers stop the refresh. Findings from other sections fall back
        // silently to the project's values.
        if (finding.level != 1 || finding.section != "Layers") continue;
        layerFaults << fromUtf8(finding.section) + "." + fromUtf8(finding.key) + ": " + fromUtf8(finding.message);
    }
    if (!layerFaults.isEmpty()) {
        warnWithFindings(this, tr("Refresh Parameters"), layerFaults);
        // Returning here leaves the table exactly as it was.
        return;
    }

    std::map<std::string, ParameterEntry> stored;
    if (const SettingValue* value = edited.analysis.getPtr("Parameters")) {
        if (const auto* list = std::get_if<std::vector<ParameterEntry>>(value)) {
            // If a name appears twice in the stored list, the later entry wins.
            for (const auto& entry : *list) stored[entry.name] = entry;
        }
    }
    // A row the file gives that could not be used keeps what the user wrote
    // in it, the status above all: a refresh must not fit what the user fixed.
    const std::map<std::string, UnusedFileRow> fileRows = unusedFileRows(m_loadedConfig.get());
    QStringList fixedForUnknownStatus;
    // The model decides which rows exist and their order, and gives each one its default value.
    std::vector<std::pair<std::string, double>> model = get_all_parameters(edited);
    std::map<std::string, std::pair<double, double>> bounds;
    // These bounds can be replaced further down by bounds derived from reference values.
    for (const ParameterBound& bound : get_parameter_bounds(edited)) bounds[bound.name] = {bound.lower, bound.upper};

    std::map<std::string, double> referenceValues;
    if (fromRefs) {
        std::vector<std::string> methods;
        std::shared_ptr<SettingTable> table;
        if (const SettingValue* value = edited.iba.getPtr("Methods")) {
            if (const auto* held = std::get_if<std::shared_ptr<SettingTable>>(value)) table = *held;
        }
        if (table) {
            for (const auto& entry : table->map) methods.push_back(entry.first);
        }
        // Sorting fixes the order in which methods are loaded and reported, whatever order the
        // table map uses.
        std::sort(methods.begin(), methods.end());
        if (!methods.empty()) {
            // An empty cancel text gives the dialog no Cancel button. With the minimum duration
            // set, it appears only if loading takes longer than a second.
            QProgressDialog progress(tr("Reading setup parameters..."), QString(), 0, int(methods.size()), this);
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(1000);
            progress.setValue(0);
            for (const std::string& methodName : methods) {
                progress.setLabelText(tr("Loading %1 reference...").arg(fromUtf8(methodName)));
                // Lets the label and the window repaint between loads that may be slow.
                QCoreApplication::processEvents();
                // Every name in the list came from this table's keys, so at() finds it. An entry
                // that is not method settings is skipped without a warning.
                const auto method = methodSettingsOf(table->map.at(methodName));
                if (!method) continue;
                const std::string reference = methodText(*method, "Reference_file");
                // The first bad method stops the whole refresh. Reference values gathered from
                // earlier methods are dropped, and the table is not touched.
                if (reference.empty()) {
                    progress.close();
                    QMessageBox::warning(this, tr("Refresh Parameters"),
                                         tr("Reference file is empty for method %1.").arg(fromUtf8(methodName)),
                                         QMessageBox::Ok);
                    return;
                }
                if (!QFileInfo::exists(fromUtf8(reference))) {
                    progress.close();
                    QMessageBox::warning(this, tr("Refresh Parameters"),
                                         tr("Reference file not found for method %1:\n%2")
                                             .arg(fromUtf8(methodName), fromUtf8(reference)),
                                         QMessageBox::Ok);
                    return;
                }
                // A simulator that cannot read the file must not pass off
                // defaults as the file's setup.
                std::vector<double> values;
                try {
                    // The simulator is chosen by the method's Simulator text. A factory that gives
                    // nothing is reported in the same way as a file that cannot be read.
                    std::unique_ptr<SimulatorBase> simulator = m_simulatorFactory(methodText(*method, "Simulator"));
                    if (!simulator) throw std::runtime_error("No simulator is available.");
                    simulator->load(reference);
                    values = setupValues(simulator->getSetupParameters());
                } catch (const std::exception& error) {
                    progress.close();
                    QMessageBox::warning(this, tr("Refresh Parameters"),
                                         tr("Could not read the reference file of method %1:\n%2")
                                             .arg(fromUtf8(methodName), fromUtf8(error.what())),
                                         QMessageBox::Ok);
                    return;
                }
                const auto& names = setupParameterNames();
                for (std::size_t i = 0; i < names.size(); ++i) {
                    // Keys take the form method name, underscore, setup name. For example, method
                    // M and setup name S give "M_S", which is matched against the model's
                    // parameter names.
                    referenceValues[methodName + "_" + names[i]] = values[i];
                }
                progress.setValue(progress.value() + 1);
            }
        }
        // Only model parameters whose name equals a key get the reference value. Keys with no
        // model parameter are not shown.
        for (auto& [name, value] : model) {
            if (auto it = referenceValues.find(name); it != referenceValues.end()) value = it->second;
        }
        for (const auto& [name, value] : referenceValues) {
            for (const std::string& setupName : setupParameterNames()) {
                // Checks that the name ends in "_" plus the setup name and has at least one
                // character before it. For example, "M_S" against "S" has size 3 > 2 and ends in
                // "_S". The first setup name in list order that matches sets the bounds.
                if (name.size() > setupName.size() + 1 &&
                    name.compare(name.size() - setupName.size() - 1, std::string::npos, "_" + setupName) == 0) {
                    bounds[name] = setupParameterBounds(setupName, value);
                    break;
                }
            }
        }
    }

    std::vector<ParameterConstraint> links;
    if (const SettingValue* value = edited.analysis.getPtr("Parameter_constraints")) {
        if (const auto* list = std::get_if<std::vector<ParameterConstraint>>(value)) links = *list;
    }
    // Every parameter named by any link is held rather than given its own row.
    std::set<std::string> linked;
    for (const auto& link : links) linked.insert(link.parameters.begin(), link.parameters.end());
    // The links the model cannot fit as they are, found and worded as every
    // door finds and words them: a refresh rebuilds rows, never links.
    std::vector<std::string> linksToChange;
    QStringList linkFindings;
    for (const LinkNameFinding& finding : checkLinkNames(edited)) {
        // Each link appears once in linksToChange, in the order first found, while every finding
        // still adds its own line.
        if (std::find(linksToChange.begin(), linksToChange.end(), finding.link) == linksToChange.end()) {
            linksToChange.push_back(finding.link);
        }
        linkFindings << fromUtf8(findingLine({1, "Analysis", "Parameter_constraints", finding.message}));
    }
    // This is only a warning: the refresh continues and leaves the links as they are.
    if (!linksToChange.empty()) {
        showListingBox(this, QMessageBox::Warning,
                       ListingBox{tr("Parameter Constraints"),
                                  {{QString(), fromUtf8(linkAdvice(linksToChange)).split('\n'), false},
                                   {QString(), linkFindings, false}},
                                  QStringLiteral("\n")});
    }

    // Order of precedence: the previous table or held row, then the project's stored list, then a
    // file row that could not be used, and lastly the model default. Without bounds, the default
    // fills value, lower and upper alike. A known row always keeps its status, but keeps its
    // numbers only when no reference value exists for it.
    auto rowFor = [&](const std::string& name, double defaultValue) {
        ParameterEntry entry{name, defaultValue, defaultValue, defaultValue, "FREE"};
        if (auto b = bounds.find(name); b != bounds.end()) {
            entry.lower = b->second.first;
            entry.upper = b->second.second;
        }
        const bool fromReference = referenceValues.count(name) != 0;
        const ParameterEntry* known = nullptr;
        if (auto it = previous.find(name); it != previous.end()) {
            known = &it->second;
        } else if (auto s = stored.find(name); s != stored.end()) {
            known = &s->second;
        } else if (auto file = fileRows.find(name); file != fileRows.end()) {
            // A file row is returned as read. Its numbers are not replaced by bounds or by
            // reference values.
            entry = file->second.read;
            // Its cells show what the file wrote where it wrote no number.
            if (file->second.numbersUnread) previousTexts.emplace(name, file->second.texts);
            if (entry.status.empty()) {
                // A refresh must never start fitting a parameter whose status could not be read.
                // The row is shown FIXED and listed for the warning below.
                entry.status = "FIXED";
                fixedForUnknownStatus << fromUtf8(name);
            }
            return entry;
        }
        if (known != nullptr) {
            entry.status = known->status;
            if (!fromReference) {
                entry.value = known->value;
                entry.lower = known->lower;
                entry.upper = known->upper;
            }
        }
        return entry;
    };

    {
        // Blocks the table's signals while rows are removed and added, so handlers do not react to
        // each cell being filled.
        const QSignalBlocker blocker(m_paramTable);
        m_paramTable->setRowCount(0);
        // Held rows are rebuilt from scratch. Typed text is kept only when no reference value
        // replaced the number.
        m_parametersHeldByLinks.clear();
        for (const auto& [name, defaultValue] : model) {
            if (linked.count(name) != 0) {
                HeldRow held{rowFor(name, defaultValue), std::nullopt};
                const auto typed = previousTexts.find(name);
                if (typed != previousTexts.end() && referenceValues.count(name) == 0) held.typed = typed->second;
                m_parametersHeldByLinks[name] = held;
                continue;
            }
            appendParameterRow(rowFor(name, defaultValue), false);
        }
        // Link rows always come after every parameter row, and each one is marked as a link row.
        for (const auto& link : links) {
            appendParameterRow({link.name, link.value, link.lower, link.upper, link.status}, true);
        }
        // Cell text typed earlier, or written in the file, replaces the number shown, so text that
        // is not a number is still refused on Save. Reference-filled rows keep their new numbers.
        for (int row = 0; row < m_paramTable->rowCount(); ++row) {
            const QTableWidgetItem* name = m_paramTable->item(row, Name);
            if (name == nullptr || name->data(kLinkRowRole).toBool()) continue;
            const std::string parameter = toUtf8(name->text());
            const auto typed = previousTexts.find(parameter);
            if (typed == previousTexts.end() || referenceValues.count(parameter) != 0) continue;
            for (int column : {Value, Lower, Upper}) {
                // column - Value gives indexes 0, 1 and 2 for the Value, Lower and Upper columns.
                m_paramTable->item(row, column)->setText(typed->second[column - Value]);
            }
        }
    }
    if (!fixedForUnknownStatus.isEmpty()) {
        // The list is cleaned of duplicates so that each name is listed once in the warning.
        fixedForUnknownStatus.removeDuplicates();
        showListingBox(this, QMessageBox::Warning,
                       ListingBox{tr("Refresh Parameters"),
                                  {{QString(),
                                    {tr("The project file gives these parameters a status that is neither FIXED nor "
                                        "FREE; they are shown FIXED. Tick Fit for each one to be fitted:")},
                                    false},
                                   {QString(), fixedForUnknownStatus, true}},
                                  QStringLiteral("\n")});
    }
    updateFittableParameterCount();
    resizeParameterTableColumns();
    refreshSelectionKeys();
    // Resizes the columns again once control returns to the event loop, after the first resize
    // made while the rows were still new.
    QTimer::singleShot(0, this, [this] { resizeParameterTableColumns(); });
}

}  // namespace dorvane
