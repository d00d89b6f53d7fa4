#pragma once

#include "config/ConfigError.h"

#include <string>

namespace dorvane {

class SettingsError : public ConfigError {
public:
    explicit SettingsError(const std::string& message) : ConfigError(message) {}
};

}  // namespace dorvane
