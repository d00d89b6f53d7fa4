#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// Base of the configuration library's exceptions.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dorvane
