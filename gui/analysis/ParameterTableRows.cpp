/*
 * Builds the parameter table's rows and sizes its columns. parameterTableRows first lays fitted
 * values over the configured rows and appends fitted names the configuration lacks. Only when
 * there are constraints does it then resolve links over that result and reorder it: configured
 * names first in their configured order, then every other row in name order. Status text and the
 * free count compare in lower case. Column widths split the viewport by weight and then lend
 * name-column pixels to narrow later columns.
 */
#include "gui/analysis/ParameterTableRows.h"

#include "core/species/AsciiClass.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace dorvane {

namespace {

// Strips ASCII white space at both ends; an all-blank name becomes empty.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ascii::isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && ascii::isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::vector<ParameterEntry> withFittedValues(const std::vector<ParameterEntry>& configured,
                                             const std::unordered_map<std::string, double>& fitted,
                                             const std::map<std::string, std::string>& knownStatuses) {
    std::unordered_map<std::string, double> byTrimmedName;
    // Matching ignores surrounding blanks. Of two fitted names that trim alike, only the value the
    // map yields last survives.
    for (const auto& [name, value] : fitted) byTrimmedName[trimmed(name)] = value;

    std::vector<ParameterEntry> rows;
    std::set<std::string> configuredNames;
    for (const ParameterEntry& entry : configured) {
        ParameterEntry row = entry;
        const auto value = byTrimmedName.find(trimmed(entry.name));
        // Value, lower and upper all take the fitted number.
        if (value != byTrimmedName.end()) row.value = row.lower = row.upper = value->second;
        rows.push_back(row);
        configuredNames.insert(trimmed(entry.name));
    }

    std::vector<std::pair<std::string, double>> extra;
    for (const auto& [name, value] : fitted) {
        if (configuredNames.count(trimmed(name)) == 0) extra.emplace_back(name, value);
    }
    // Sorted by name and then value, because the unordered map gives no stable order.
    std::sort(extra.begin(), extra.end());
    for (const auto& [name, value] : extra) {
        const auto status = knownStatuses.find(name);
        // A fitted parameter that is not configured takes its remembered status, looked up by its
        // untrimmed name, or FREE when none is remembered.
        rows.push_back({name, value, value, value, status != knownStatuses.end() ? status->second : "FREE"});
    }
    return rows;
}

std::vector<ParameterEntry> withLinks(const std::vector<ParameterEntry>& configured,
                                      const std::vector<ParameterEntry>& rows,
                                      const std::vector<ParameterConstraint>& constraints) {
    std::map<std::string, ParameterEntry> index;
    for (const ParameterEntry& row : rows) index[row.name] = row;

    for (const ParameterConstraint& constraint : constraints) {
        // The link base is the row's current value, which is the fitted one when there is a fit,
        // and otherwise the constraint's own value. For example, base 2.0 with ratio 0.5 gives a
        // member value of 1.0, and bounds 0 and 4 give 0 and 2.
        double base = constraint.value;
        const auto own = index.find(constraint.name);
        if (own != index.end()) {
            base = own->second.value;
            own->second.lower = constraint.lower;
            own->second.upper = constraint.upper;
            own->second.status = constraint.status;
        } else {
            index[constraint.name] = {constraint.name, constraint.value, constraint.lower, constraint.upper,
                                      constraint.status};
        }
        // Parameters without a ratio, and ratios without a parameter, are ignored.
        const std::size_t members = std::min(constraint.parameters.size(), constraint.ratios.size());
        for (std::size_t i = 0; i < members; ++i) {
            const double ratio = constraint.ratios[i];
            // A member absent from the rows is created here; a member of several constraints keeps
            // what the last one set.
            ParameterEntry& member = index[constraint.parameters[i]];
            member.name = constraint.parameters[i];
            member.value = ratio * base;
            member.lower = ratio * constraint.lower;
            member.upper = ratio * constraint.upper;
            member.status = "linked";
        }
    }

    std::vector<ParameterEntry> ordered;
    std::set<std::string> placed;
    for (const ParameterEntry& entry : configured) {
        const auto row = index.find(entry.name);
        // placed keeps a name that is configured twice from appearing twice.
        if (row != index.end() && placed.insert(entry.name).second) ordered.push_back(row->second);
    }
    for (const auto& [name, row] : index) {
        if (placed.count(name) == 0) ordered.push_back(row);
    }
    return ordered;
}

}  // namespace

std::vector<ParameterEntry> parameterTableRows(const std::vector<ParameterEntry>& configured,
                                               const std::unordered_map<std::string, double>* fitted,
                                               const std::map<std::string, std::string>& knownStatuses,
                                               const std::vector<ParameterConstraint>& constraints) {
    std::vector<ParameterEntry> rows = fitted != nullptr ? withFittedValues(configured, *fitted, knownStatuses)
                                                         : configured;
    if (constraints.empty()) return rows;
    return withLinks(configured, rows, constraints);
}

std::string parameterStatusText(const std::string& status) {
    std::string lower;
    lower.reserve(status.size());
    for (unsigned char c : status) lower += ascii::toLower(c);
    return lower;
}

std::size_t freeParameterCount(const std::vector<ParameterEntry>& rows) {
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const ParameterEntry& row) {
        return parameterStatusText(row.status) == "free";
    }));
}

std::vector<int> parameterColumnWidths(int columnCount, int viewportWidth, const std::vector<int>& needed) {
    constexpr int kNarrowest = 40;
    std::vector<double> weights;
    // For example, four columns over 500 pixels: the sum covers the first three weights only, 4,
    // so the widths are 250, 125, 125 and 125.
    for (int column = 0; column < columnCount; ++column) weights.push_back(column == 0 ? 2.0 : 1.0);
    double sum = 0.0;
    for (int column = 0; column < std::min(3, columnCount); ++column) sum += weights[column];
    // Only a column count of 0 or less leaves the sum at 0, and then there are no weights to
    // scale.
    if (!(sum > 0.0)) sum = 1.0;
    std::vector<int> widths;
    for (double weight : weights) {
        // Rounded down: together never wider than the viewport, which would
        // bring a horizontal scroll bar for a pixel.
        widths.push_back(std::max(kNarrowest, static_cast<int>(std::floor(weight / sum * viewportWidth))));
    }
    // Column 0 is never widened. Each later column, in order, takes what it lacks from column 0
    // until that is down to 40. For example, widths 100 and 60 with 90 needed in column 1 move 30
    // pixels, giving 70 and 90.
    for (std::size_t column = 1; column < widths.size() && column < needed.size(); ++column) {
        const int missing = needed[column] - widths[column];
        const int spare = widths[0] - kNarrowest;
        if (missing <= 0 || spare <= 0) continue;
        const int taken = std::min(missing, spare);
        widths[column] += taken;
        widths[0] -= taken;
    }
    return widths;
}

}  // namespace dorvane
