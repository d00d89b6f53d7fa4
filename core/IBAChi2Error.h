/*
 * Raised by the fit objective for a missing Methods table or a stop.
 */
#pragma once

#include "core/CoreError.h"

namespace dorvane {

class IBAChi2Error : public CoreError {
public:
    explicit IBAChi2Error(const char* message) : CoreError(message) {}
    IBAChi2Error(const IBAChi2Error&) = default;
};

}  // namespace dorvane
