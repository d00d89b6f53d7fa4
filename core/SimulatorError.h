/*
 * Error type for simulator failures, a CoreError built from a std::string or C string message.
 */
#pragma once

#include <string>

#include "core/CoreError.h"

namespace dorvane {

class SimulatorError : public CoreError {
public:
    // Passes the string's character data to CoreError's C-string constructor.
    explicit SimulatorError(const std::string& message) : CoreError(message.c_str()) {}
    explicit SimulatorError(const char* message) : CoreError(message) {}
    SimulatorError(const SimulatorError&) = default;
};

}  // namespace dorvane
