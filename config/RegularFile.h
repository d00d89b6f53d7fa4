#pragma once

#include <string>

namespace dorvane {

// Why the thing at `path` (links followed) cannot be read as a file: a folder
// reads as nothing or as garbage, and a FIFO or a device could block the
// reader for ever or never end. Empty for a regular file, and when nothing is
// there or its status cannot be read: opening it then tells the reason.
std::string nonRegularFileProblem(const std::string& path);

}  // namespace dorvane
