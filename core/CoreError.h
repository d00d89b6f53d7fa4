#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// Base of every error the core library throws.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const char* message) : std::runtime_error(message) {}
    explicit CoreError(const std::string& message) : std::runtime_error(message) {}
    CoreError(const CoreError&) = default;
};

}  // namespace dorvane
