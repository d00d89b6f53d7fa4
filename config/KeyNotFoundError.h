#pragma once

#include "config/SettingsError.h"

#include <string>

namespace dorvane {

// Thrown when a section is asked for a key it holds no value for.
class KeyNotFoundError : public SettingsError {
public:
    explicit KeyNotFoundError(const std::string& key) : SettingsError("Settings key not found: " + key) {}
};

}  // namespace dorvane
