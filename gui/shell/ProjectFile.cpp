#include "gui/shell/ProjectFile.h"

#include "config/AtomicFile.h"
#include "config/InputConfig.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <sstream>

namespace dorvane {

namespace {

// Integers beyond this magnitude do not convert to a double exactly.
constexpr std::int64_t largestExactInteger = 9007199254740992;  // 2^53

bool isFinished(const ResultRepository::EntryMap& snapshot, const std::string& sample) {
    const auto found = snapshot.find(sample);
    return found != snapshot.end() && found->second != nullptr && found->second->status == FitStatus::Finished;
}

toml::table numberTable(const std::unordered_map<std::string, double>& values) {
    toml::table table;
    for (const auto& [key, value] : values) table.insert_or_assign(key, value);
    return table;
}

void readNumberTable(const toml::node* node, std::unordered_map<std::string, double>& values) {
    const toml::table* table = node != nullptr ? node->as_table() : nullptr;
    if (table == nullptr) return;
    for (const auto& [key, value] : *table) {
        if (const auto* number = value.as_floating_point()) {
            values[std::string(key.str())] = number->get();
        } else if (const auto* integer = value.as_integer()) {
            values[std::string(key.str())] = static_cast<double>(integer->get());
        }
    }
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
    if (text == nullptr) return FitStatus::Running;
    const std::string& value = text->get();
    if (value == "Finished") return FitStatus::Finished;
    if (value == "Error") return FitStatus::Error;
    if (value == "Aborted") return FitStatus::Aborted;
    if (value == "InQueue") return FitStatus::InQueue;
    return FitStatus::Running;
}

const toml::array* batchResultsOf(const toml::table& root) {
    if (const toml::array* rows = root.get_as<toml::array>("BatchResults")) return rows;
    if (const toml::table* config = root.get_as<toml::table>("Config")) return config->get_as<toml::array>("BatchResults");
    return nullptr;
}

}  // namespace

std::vector<ResultRow> finishedResultRows(const ResultRepository::EntryMap* snapshot,
                                          const std::vector<std::string>& sampleList) {
    std::vector<ResultRow> rows;
    if (snapshot == nullptr) return rows;
    std::unordered_set<std::string> listed;
    for (const std::string& sample : sampleList) {
        if (!isFinished(*snapshot, sample)) continue;
        rows.emplace_back(sample, *snapshot->at(sample));
        listed.insert(sample);
    }
    const std::size_t firstUnlisted = rows.size();
    for (const auto& [sample, entry] : *snapshot) {
        if (entry != nullptr && entry->status == FitStatus::Finished && listed.count(sample) == 0) {
            rows.emplace_back(sample, *entry);
        }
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
    row.insert_or_assign("Breakdown", numberTable(entry.breakdown));
    row.insert_or_assign("Parameters", numberTable(entry.parameters));
    // Stored as TOML's signed integer; the bit pattern comes back unchanged on load.
    row.insert_or_assign("EvalCount", static_cast<std::int64_t>(entry.evalCount));
    row.insert_or_assign("Status", std::string(fitStatusText(entry.status)));
    return row;
}

toml::array batchResultsArray(const std::vector<ResultRow>& rows) {
    toml::array array;
    array.reserve(rows.size());
    for (const auto& [sample, entry] : rows) array.push_back(batchResultTable(sample, entry));
    return array;
}

std::string projectDocumentText(const toml::table* config, const std::vector<ResultRow>& rows) {
    toml::table root;
    if (config != nullptr) root.insert_or_assign("Config", *config);
    root.insert_or_assign("BatchResults", batchResultsArray(rows));
    std::ostringstream text;
    text << toml::toml_formatter{root} << "\n";
    return text.str();
}

std::string writeProjectFile(const std::string& path, const toml::table* config, const std::vector<ResultRow>& rows) {
    return writeFileAtomically(path, projectDocumentText(config, rows));
}

std::vector<ResultRow> readProjectResults(const std::string& path, const std::unordered_set<std::string>& samples) {
    std::vector<ResultRow> rows;
    if (samples.empty()) return rows;
    try {
        const toml::table root = toml::parse_file(path);
        const toml::array* results = batchResultsOf(root);
        if (results == nullptr) return rows;
        rows.reserve(results->size());
        for (const toml::node& node : *results) {
            const toml::table* row = node.as_table();
            if (row == nullptr) continue;
            const auto* sample = row->get_as<std::string>("Sample");
            if (sample == nullptr || sample->get().empty() || samples.count(sample->get()) == 0) continue;
            ResultEntry entry;
            entry.chi2 = readChi2(row->get("Chi2"));
            if (const toml::node* evalCount = row->get("EvalCount")) {
                entry.evalCount = static_cast<std::uint64_t>(evalCount->value<std::int64_t>().value_or(0));
            }
            entry.status = readStatus(row->get("Status"));
            readNumberTable(row->get("Breakdown"), entry.breakdown);
            readNumberTable(row->get("Parameters"), entry.parameters);
            rows.emplace_back(sample->get(), std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A file that no longer parses keeps the rows read so far.
    }
    return rows;
}

std::string configurationFingerprint(const InputConfig& config) {
    toml::table table = config.toTomlTable();
    if (toml::table* analysis = table.get_as<toml::table>("Analysis")) {
        analysis->erase("Sample_list");
        analysis->erase("Number_of_samples");
    }
    std::ostringstream text;
    text << toml::toml_formatter{table};
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.str()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return std::to_string(hash);
}

}  // namespace dorvane
