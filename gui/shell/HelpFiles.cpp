/*
 * Builds an ordered list of folders to search for help files, and returns the first existing
 * match.
 */
#include "gui/shell/HelpFiles.h"

namespace dorvane {

namespace fs = std::filesystem;

std::vector<fs::path> helpFolders(const fs::path& programFolder, int levelsUp) {
    std::vector<fs::path> folders{programFolder};
    fs::path folder = programFolder;
    // Stops early at a root or an empty path. For example, /a/b with levelsUp 3 yields /a/b, /a
    // and /, because / has no relative path.
    for (int level = 0; level < levelsUp && folder.has_relative_path(); ++level) {
        folder = folder.parent_path();
        folders.push_back(folder);
    }
#ifdef DORVANE_RESOURCE_DIR
    folders.push_back(fs::u8path(DORVANE_RESOURCE_DIR));
#endif
    return folders;
}

std::optional<fs::path> findHelpFile(const fs::path& name, const std::vector<fs::path>& folders) {
    // Filesystem errors count as not found instead of throwing.
    std::error_code error;
    if (name.is_absolute()) {
        if (fs::exists(name, error)) return name;
        return std::nullopt;
    }
    for (const fs::path& folder : folders) {
        // Relative entries, such as an empty parent, are skipped.
        if (!folder.is_absolute()) continue;
        const fs::path candidate = folder / name;
        if (fs::exists(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace dorvane
