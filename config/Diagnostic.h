#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

// One finding of a validation.
struct Diagnostic {
    std::int32_t level = 0;  // 1 = error, 0 = warning
    std::string section;
    std::string key;  // the setting key, or "<exception>" / "toml_file_error"
    std::string message;
};

// A finding as every door and every listing says it, its level first:
// "[Error] Section.key: message" or "[Warning] Section.key: message".
inline std::string findingLine(const Diagnostic& finding) {
    return (finding.level == 1 ? "[Error] " : "[Warning] ") + finding.section + "." + finding.key + ": " +
           finding.message;
}

}  // namespace dorvane
