#pragma once

// What the update check decides without the network: the running version
// from the ".version" file, which listed installers are candidates, which of
// them is newest, and whether it is newer than the running program.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

struct VersionInfo {
    std::string version = "0.0.0";
    std::string date = "2022/10/01";  // YYYY/MM/DD
};

// Lines "version=..." and "date=..." (after trimming); the last of each wins,
// a missing one keeps its default.
VersionInfo parseVersionFile(std::istream& in);

// ".version" next to the program, else in the program folder's parent; the
// first file that opens is the answer, even when it sets nothing.
VersionInfo readVersionInfo(const std::string& programFolder);

// "1..2.x" -> {"1", "2", "0"}: empty parts skipped, non-numbers count as 0.
// Each part is a decimal integer of any size, kept as its digits without
// leading zeros (with "-" before a negative one), so that no part is too
// large to compare.
std::vector<std::string> parseVersionParts(const std::string& text);

// Below zero, zero or above zero as version part a is below, equal to or
// above part b (both as parseVersionParts gives them).
int compareVersionParts(const std::string& a, const std::string& b);

struct InstallerCandidate {
    double dateStamp = 0.0;  // the eight date digits read as one number
    std::string version;     // "1.4.2"
    std::string dateText;    // "2024/01/31"
    std::string id;          // the file's identifier at the update service
};

// File systems cap a name at 255 characters (UTF-16 units on Windows), which
// UTF-8 writes in at most 765 bytes; a longer listed name is no file's name.
constexpr std::size_t kMaximumInstallerNameBytes = 765;

// A listed installer name such as "Dorvane_v1.4.2_2024-01-31.exe"; nothing
// for a name that is not an installer of this program or is longer than
// kMaximumInstallerNameBytes.
std::optional<InstallerCandidate> parseInstallerName(const std::string& name, const std::string& id);

// The candidate with the latest date stamp; on equal stamps the first listed.
std::optional<InstallerCandidate> chooseNewestInstaller(const std::vector<std::pair<std::string, std::string>>& namesAndIds);

// Newer version, or the same version (compared part by part, missing parts 0)
// with a later date.
bool isNewerThanRunning(const InstallerCandidate& candidate, const VersionInfo& running);

// The folder identifier of a sharing link: the text after its last "/", cut
// before the first "?". Empty when there is none.
std::string updateFolderId(const std::string& folderLink);

}  // namespace dorvane
