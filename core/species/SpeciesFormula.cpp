#include "core/species/SpeciesFormula.h"

#include "core/species/AsciiClass.h"
#include "core/species/IsotopMass.h"
#include "core/species/NumberText.h"

#include <algorithm>
#include <string>

namespace dorvane {

namespace {

std::vector<SpeciesFormula::Component> wholeText(std::string_view text) {
    return {SpeciesFormula::Component{std::string(text), 1.0}};
}

// Bare symbols (no mass number, no count) read as a compound only where the
// writing leaves no doubt: every symbol starts with a capital and is an
// element (GaN, NaCl, BN), and the text is not one element's symbol in other
// letter case (CO, HF and SI stay cobalt, hafnium and silicon, as the
// registry reads them). Lower-case text (nacl) tells no symbols apart.
bool readsAsCompound(const std::vector<SpeciesFormula::Component>& components, const std::vector<bool>& capitalised) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!capitalised[i] || IsotopMass::elementBySymbol(components[i].symbol) == nullptr) return false;
    }
    if (components.size() == 2 && components[0].symbol.size() == 1 && components[1].symbol.size() == 1) {
        const std::string asOneSymbol = components[0].symbol + ascii::toLower(components[1].symbol[0]);
        if (IsotopMass::elementBySymbol(asOneSymbol) != nullptr) return false;
    }
    return true;
}

// One symbol followed by a whole number that can be its mass number (C13,
// O18, Li6, H2) names that isotope, as a beam's name does: a count on a lone
// element would change nothing. A number below the element's atomic number
// is no mass number, so O2, N2 and S8 stay the element.
void readMassNumber(SpeciesFormula::Component& component, const std::string& digits) {
    const IsotopMass::ElementInfo* element = IsotopMass::elementBySymbol(component.symbol);
    if (element == nullptr || component.count < element->z) return;
    const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    component.symbol += '-' + digits.substr(significant);
    component.count = 1.0;
}

}  // namespace

std::vector<SpeciesFormula::Component> SpeciesFormula::parse(std::string_view text) {
    std::vector<Component> components;
    if (text.empty()) return components;

    const std::size_t n = text.size();
    std::size_t p = 0;
    bool digitsSeen = false;
    std::vector<bool> capitalised;
    std::string wholeCount;  // the digits after the last symbol, when they are all that follows it
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

    while (p < n) {
        while (p < n && (ascii::isSpace(byteAt(p)) || byteAt(p) == '+' || byteAt(p) == '-' ||
                         byteAt(p) == '_')) {
            ++p;
        }
        const std::size_t massStart = p;
        while (p < n && ascii::isDigit(byteAt(p))) ++p;
        const std::string_view massNumber = text.substr(massStart, p - massStart);
        if (p >= n || !ascii::isAlpha(byteAt(p))) return wholeText(text);

        capitalised.push_back(ascii::isUpper(byteAt(p)));
        std::string symbol(1, ascii::toUpper(byteAt(p)));
        ++p;
        if (p < n && ascii::isLower(byteAt(p))) {
            symbol += static_cast<char>(byteAt(p));
            ++p;
        }

        const std::size_t countStart = p;
        bool pointSeen = false;
        while (p < n && (ascii::isDigit(byteAt(p)) || (byteAt(p) == '.' && !pointSeen))) {
            if (byteAt(p) == '.') pointSeen = true;
            ++p;
        }
        const std::string countText(text.substr(countStart, p - countStart));
        double count = 1.0;
        if (!countText.empty() && countText != ".") {
            count = textToDouble(countText);
            if (count < 0.0) count = 0.0;
        }
        if (!massNumber.empty() || !countText.empty()) digitsSeen = true;
        wholeCount = massNumber.empty() && !pointSeen ? countText : std::string();

        if (!massNumber.empty()) {
            symbol += '-';
            symbol += massNumber;
        }
        components.push_back(Component{std::move(symbol), count});
    }

    if (components.empty()) return wholeText(text);
    if (components.size() == 1 && !wholeCount.empty()) readMassNumber(components.front(), wholeCount);
    if (digitsSeen || components.size() == 1 || readsAsCompound(components, capitalised)) return components;
    // Anything else is left whole for the registry to read as one name.
    return wholeText(text);
}

void SpeciesFormula::appendComponents(std::string_view text, double amount,
                                      std::vector<std::pair<std::string, double>>& out) {
    const std::vector<Component> components = parse(text);
    double total = 0.0;
    for (const Component& component : components) total += component.count;
    if (components.empty() || !(total > 0.0)) {
        out.emplace_back(std::string(text), amount);
        return;
    }
    for (const Component& component : components) {
        out.emplace_back(component.symbol, amount * component.count / total);
    }
}

std::string leadingElementSymbol(const std::string& text) {
    std::string symbol;
    for (unsigned char c : text) {
        if (!ascii::isAlpha(c)) break;
        symbol += symbol.empty() ? ascii::toUpper(c) : ascii::toLower(c);
    }
    return symbol;
}

}  // namespace dorvane
