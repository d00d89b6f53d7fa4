#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// An editor of the settings dialog holds text that cannot become its
// setting's value (a word in a number field). Save reports it and writes
// nothing for that setting.
class EditorTextError : public std::runtime_error {
public:
    explicit EditorTextError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dorvane
