#include "gui/shell/ProjectFile.h"

#include "config/AtomicFile.h"
#include "config/InputConfig.h"
#include "core/Fnv1aHash.h"
#include "core/ResultsDocument.h"
#include "core/SampleName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvane {

namespace {

// Integers beyond this magnitude do not convert to a double exactly.
constexpr std::int64_t largestExactInteger = 9007199254740992;  // 2^53

bool isFinished(const ResultRepository::EntryMap& snapshot, const std::string& sample) {
    const auto found = snapshot.find(sample);
    return found != snapshot.end() && found->second != nullptr && found->second->status == FitStatus::Finished;
}

double readChi2(const toml::node* node) {
    if (node != nullptr) {
        if (const auto* number = node->as_floating_point()) return number->get();
        if (const auto* integer = node->as_integer()) {
            const std::int64_t value = integer->get();
            if (value >= -largestExactInteger && value <= largestExactInteger) return static_cast<double>(value);
        }
    }
    return std::numeric_limits<double>::infinity();
}

FitStatus readStatus(const toml::node* node) {
    const auto* text = node != nullptr ? node->as_string() : nullptr;
    return text != nullptr ? fitStatusFromText(text->get()) : FitStatus::Running;
}

// A float as the TOML formatter writes it: nan, inf or -inf, else 17
// significant digits in the C locale's %g form, with ".0" added when that
// shows neither a decimal point nor an exponent. toml++ gets there through a
// string stream per value, which dominates writing a large map.
struct TomlFloat {
    double value;
};

std::ostream& operator<<(std::ostream& out, TomlFloat number) {
    if (std::isnan(number.value)) return out << "nan";
    if (std::isinf(number.value)) return out << (number.value < 0 ? "-inf" : "inf");
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), number.value, std::chars_format::general, 17);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out << digits;
    if (digits.find_first_of(".eE") == std::string_view::npos) out << ".0";
    return out;
}

// Keys as the formatter writes them (bare, or quoted when they must be),
// worked out once per distinct key: the same few names recur in every row.
class FormattedKeys {
public:
    const std::string& operator()(const std::string& key) {
        auto found = m_texts.find(key);
        if (found != m_texts.end()) return found->second;
        std::ostringstream line;
        line << toml::toml_formatter{toml::table{{key, 0}}};
        std::string text = line.str();
        text.resize(text.rfind(" = 0"));
        return m_texts.emplace(key, std::move(text)).first->second;
    }

private:
    std::unordered_map<std::string, std::string> m_texts;
};

// One sub-table of a row: its header, then its keys in sorted order.
void writeNumberTable(std::ostream& text, const char* header, const std::unordered_map<std::string, double>& values,
                      FormattedKeys& keys) {
    std::vector<const std::pair<const std::string, double>*> sorted;
    sorted.reserve(values.size());
    for (const auto& value : values) sorted.push_back(&value);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    text << "\n\n" << header;
    for (const auto* value : sorted) text << "\n    " << keys(value->first) << " = " << TomlFloat{value->second};
}

// Where `relative`, taken from `folder`, leads. A ".." goes up from where the
// path so far really is: after a symbolic link that is the parent of the
// link's target, not the folder holding the link, so dropping "name/.."
// textually could name another folder. The parts up to the last ".." are
// therefore resolved on disk; the parts after it are kept as written, so a
// link the user named stays a link in the rewritten path.
std::filesystem::path resolvedAsTheSystemDoes(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    namespace fs = std::filesystem;
    fs::path upToLastParent;
    fs::path afterLastParent;
    for (const fs::path& part : relative) {
        afterLastParent /= part;
        if (part == "..") {
            upToLastParent /= afterLastParent;
            afterLastParent.clear();
        }
    }
    fs::path start = folder;
    if (!upToLastParent.empty()) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(folder / upToLastParent, error);
        if (!error) start = resolved;
        else afterLastParent = upToLastParent / afterLastParent;
    }
    return (start / afterLastParent).lexically_normal();
}

// A row of a file as the TOML formatter lays it out among the others: what
// it writes of an array of tables holding that row alone, without the line
// break at its end.
std::string fileRowText(const toml::table& row) {
    std::ostringstream text;
    text << toml::toml_formatter{toml::table{{"BatchResults", toml::array{row}}}};
    std::string written = text.str();
    while (!written.empty() && written.back() == '\n') written.pop_back();
    return written;
}

// Whether the entry read from a result row writes that row again: the row
// holds the keys an entry writes and nothing else, each of the type the
// writer gives it (a float chi-square and float values, an integer count of
// evaluations). What the program does not know of a row, or reads as
// another type (EvalCount = 3.7 reads as 0), would be lost by writing the
// entry.
bool entryWritesRowAgain(const toml::table& row) {
    const auto floatsOnly = [](const toml::node* node) {
        const toml::table* table = node != nullptr ? node->as_table() : nullptr;
        if (table == nullptr) return false;
        for (auto&& [key, value] : *table) {
            if (!value.is_floating_point()) return false;
        }
        return true;
    };
    return row.size() == 6 && row.get_as<std::string>("Sample") != nullptr &&
           row.get_as<std::string>("Status") != nullptr && row.get_as<double>("Chi2") != nullptr &&
           row.get_as<std::int64_t>("EvalCount") != nullptr && floatsOnly(row.get("Breakdown")) &&
           floatsOnly(row.get("Parameters"));
}

const toml::array* batchResultsOf(const toml::table& root) {
    if (const toml::array* rows = root.get_as<toml::array>("BatchResults")) return rows;
    if (const toml::table* config = root.get_as<toml::table>("Config")) return config->get_as<toml::array>("BatchResults");
    return nullptr;
}

}  // namespace

bool keepsHeldResult(const ResultEntry& held, FitStatus now) {
    if (held.status != FitStatus::Finished) return false;
    return now == FitStatus::InQueue || now == FitStatus::Running || now == FitStatus::Aborted;
}

bool writesHeldResult(const ResultEntry& held, FitStatus now) {
    if (keepsHeldResult(held, now)) return true;
    return fitHasEnded(held.status) && (now == FitStatus::InQueue || now == FitStatus::Running);
}

std::vector<ResultRow> heldResultRows(const ResultRepository::EntryMap* snapshot,
                                      const std::vector<std::string>& sampleList, const HeldResults& held,
                                      const RowsAsRead& asRead) {
    std::vector<ResultRow> rows;
    if (snapshot == nullptr) return rows;
    // The file's row of the point, while the entry is the one stored for it.
    const auto rowAsRead = [&](const std::string& sample, const ResultEntry& entry) -> std::shared_ptr<const toml::table> {
        const auto read = asRead.find(sample);
        return read != asRead.end() && read->second.sequence == entry.sequence ? read->second.fileRow : nullptr;
    };
    // The result a point holds now; nothing when it has none to write.
    const auto resultOf = [&](const std::string& sample, const ResultEntry* entry) -> std::optional<RowEntry> {
        if (entry == nullptr) return std::nullopt;
        const auto kept = held.find(sample);
        if (kept != held.end() && kept->second != nullptr) {
            const bool waits = entry->status == FitStatus::InQueue || entry->status == FitStatus::Running;
            std::shared_ptr<const toml::table> read = rowAsRead(sample, *kept->second);
            if ((read != nullptr && waits) || writesHeldResult(*kept->second, entry->status)) {
                return RowEntry(*kept->second, std::move(read));
            }
        }
        if (auto read = rowAsRead(sample, *entry)) return RowEntry(*entry, std::move(read));
        if (fitHasEnded(entry->status)) return RowEntry(*entry);
        return std::nullopt;
    };
    std::unordered_set<std::string> listed;
    for (const std::string& sample : sampleList) {
        const auto found = snapshot->find(sample);
        std::optional<RowEntry> entry = resultOf(sample, found == snapshot->end() ? nullptr : found->second.get());
        if (!entry) continue;
        rows.emplace_back(sample, std::move(*entry));
        listed.insert(sample);
    }
    const std::size_t firstUnlisted = rows.size();
    for (const auto& [sample, stored] : *snapshot) {
        if (listed.count(sample) != 0) continue;
        if (std::optional<RowEntry> entry = resultOf(sample, stored.get())) rows.emplace_back(sample, std::move(*entry));
    }
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(firstUnlisted), rows.end(),
              [](const ResultRow& a, const ResultRow& b) { return a.first < b.first; });
    return rows;
}

int countFinishedSamples(const ResultRepository::EntryMap* snapshot, const std::vector<std::string>& sampleList) {
    if (snapshot == nullptr) return 0;
    return static_cast<int>(std::count_if(sampleList.begin(), sampleList.end(),
                                          [&](const std::string& sample) { return isFinished(*snapshot, sample); }));
}

toml::table batchResultTable(const std::string& sample, const ResultEntry& entry) {
    toml::table row;
    row.insert_or_assign("Sample", sample);
    row.insert_or_assign("Chi2", entry.chi2);
    row.insert_or_assign("Breakdown", toResultNumberTable(entry.breakdown));
    row.insert_or_assign("Parameters", toResultNumberTable(entry.parameters));
    // Stored as TOML's signed integer; the bit pattern comes back unchanged on load.
    row.insert_or_assign("EvalCount", static_cast<std::int64_t>(entry.evalCount));
    row.insert_or_assign("Status", std::string(fitStatusText(entry.status)));
    return row;
}

toml::array batchResultsArray(const std::vector<ResultRow>& rows) {
    toml::array array;
    array.reserve(rows.size());
    for (const auto& [sample, entry] : rows) {
        if (entry.fileRow) {
            array.push_back(*entry.fileRow);
        } else {
            array.push_back(batchResultTable(sample, entry));
        }
    }
    return array;
}

std::string projectDocumentText(const toml::table* config, const std::vector<ResultRow>& rows,
                                const toml::table* besideConfig) {
    std::ostringstream text;
    toml::table root;
    if (config != nullptr) root.insert_or_assign("Config", *config);
    if (besideConfig != nullptr) {
        for (const auto& [key, node] : *besideConfig) {
            if (key != "Config" && key != "BatchResults") root.insert_or_assign(key, node);
        }
    }
    if (rows.empty()) {
        root.insert_or_assign("BatchResults", toml::array{});
        text << toml::toml_formatter{root} << "\n";
        return text.str();
    }
    // A map of many thousand points would first become a tree of hundreds of
    // thousands of TOML nodes; the rows are written straight away instead,
    // byte for byte as the TOML formatter lays out the array of tables
    // (every value and key still formatted by toml++ itself).
    if (!root.empty()) text << toml::toml_formatter{root} << "\n\n";
    FormattedKeys keys;
    bool firstRow = true;
    for (const auto& [sample, entry] : rows) {
        if (!firstRow) text << "\n\n";
        firstRow = false;
        if (entry.fileRow) {
            text << fileRowText(*entry.fileRow);
            continue;
        }
        text << "[[BatchResults]]\nChi2 = " << TomlFloat{entry.chi2}
             << "\nEvalCount = " << toml::value<std::int64_t>(static_cast<std::int64_t>(entry.evalCount))
             << "\nSample = " << toml::value<std::string>(sample)
             << "\nStatus = " << toml::value<std::string>(fitStatusText(entry.status));
        writeNumberTable(text, "    [BatchResults.Breakdown]", entry.breakdown, keys);
        writeNumberTable(text, "    [BatchResults.Parameters]", entry.parameters, keys);
    }
    text << "\n";
    return text.str();
}

toml::table rebasedProjectPaths(const toml::table& config, const std::filesystem::path& fromFolder,
                                const std::filesystem::path& toFolder) {
    namespace fs = std::filesystem;
    const auto rebase = [&](toml::node* node, bool keepEmpty) {
        toml::value<std::string>* text = node == nullptr ? nullptr : node->as_string();
        if (text == nullptr || (keepEmpty && text->get().empty())) return;
        const fs::path original = fs::u8path(text->get());
        if (original.is_absolute()) return;
        const fs::path target = resolvedAsTheSystemDoes(fromFolder, original);
        const fs::path relative = target.lexically_relative(toFolder);
        // No relative way there (another root): the absolute path still finds it.
        text->get() = (relative.empty() ? target : relative).u8string();
    };
    toml::table rebased = config;
    if (toml::table* analysis = rebased.get_as<toml::table>("Analysis")) {
        rebase(analysis->get("Spectrum_dir"), false);
        rebase(analysis->get("Result_dir"), false);
    }
    if (toml::table* iba = rebased.get_as<toml::table>("IBA")) {
        if (toml::table* methods = iba->get_as<toml::table>("Methods")) {
            for (auto&& [name, method] : *methods) {
                if (toml::table* settings = method.as_table()) rebase(settings->get("Reference_file"), true);
            }
        }
    }
    return rebased;
}

std::string writeProjectFile(const std::string& path, const toml::table* config, const std::vector<ResultRow>& rows,
                             const toml::table* besideConfig) {
    // Without a current folder the paths resolve nowhere; they are written
    // as they are rather than losing the file.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return writeProjectFileFrom(path, config, rows, error ? std::filesystem::path() : current, besideConfig);
}

std::string writeProjectFileFrom(const std::string& path, const toml::table* config, const std::vector<ResultRow>& rows,
                                 const std::filesystem::path& pathsFrom, const toml::table* besideConfig) {
    namespace fs = std::filesystem;
    if (config != nullptr && !pathsFrom.empty()) {
        std::error_code error;
        const fs::path from = fs::weakly_canonical(pathsFrom, error);
        fs::path to;
        if (!error) to = fs::absolute(fs::u8path(path), error).parent_path();
        if (!error) to = fs::weakly_canonical(to, error);
        if (!error && from != to) {
            const toml::table rebased = rebasedProjectPaths(*config, from, to);
            return writeFileAtomically(path, projectDocumentText(&rebased, rows, besideConfig));
        }
    }
    return writeFileAtomically(path, projectDocumentText(config, rows, besideConfig));
}

std::optional<ResultRow> projectResultRow(const toml::table& row) {
    const auto* sample = row.get_as<std::string>("Sample");
    if (sample == nullptr || sample->get().empty()) return std::nullopt;
    ResultEntry entry;
    // A file does not keep the time a fit took.
    entry.elapsedSeconds = std::numeric_limits<double>::quiet_NaN();
    entry.chi2 = readChi2(row.get("Chi2"));
    if (const toml::node* evalCount = row.get("EvalCount")) {
        entry.evalCount = static_cast<std::uint64_t>(evalCount->value<std::int64_t>().value_or(0));
    }
    entry.status = readStatus(row.get("Status"));
    readResultNumberTable(row.get("Breakdown"), entry.breakdown);
    readResultNumberTable(row.get("Parameters"), entry.parameters);
    return ResultRow(sample->get(), std::move(entry));
}

std::optional<ResultRow> openedResultRow(const toml::table& row, const std::vector<std::string>& fittedParameters) {
    std::optional<ResultRow> read = projectResultRow(row);
    if (!read) return ResultRow(std::string(), RowEntry(ResultEntry(), std::make_shared<const toml::table>(row)));
    if (isStoredResult(read->second, fittedParameters)) {
        if (!entryWritesRowAgain(row)) read->second.fileRow = std::make_shared<const toml::table>(row);
        return read;
    }
    RowEntry& entry = read->second;
    if (entry.status == FitStatus::Finished) entry.status = FitStatus::InQueue;
    entry.chi2 = std::numeric_limits<double>::infinity();
    entry.breakdown.clear();
    entry.parameters.clear();
    entry.fileRow = std::make_shared<const toml::table>(row);
    return read;
}

std::vector<ResultRow> documentResults(const toml::table& root, const std::vector<std::string>* fittedParameters) {
    std::vector<ResultRow> rows;
    const toml::array* results = batchResultsOf(root);
    if (results == nullptr) return rows;
    rows.reserve(results->size());
    for (const toml::node& node : *results) {
        const toml::table* table = node.as_table();
        if (table == nullptr) continue;
        std::optional<ResultRow> row =
            fittedParameters != nullptr ? openedResultRow(*table, *fittedParameters) : projectResultRow(*table);
        if (row) rows.push_back(std::move(*row));
    }
    return rows;
}

ProjectResults readProjectFile(const std::string& path, const FittedParametersOf& fittedParametersOf) {
    ProjectResults project;
    ResultsRootVisitor visitRoot;
    if (fittedParametersOf) {
        visitRoot = [&](const toml::table& root) { project.fittedParameters = fittedParametersOf(root); };
    }
    ResultsDocument document = readResultsFile(
        path,
        [&](const toml::table& row) {
            std::optional<ResultRow> result = project.fittedParameters
                                                  ? openedResultRow(row, *project.fittedParameters)
                                                  : projectResultRow(row);
            if (result) project.rows.push_back(std::move(*result));
        },
        visitRoot);
    project.document = std::move(document.root);
    project.rowsFromDocument = !document.hasRootRows;
    return project;
}

std::vector<ResultRow> projectResults(ProjectResults& project) {
    if (project.rowsFromDocument) {
        return documentResults(project.document, project.fittedParameters ? &*project.fittedParameters : nullptr);
    }
    return std::move(project.rows);
}

std::vector<ResultRow> listedResults(ProjectResults& project, const std::unordered_set<std::string>& samples) {
    if (samples.empty()) return {};
    std::vector<ResultRow> rows = projectResults(project);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const ResultRow& row) { return samples.count(row.first) == 0; }),
               rows.end());
    return rows;
}

std::optional<RefusedSampleName> firstRefusedSampleName(const std::vector<std::string>& sampleList,
                                                        const std::vector<ResultRow>& rows) {
    for (const std::string& name : sampleList) {
        if (std::optional<std::string> fault = sampleNameCharacterFault(name)) return RefusedSampleName{name, *fault};
    }
    for (const ResultRow& row : rows) {
        if (std::optional<std::string> fault = sampleNameCharacterFault(row.first)) {
            return RefusedSampleName{row.first, *fault};
        }
    }
    return std::nullopt;
}

std::vector<ResultRow> readProjectResults(const std::string& path, const std::unordered_set<std::string>& samples) {
    if (samples.empty()) return {};
    try {
        ProjectResults project = readProjectFile(path);
        return listedResults(project, samples);
    } catch (const toml::parse_error&) {
        return {};  // a file that does not parse has no rows
    }
}

namespace {

// The configuration's table without its sample list, of which the
// fingerprint does not depend.
toml::table tableWithoutSampleList(const InputConfig& config) {
    toml::table table = config.toTomlTable();
    if (toml::table* analysis = table.get_as<toml::table>("Analysis")) {
        analysis->erase("Sample_list");
        analysis->erase("Number_of_samples");
    }
    return table;
}

// The 64-bit FNV-1a hash of the table's TOML text, as unsigned decimal text.
std::string tableFingerprint(const toml::table& table) {
    std::ostringstream text;
    text << toml::toml_formatter{table};
    Fnv1aHash hash;
    hash.add(text.str());
    return hash.text();
}

}  // namespace

std::string configurationFingerprint(const InputConfig& config) {
    return tableFingerprint(tableWithoutSampleList(config));
}

}  // namespace dorvane
