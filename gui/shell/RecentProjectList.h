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

}  // namespace dorvane
