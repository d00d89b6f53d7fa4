#include "config/IBAConfig.h"

#include "config/ParserDefinitions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace dorvane {

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

// The chi-square forms the fit knows; a project names them in any letter case.
const std::vector<std::string>& knownChi2Forms() {
    static const std::vector<std::string> forms{"neyman", "pearson", "mse", "poisson", "gaussian"};
    return forms;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readString(ValidationReport& report, const std::string& method, const SettingIBAMethod& settings,
                       const std::string& key) {
    auto it = settings.map.find(key);
    if (it == settings.map.end()) return {};
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    report.addError(method, key, "Expected string.");
    return {};
}

// An empty array read from a file carries no element kind, so any empty list
// counts as "no regions of interest".
bool isEmptyList(const MethodSettingValue& value) {
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<bool>> || std::is_same_v<T, std::vector<std::int64_t>> ||
                          std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<std::string>> ||
                          std::is_same_v<T, std::vector<ParameterEntry>> ||
                          std::is_same_v<T, std::vector<ParameterConstraint>> ||
                          std::is_same_v<T, std::vector<SelectionMethodEntry>> ||
                          std::is_same_v<T, std::vector<std::vector<std::int64_t>>>) {
                return v.empty();
            } else {
                return false;
            }
        },
        value);
}

void checkRegionsOfInterest(ValidationReport& report, const std::string& method, SettingIBAMethod& settings) {
    MethodSettingValue& value = settings.map["ROIs"];
    if (const auto* integerRows = std::get_if<std::vector<std::vector<std::int64_t>>>(&value)) {
        std::vector<std::vector<double>> rows;
        rows.reserve(integerRows->size());
        for (const auto& row : *integerRows) rows.emplace_back(row.begin(), row.end());
        value = std::move(rows);
    } else if (isEmptyList(value)) {
        value = std::vector<std::vector<double>>{};
    } else if (!std::holds_alternative<std::vector<std::vector<double>>>(value)) {
        report.addError(method, "ROIs", "Expected list of [low, high, weight].");
        return;
    }
    const auto& rows = std::get<std::vector<std::vector<double>>>(value);
    if (std::any_of(rows.begin(), rows.end(), [](const std::vector<double>& row) { return row.size() != 3; })) {
        report.addError(method, "ROIs", "Each ROI entry must be [low, high, weight].");
        return;
    }
    // An inverted or non-finite region, or a negative weight, would turn the
    // method's chi-square into infinity or reward misfit; one that starts
    // below channel 0 would not be scored at all, whatever else it covers.
    bool rowsSound = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double low = rows[i][0];
        const double high = rows[i][1];
        const double weight = rows[i][2];
        const std::string which = "ROI " + std::to_string(i + 1) + " ";
        if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(weight)) {
            report.addError(method, "ROIs", which + "must hold finite numbers.");
        } else if (std::trunc(low) < 0.0) {
            report.addError(method, "ROIs", which + "must not start below channel 0.");
        } else if (low > high) {
            report.addError(method, "ROIs", which + "must not end before it starts.");
        } else if (weight < 0.0) {
            report.addError(method, "ROIs", which + "must not have a negative weight.");
        } else {
            continue;
        }
        rowsSound = false;
    }
    // The chi-square of a method is the weighted mean over the regions that
    // hold channels: from channel low (whole channels, from 0 up) to before
    // channel high. Without one of weight above 0 every fit of the method
    // fails, each point after its whole budget.
    const bool scored = std::any_of(rows.begin(), rows.end(), [](const std::vector<double>& row) {
        return row[2] > 0.0 && std::trunc(row[0]) >= 0.0 && std::trunc(row[1]) > std::trunc(row[0]);
    });
    if (rowsSound && !scored) {
        report.addError(method, "ROIs",
                        "No region of interest can be scored: at least one needs a weight above 0 and a channel "
                        "to cover (low from 0 up, high at least one channel above it).");
    }
}

// Chi2Weight scales the method's share of the fit: a negative weight makes
// the fit maximise the misfit, and a NaN or infinity poisons the sum. The
// default times scale the simulated spectra the same way.
void checkNonNegativeNumber(ValidationReport& report, const std::string& method, const std::string& key,
                            const MethodSettingValue& value) {
    const std::optional<double> number = numberIn(value);
    if (!number) {
        report.addError(method, key, "Expected number.");
        return;
    }
    if (!std::isfinite(*number) || *number < 0.0) {
        report.addError(method, key, key + " must be a finite number not below 0.");
    }
}

void checkMethod(ValidationReport& report, const std::string& method, SettingIBAMethod& settings) {
    const std::string fileType = readString(report, method, settings, "File_type");
    if (fileType.empty()) {
        report.addError(method, "File_type", "File_type cannot be empty.");
    } else {
        const auto installed = ParserDefinitions::listInstalled();
        const bool known = std::any_of(installed.begin(), installed.end(),
                                       [&fileType](const auto& definition) { return definition.id == fileType; });
        if (!known) report.addError(method, "File_type", "Unknown parser definition id.");
    }

    if (readString(report, method, settings, "File_Suffix").empty()) {
        report.addError(method, "File_Suffix", "File_Suffix cannot be empty.");
    }

    // Only these two simulators can be built for a fit; anything else would
    // make every evaluation of the method fail.
    if (const auto* simulator = std::get_if<std::string>(&settings.map["Simulator"])) {
        if (*simulator != "Dummy" && *simulator != "SIMNRA") {
            report.addError(method, "Simulator", "Simulator must be Dummy or SIMNRA.");
        }
    } else {
        report.addError(method, "Simulator", "Expected string.");
    }

    const std::string reference = readString(report, method, settings, "Reference_file");
    if (reference.empty()) {
        report.addError(method, "Reference_file", "Reference_file cannot be empty.");
    } else {
        std::error_code error;
        const bool present = std::filesystem::exists(std::filesystem::path(reference), error);
        if (error) {
            report.addError(method, "Reference_file", "Reference file path is invalid.");
        } else if (!present) {
            report.addError(method, "Reference_file", "Reference file does not exist.");
        }
    }

    checkRegionsOfInterest(report, method, settings);

    checkNonNegativeNumber(report, method, "Chi2Weight", settings.map["Chi2Weight"]);

    // An unknown form would score every fit of this method as infinitely bad
    // without any other sign of the mistake.
    if (const auto* form = std::get_if<std::string>(&settings.map["Chi2_form"])) {
        const auto& forms = knownChi2Forms();
        if (std::find(forms.begin(), forms.end(), lowerAscii(*form)) == forms.end()) {
            report.addError(method, "Chi2_form", "Chi2_form must be one of: neyman, pearson, mse, poisson, gaussian.");
        }
    } else {
        report.addError(method, "Chi2_form", "Expected string.");
    }

    for (const char* key : {"Default_real_time", "Default_live_time"}) {
        auto it = settings.map.find(key);
        if (it != settings.map.end()) checkNonNegativeNumber(report, method, key, it->second);
    }
}

// A spectrum file belongs to one method by its suffix: two methods with one
// suffix would read the same spectrum, and a live folder would never show a
// sample complete.
void reportSharedSuffixes(ValidationReport& report, std::map<std::string, std::vector<std::string>>& methodsBySuffix) {
    for (auto& [suffix, names] : methodsBySuffix) {
        std::sort(names.begin(), names.end());
        for (std::size_t i = 1; i < names.size(); ++i) {
            report.addError(names[i], "File_Suffix",
                            "Methods " + names.front() + " and " + names[i] + " have the same File_Suffix \"" + suffix +
                                "\"; each method needs spectrum files of its own.");
        }
    }
}

}  // namespace

IBAConfig::IBAConfig() : ConfigBase("IBA") {
    IBAConfig::defineDefaults();
    IBAConfig::defineRules();
    resetToDefaults();
}

void IBAConfig::defineDefaults() { defaults["Methods"] = std::make_shared<SettingTable>(); }

void IBAConfig::defineRules() {
    SettingRule table;
    table.type = SettingType::Table;
    table.description = "Map of method name -> settings table";
    rules["Methods"] = table;
}

ValidationReport IBAConfig::set(const SettingMap& incoming, bool strict) {
    CheckedBatch checked;
    try {
        SettingMap merged = values;
        for (const auto& [key, value] : incoming) merged[key] = value;
        checked = checkBatch(incoming, merged);
        if (strict && checked.report.hasErrors()) return checked.report;
        storePassed(incoming, merged, checked);
    } catch (const std::exception& e) {
        checked.report.addError(name, "<exception>", e.what());
    } catch (...) {
        checked.report.addError(name, "<exception>", "Unknown error during set");
    }

    const bool methodsRejected =
        std::any_of(checked.report.diagnostics.begin(), checked.report.diagnostics.end(),
                    [](const Diagnostic& d) { return d.level == 1 && d.key == "Methods"; });
    auto stored = values.find("Methods");
    if (!methodsRejected && stored != values.end()) {
        if (const auto* table = std::get_if<TablePtr>(&stored->second)) {
            stored->second = *table ? deepCopy(*table) : std::make_shared<SettingTable>();
        }
    }
    return checked.report;
}

void IBAConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    auto it = merged.find("Methods");
    if (it == merged.end()) return;
    const TablePtr& original = std::get<TablePtr>(it->second);
    if (!original) return;
    // Converted in a table of our own: the original may be held by the caller
    // or by a copy of this configuration, and must not change under them.
    TablePtr methods = deepCopy(original);
    it->second = methods;

    std::map<std::string, std::vector<std::string>> methodsBySuffix;
    bool weightless = true;
    for (auto& [methodName, entry] : methods->map) {
        SettingIBAMethod method;
        if (const auto* existing = std::get_if<SettingIBAMethod>(&entry)) {
            method = *existing;
        } else if (const auto* table = std::get_if<TablePtr>(&entry)) {
            if (!*table) continue;
            for (const auto& [key, value] : (*table)->map) {
                // Named as a section names a key it does not know; the
                // project file keeps it.
                if (!SettingIBAMethod::isKnownKey(key)) {
                    report.addWarning(name, "Methods." + methodName + "." + key, "Unknown key; will be ignored.");
                    continue;
                }
                MethodSettingValue converted;
                if (toMethodSettingValue(value, converted)) method.map[key] = std::move(converted);
            }
        } else {
            report.addError(name, methodName, "Method entry must be a table.");
            continue;
        }
        method.canonicalize();
        checkMethod(report, methodName, method);
        if (const auto* suffix = std::get_if<std::string>(&method.map["File_Suffix"]); suffix && !suffix->empty()) {
            methodsBySuffix[*suffix].push_back(methodName);
        }
        if (const auto weight = numberIn(method.map["Chi2Weight"]); !weight || *weight != 0.0) weightless = false;
        entry = std::move(method);
    }
    reportSharedSuffixes(report, methodsBySuffix);
    // A method of weight 0 may be measured beside the fitted ones; with no
    // other, every candidate scores 0 and the fit has nothing to minimise.
    if (weightless && !methods->map.empty()) {
        report.addError(name, "Chi2Weight",
                        "Every measurement method has Chi2Weight 0, so the fit has nothing to minimise; give at "
                        "least one method a weight above 0.");
    }
}

}  // namespace dorvane
