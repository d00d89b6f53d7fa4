/*
 * Keeps a most-recent-first project list capped at maxRecentProjects, where paths differing only
 * in ASCII letter case count as one; push adds at the front, append fills from the back.
 */
#include "gui/shell/RecentProjectList.h"

#include "gui/shell/AsciiCase.h"

#include <algorithm>

namespace dorvane {

void pushRecentProject(std::vector<std::string>& recent, const std::string& absolutePath) {
    const std::string folded = lowerAscii(absolutePath);
    // Comparing lowercased copies drops the old spelling, so the path just pushed is kept as
    // given.
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const std::string& entry) { return lowerAscii(entry) == folded; }),
                 recent.end());
    recent.insert(recent.begin(), absolutePath);
    if (recent.size() > maxRecentProjects) recent.resize(maxRecentProjects);
}

bool appendOlderRecentProject(std::vector<std::string>& recent, const std::string& path) {
    if (recent.size() >= maxRecentProjects) return false;
    const std::string folded = lowerAscii(path);
    if (std::none_of(recent.begin(), recent.end(),
                     [&](const std::string& entry) { return lowerAscii(entry) == folded; })) {
        recent.push_back(path);
    }
    // Stays true while room remains, even after skipping a duplicate.
    return recent.size() < maxRecentProjects;
}

}  // namespace dorvane
