/*
 * Shifts each byte from 'A' to 'Z' to its lowercase letter, leaving others.
 */
#include "gui/shell/AsciiCase.h"

namespace dorvane {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace dorvane
