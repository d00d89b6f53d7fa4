/*
 * Error the layer model throws for configuration or sublayer requests it cannot use; its message
 * is passed to CoreError.
 */
#pragma once

#include <string>

#include "core/CoreError.h"

namespace dorvane {

class LayerModelError : public CoreError {
public:
    explicit LayerModelError(const std::string& message) : CoreError(message.c_str()) {}
    explicit LayerModelError(const char* message) : CoreError(message) {}
    LayerModelError(const LayerModelError&) = default;
};

}  // namespace dorvane
