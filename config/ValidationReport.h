#pragma once

#include "config/Diagnostic.h"

#include <string>
#include <vector>

namespace dorvane {

// The findings of a validation, in the order they were made.
struct ValidationReport {
    std::vector<Diagnostic> diagnostics;

    void addError(std::string section, std::string key, std::string message);
    void addWarning(std::string section, std::string key, std::string message);
    bool hasErrors() const;
};

}  // namespace dorvane
