/*
 * Declares the error type that spectrum reading throws, built from a message given as a string or
 * as a C string.
 */
#pragma once

#include <string>

#include "core/CoreError.h"

namespace dorvane {

class SpectrumReadError : public CoreError {
public:
    explicit SpectrumReadError(const std::string& message) : CoreError(message.c_str()) {}
    explicit SpectrumReadError(const char* message) : CoreError(message) {}
    SpectrumReadError(const SpectrumReadError&) = default;
};

}  // namespace dorvane
