/*
 * Reads the running program's version and date from a ".version" file, picks the newest installer
 * of this program from a listing of file names with their service identifiers, and decides whether
 * that installer is newer than the running build. parseInstallerName lower-cases a name and
 * rejects it early on length, a missing program word or a wrong suffix. It then finds the version
 * and the eight-digit date in one forward scan. chooseNewestInstaller keeps the best date stamp
 * across the listing. isNewerThanRunning compares versions as lists of decimal digit strings, so
 * no part can overflow, and looks at the date stamps only when every part is equal.
 */
#include "gui/shell/InstallerVersions.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace dorvane {

namespace {

// Strips the same six whitespace characters from both ends; an empty line, or one of only
// whitespace, gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// "2024-01-31" and "2022/10/01" both become plain digit runs: "20240131" and "20221001".
std::string withoutDateSeparators(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '.' || c == '-' || c == '_'; }),
               text.end());
    return text;
}

// The whole text as a decimal number, or 0 when it is not one.
double wholeNumber(const std::string& text) {
    // Takes ASCII digits only, with no sign or point, and builds the value left to right, so
    // "20240131" gives 20240131.0.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return 0.0;
    double value = 0.0;
    for (char c : text) value = value * 10.0 + (c - '0');
    return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where "dddd[.-_]dd[.-_]dd" ends when it starts at `at`, or npos.
std::size_t dateEnd(const std::string& text, std::size_t at) {
    // `at` is captured by reference, so each call moves the shared position forward; a failing
    // call leaves it part-way, but the caller then returns npos anyway.
    const auto digits = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++at)
            if (at >= text.size() || !isDigit(text[at])) return false;
        return true;
    };
    // At most one separator between groups, and '/' is not one of them; no separator at all is
    // also accepted, so "20240131" matches.
    const auto separator = [&] {
        if (at < text.size() && (text[at] == '.' || text[at] == '-' || text[at] == '_')) ++at;
    };
    // Traced on "2024-01-31" from 0: four digits reach 4, '-' moves to 5, two digits reach 7, '-'
    // moves to 8, and two digits reach 10, which is returned.
    if (!digits(4)) return std::string::npos;
    separator();
    if (!digits(2)) return std::string::npos;
    separator();
    if (!digits(2)) return std::string::npos;
    return at;
}

// Half-open [begin, end) ranges in the lower-case name; lower-casing changes no byte positions, so
// they index the original name too.
struct InstallerParts {
    std::size_t versionBegin, versionEnd, dateBegin, dateEnd;
};

// The first match of "dorvane[_-]?v?([0-9]+(?:\.[0-9]+)*)[_-]?d?(date)" in a
// lower-case name, found in one pass without a backtracking engine (whose
// recursion a long listed name could drive through the stack). Each optional
// single character is taken whenever it is there, as leaving it out would put
// a character the next part cannot start with in its way; the version is
// tried from its longest form down, as the greedy expression does.
std::optional<InstallerParts> findInstallerParts(const std::string& lower) {
    static const std::string word = "dorvane";
    // Steps past the character at `at` when it is in `set`, and otherwise stays put, including at
    // the end of the text.
    const auto skipOne = [&](std::size_t at, const char* set) {
        return at < lower.size() && std::string_view(set).find(lower[at]) != std::string_view::npos ? at + 1 : at;
    };
    // Every occurrence of the word is tried, so an early "dorvane" without a valid version and
    // date does not hide a later one.
    for (std::size_t start = lower.find(word); start != std::string::npos; start = lower.find(word, start + 1)) {
        const std::size_t versionBegin = skipOne(skipOne(start + word.size(), "_-"), "v");
        if (versionBegin >= lower.size() || !isDigit(lower[versionBegin])) continue;
        std::size_t runEnd = versionBegin;
        while (runEnd < lower.size() &&
               (isDigit(lower[runEnd]) || (lower[runEnd] == '.' && runEnd + 1 < lower.size() && isDigit(lower[runEnd + 1]))))
            ++runEnd;
        // Cutting the version shorter hands digits back to the date. For "dorvane1.220240131", the
        // whole run "1.220240131" leaves no date, and every cut longer than "1.2" leaves fewer
        // than eight digits, so the match is version "1.2" with date "20240131".
        for (std::size_t versionEnd = runEnd; versionEnd > versionBegin; --versionEnd) {
            // A cut just after a '.' would leave the version ending in a dot, which the
            // expression's version form cannot do.
            if (!isDigit(lower[versionEnd - 1])) continue;
            const std::size_t dateBegin = skipOne(skipOne(versionEnd, "_-"), "d");
            const std::size_t end = dateEnd(lower, dateBegin);
            if (end != std::string::npos) return InstallerParts{versionBegin, versionEnd, dateBegin, end};
        }
    }
    return std::nullopt;
}

// Compares backwards from the last character, passing each char through unsigned char so bytes
// above 127 reach tolower as valid values.
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

VersionInfo parseVersionFile(std::istream& in) {
    VersionInfo info;
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        // rfind at position 0 is a prefix test; a later matching line overwrites an earlier one.
        if (line.rfind("version=", 0) == 0) info.version = line.substr(8);
        else if (line.rfind("date=", 0) == 0) info.date = line.substr(5);
    }
    return info;
}

VersionInfo readVersionInfo(const std::string& programFolder) {
    const std::filesystem::path folder(programFolder);
    std::vector<std::filesystem::path> candidates{folder / ".version"};
    // The parent is skipped when it equals the folder, as at a root, so the same file is not tried
    // twice.
    if (folder.has_parent_path() && folder.parent_path() != folder) candidates.push_back(folder.parent_path() / ".version");
    for (const auto& candidate : candidates) {
        // Anything but a readable regular file is passed over.
        try {
            // Only FileReadError is caught here; the first file that reads returns at once, even
            // when it sets neither key.
            std::istringstream in(readRegularFile(candidate.string()));
            return parseVersionFile(in);
        } catch (const FileReadError&) {
        }
    }
    return {};
}

std::vector<std::string> parseVersionParts(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With `<=`, the part after the last '.' runs to the end of the text, and then start passes
    // the size and the loop stops; empty text gives an empty list.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        if (end > start) {
            const std::string part = text.substr(start, end - start);
            const bool negative = part[0] == '-';
            const std::string digits = part.substr(negative ? 1 : 0);
            // "007" gives "7", while "000", "-0" and "-" give "0", so zero has a single form and
            // compareVersionParts never sees "-0".
            const auto firstSignificant = digits.find_first_not_of('0');
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit) ||
                firstSignificant == std::string::npos) {
                parts.emplace_back("0");
            } else {
                parts.push_back((negative ? "-" : "") + digits.substr(firstSignificant));
            }
        }
        start = end + 1;
    }
    return parts;
}

int compareVersionParts(const std::string& a, const std::string& b) {
    const bool aNegative = !a.empty() && a[0] == '-';
    const bool bNegative = !b.empty() && b[0] == '-';
    // Any negative part ranks below any non-negative one.
    if (aNegative != bNegative) return aNegative ? -1 : 1;
    // Without leading zeros the longer number is the larger one; numbers of
    // one length compare digit by digit.
    const std::string_view aDigits = std::string_view(a).substr(aNegative ? 1 : 0);
    const std::string_view bDigits = std::string_view(b).substr(bNegative ? 1 : 0);
    int magnitude = aDigits.size() != bDigits.size() ? (aDigits.size() < bDigits.size() ? -1 : 1)
                                                      : aDigits.compare(bDigits);
    // compare may return any negative or positive value, so the result is reduced to -1, 0 or 1
    // before the sign flip; "-10" against "-9" has magnitude 1 and gives -1.
    magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
    return aNegative ? -magnitude : magnitude;
}

std::optional<InstallerCandidate> parseInstallerName(const std::string& name, const std::string& id) {
    // The length cap runs before the lower-case copy and the scan, so an overlong listed name
    // costs neither.
    if (name.size() > kMaximumInstallerNameBytes) return std::nullopt;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("dorvane") == std::string::npos) return std::nullopt;
    if (!endsWithIgnoringCase(name, ".exe") && !endsWithIgnoringCase(name, ".dvxe")) return std::nullopt;
    const auto parts = findInstallerParts(lower);
    if (!parts) return std::nullopt;
    // dateEnd accepts exactly 4+2+2 digits with optional '.', '-' or '_' between them, so once
    // those are removed `digits` has eight characters and the substr calls below stay in range.
    const std::string digits = withoutDateSeparators(lower.substr(parts->dateBegin, parts->dateEnd - parts->dateBegin));
    InstallerCandidate candidate;
    // Taken from the original name, so the version keeps its case.
    candidate.version = name.substr(parts->versionBegin, parts->versionEnd - parts->versionBegin);
    candidate.dateStamp = wholeNumber(digits);
    candidate.dateText = digits.substr(0, 4) + "/" + digits.substr(4, 2) + "/" + digits.substr(6, 2);
    candidate.id = id;
    return candidate;
}

std::optional<InstallerCandidate> chooseNewestInstaller(const std::vector<std::pair<std::string, std::string>>& namesAndIds) {
    std::optional<InstallerCandidate> chosen;
    for (const auto& [name, id] : namesAndIds) {
        // Only the date stamp decides, and names that do not parse are passed over.
        auto candidate = parseInstallerName(name, id);
        if (candidate && (!chosen || candidate->dateStamp > chosen->dateStamp)) chosen = std::move(candidate);
    }
    return chosen;
}

bool isNewerThanRunning(const InstallerCandidate& candidate, const VersionInfo& running) {
    const auto available = parseVersionParts(candidate.version);
    const auto current = parseVersionParts(running.version);
    // The shorter list is padded with "0", so "1.4" equals "1.4.0", and "1.10" ranks above "1.9"
    // because "10" is longer than "9".
    for (std::size_t i = 0; i < std::max(available.size(), current.size()); ++i) {
        const int order = compareVersionParts(i < available.size() ? available[i] : "0", i < current.size() ? current[i] : "0");
        if (order != 0) return order > 0;
    }
    // With equal versions, "2022/10/01" becomes 20221001; a running date that is not plain digits
    // after removing separators reads as 0, so any candidate with a nonzero stamp counts as newer.
    return candidate.dateStamp > wholeNumber(withoutDateSeparators(running.date));
}

std::string updateFolderId(const std::string& folderLink) {
    // Keeps the text after the last '/', or the whole link when it has none, then cuts it at the
    // first '?'; "abc/def?x=1" gives "def", and a trailing '/' gives "".
    const auto slash = folderLink.rfind('/');
    std::string id = slash == std::string::npos ? folderLink : folderLink.substr(slash + 1);
    return id.substr(0, id.find('?'));
}

}  // namespace dorvane
