/*
 * Collects errors (level 1) and warnings (level 0) in the order they are made, and answers whether
 * any error exists and which keys errors name.
 */
#include "config/ValidationReport.h"

#include <algorithm>
#include <utility>

namespace dorvane {

void ValidationReport::addError(std::string section, std::string key, std::string message) {
    diagnostics.push_back(Diagnostic{1, std::move(section), std::move(key), std::move(message)});
}

void ValidationReport::addWarning(std::string section, std::string key, std::string message) {
    diagnostics.push_back(Diagnostic{0, std::move(section), std::move(key), std::move(message)});
}

bool ValidationReport::hasErrors() const {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return d.level == 1; });
}

std::set<std::string> ValidationReport::errorKeys() const {
    std::set<std::string> keys;
    for (const Diagnostic& d : diagnostics) {
        // A std::set drops duplicate keys and sorts them, so a key with three errors appears once.
        if (d.level == 1) keys.insert(d.key);
    }
    return keys;
}

}  // namespace dorvane
