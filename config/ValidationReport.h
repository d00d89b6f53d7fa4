#pragma once

#include "config/Diagnostic.h"

#include <set>
#include <string>
#include <vector>

namespace dorvane {

// The findings of a validation, in the order they were made.
struct ValidationReport {
    std::vector<Diagnostic> diagnostics;

    void addError(std::string section, std::string key, std::string message);
    void addWarning(std::string section, std::string key, std::string message);
    bool hasErrors() const;
    // The keys that errors name so far: a section's cross-checks skip a value
    // its own rule refused, since they see the stored value in its place.
    std::set<std::string> errorKeys() const;
};

}  // namespace dorvane
