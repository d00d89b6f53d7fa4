#include "gui/shell/InstallerVersions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <regex>

namespace dorvane {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

std::string withoutDateSeparators(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '.' || c == '-' || c == '_'; }),
               text.end());
    return text;
}

// The whole text as a decimal number, or 0 when it is not one.
double wholeNumber(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return 0.0;
    double value = 0.0;
    for (char c : text) value = value * 10.0 + (c - '0');
    return value;
}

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
        if (line.rfind("version=", 0) == 0) info.version = line.substr(8);
        else if (line.rfind("date=", 0) == 0) info.date = line.substr(5);
    }
    return info;
}

VersionInfo readVersionInfo(const std::string& programFolder) {
    const std::filesystem::path folder(programFolder);
    std::vector<std::filesystem::path> candidates{folder / ".version"};
    if (folder.has_parent_path() && folder.parent_path() != folder) candidates.push_back(folder.parent_path() / ".version");
    for (const auto& candidate : candidates) {
        if (!std::filesystem::is_regular_file(candidate)) continue;
        std::ifstream in(candidate);
        if (in) return parseVersionFile(in);
    }
    return {};
}

std::vector<int> parseVersionParts(const std::string& text) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        if (end > start) {
            int value = 0;
            const char* first = text.data() + start;
            const char* last = text.data() + end;
            const auto [next, error] = std::from_chars(first, last, value);
            parts.push_back(error == std::errc() && next == last ? value : 0);
        }
        start = end + 1;
    }
    return parts;
}

std::optional<InstallerCandidate> parseInstallerName(const std::string& name, const std::string& id) {
    static const std::regex installer(R"(Dorvane[_-]?v?([0-9]+(?:\.[0-9]+)*)[_-]?d?(\d{4}[\.\-_]?\d{2}[\.\-_]?\d{2}))",
                                      std::regex::ECMAScript | std::regex::icase);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("dorvane") == std::string::npos) return std::nullopt;
    if (!endsWithIgnoringCase(name, ".exe") && !endsWithIgnoringCase(name, ".dvxe")) return std::nullopt;
    std::smatch match;
    if (!std::regex_search(name, match, installer)) return std::nullopt;
    const std::string digits = withoutDateSeparators(match[2].str());
    InstallerCandidate candidate;
    candidate.version = match[1].str();
    candidate.dateStamp = wholeNumber(digits);
    candidate.dateText = digits.substr(0, 4) + "/" + digits.substr(4, 2) + "/" + digits.substr(6, 2);
    candidate.id = id;
    return candidate;
}

std::optional<InstallerCandidate> chooseNewestInstaller(const std::vector<std::pair<std::string, std::string>>& namesAndIds) {
    std::optional<InstallerCandidate> chosen;
    for (const auto& [name, id] : namesAndIds) {
        auto candidate = parseInstallerName(name, id);
        if (candidate && (!chosen || candidate->dateStamp > chosen->dateStamp)) chosen = std::move(candidate);
    }
    return chosen;
}

bool isNewerThanRunning(const InstallerCandidate& candidate, const VersionInfo& running) {
    const auto available = parseVersionParts(candidate.version);
    const auto current = parseVersionParts(running.version);
    for (std::size_t i = 0; i < std::max(available.size(), current.size()); ++i) {
        const int a = i < available.size() ? available[i] : 0;
        const int c = i < current.size() ? current[i] : 0;
        if (a != c) return a > c;
    }
    return candidate.dateStamp > wholeNumber(withoutDateSeparators(running.date));
}

std::string updateFolderId(const std::string& folderLink) {
    const auto slash = folderLink.rfind('/');
    std::string id = slash == std::string::npos ? folderLink : folderLink.substr(slash + 1);
    return id.substr(0, id.find('?'));
}

}  // namespace dorvane
