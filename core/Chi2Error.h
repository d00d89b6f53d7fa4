/*
 * Error for chi-square computation failures, built from either a std::string or a C string
 * message.
 */
#pragma once

#include <string>

#include "core/CoreError.h"

namespace dorvane {

class Chi2Error : public CoreError {
public:
    explicit Chi2Error(const std::string& message) : CoreError(message.c_str()) {}
    explicit Chi2Error(const char* message) : CoreError(message) {}
    Chi2Error(const Chi2Error&) = default;
};

}  // namespace dorvane
