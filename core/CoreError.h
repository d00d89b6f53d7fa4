#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// Every failure of a core-library operation is one of these, so that callers
// can catch the library's own errors apart from standard-library ones.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const std::string& message) : std::runtime_error(message) {}
    explicit CoreError(const char* message) : std::runtime_error(message) {}
};

class IBAMethodError : public CoreError {
public:
    using CoreError::CoreError;
};

class SimulatorError : public CoreError {
public:
    using CoreError::CoreError;
};

class LayerModelError : public CoreError {
public:
    using CoreError::CoreError;
};

class ParameterizationError : public CoreError {
public:
    using CoreError::CoreError;
};

class SpectrumReadError : public CoreError {
public:
    using CoreError::CoreError;
};

class Chi2Error : public CoreError {
public:
    using CoreError::CoreError;
};

class IBAChi2Error : public CoreError {
public:
    using CoreError::CoreError;
};

} // namespace dorvane
