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

}  // namespace dorvane
