#pragma once

#include <string>

namespace dorvane {

// Lower-cases ASCII letters only, byte by byte; other bytes (also those of
// multi-byte UTF-8 characters) stay as they are.
std::string lowerAscii(std::string text);

}  // namespace dorvane
