/*
 * Error type for IBA methods: a CoreError built from a std::string or a C string message.
 */
#pragma once

#include <string>

#include "core/CoreError.h"

namespace dorvane {

class IBAMethodError : public CoreError {
public:
    explicit IBAMethodError(const std::string& message) : CoreError(message.c_str()) {}
    explicit IBAMethodError(const char* message) : CoreError(message) {}
    IBAMethodError(const IBAMethodError&) = default;
};

}  // namespace dorvane
