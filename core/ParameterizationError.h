/*
 * ParameterizationError is a CoreError built from a C-string message, and it can be copied.
 */
#pragma once

#include "core/CoreError.h"

namespace dorvane {

class ParameterizationError : public CoreError {
public:
    explicit ParameterizationError(const char* message) : CoreError(message) {}
    ParameterizationError(const ParameterizationError&) = default;
};

}  // namespace dorvane
