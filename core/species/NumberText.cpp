#include "core/species/NumberText.h"

#include <stdexcept>

namespace dorvane {

double textToDouble(const std::string& text) {
    try {
        return std::stod(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stod argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    }
}

}  // namespace dorvane
