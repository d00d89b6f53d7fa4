#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dorvane {

constexpr std::size_t maxRecentProjects = 10;

// Puts an absolute project path (UTF-8) at the front of the most-recent-first
// list: an entry equal to it apart from ASCII letter case goes (the new
// spelling wins), and the list keeps at most maxRecentProjects entries.
void pushRecentProject(std::vector<std::string>& recent, const std::string& absolutePath);

// Puts an older entry (as read from the preferences, newest first) at the end
// of the list, unless the list is full or holds it already apart from ASCII
// letter case. Returns false once the list is full, so that a reader can stop.
bool appendOlderRecentProject(std::vector<std::string>& recent, const std::string& path);

}  // namespace dorvane
