#pragma once

#include <string>

namespace dorvane::testing {

// The engine reference files of the SIMNRA interface tests.
inline std::string simnraDataFile(const std::string& name) {
    return std::string(DORVANE_SOURCE_DIR) + "/tests/platform/simnra/data/" + name;
}

// Paths reach the interface widened byte by byte.
inline std::wstring widePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

inline std::string narrowText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace dorvane::testing
