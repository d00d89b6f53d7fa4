#pragma once
// Where the help files (change log, shortcuts, user guide) are looked up: next
// to the program, in the folders above it (a build tree keeps the program in
// bin/), and in the source tree's resources/ folder of the build that made
// the program. Never the current folder, which a user does not choose on
// purpose when opening help.

#include <filesystem>
#include <optional>
#include <vector>

namespace dorvane {

// The program folder, then up to `levelsUp` of its ancestors, then the
// source tree's resources/ folder when it is known at build time.
std::vector<std::filesystem::path> helpFolders(const std::filesystem::path& programFolder, int levelsUp);

// The first folder in which `name` exists, joined with it. An absolute name
// is taken as it is when it exists.
std::optional<std::filesystem::path> findHelpFile(const std::filesystem::path& name,
                                                  const std::vector<std::filesystem::path>& folders);

}  // namespace dorvane
