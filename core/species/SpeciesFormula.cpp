#include "core/species/SpeciesFormula.h"

#include "config/CLocaleNumber.h"
#include "core/species/AsciiClass.h"
#include "core/species/IsotopMass.h"
#include "core/species/SpeciesFormulaError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

// True when the tables list an isotope of the element whose mass number is
// the given whole number (the registry keys its isotopes by the same rounding).
bool tablesHoldIsotope(const IsotopMass::ElementInfo& element, double massNumber) {
    for (uint64_t i = element.firstIsotope; i < element.firstIsotope + element.isotopeCount; ++i) {
        if (static_cast<double>(std::lround(IsotopMass::isotopeTable[i].mass)) == massNumber) return true;
    }
    return false;
}

// The whole number after a lone symbol, as its mass number: the isotope the
// tables hold under it, or nothing when they hold none.
std::optional<std::string> heldIsotope(const SpeciesFormula::Component& component, const std::string& digits) {
    const IsotopMass::ElementInfo* element = IsotopMass::elementBySymbol(component.symbol);
    if (element == nullptr || !tablesHoldIsotope(*element, component.count)) return std::nullopt;
    const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    return component.symbol + '-' + digits.substr(significant);
}

// What a formula's text holds before its numbers are given their meaning: the
// components with every number after a symbol taken for a count, and the
// digits after the symbol when the text is one symbol and a whole number.
struct Scan {
    std::vector<SpeciesFormula::Component> components;
    std::vector<bool> capitalised;
    std::string wholeCount;
    bool digitsSeen = false;
    bool formula = true;  // false: the text does not read as a formula at all
};

std::string withoutSurroundingSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ascii::isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && ascii::isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// A count is digits with at most one point, so the only way it fails to read
// is by lying beyond the range of a double: the nearest double (infinity, or
// a number next to zero that has lost its digits) is not what was written.
double countValue(std::string_view text, const std::string& countText) {
    const NumberPrefix count = readNumberPrefix(countText.c_str());
    if (!count.outOfRange) return count.value;
    throw SpeciesFormulaError("'" + withoutSurroundingSpace(text) + "' has the count " + countText + ", which is too " +
                              (count.value > 1.0 ? "large" : "small") + " to be read as a number.");
}

bool isSeparator(unsigned char c) { return ascii::isSpace(c) || c == '+' || c == '-' || c == '_'; }

bool onlySeparatorsFrom(std::string_view text, std::size_t p) {
    for (; p < text.size(); ++p) {
        if (!isSeparator(static_cast<unsigned char>(text[p]))) return false;
    }
    return true;
}

bool onlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return ascii::isSpace(static_cast<unsigned char>(c)); });
}

// The number of a lone symbol, or of a formula's last symbol, with the blanks
// before it that a writer may leave: C 60 is C60, C 13 is C13, each read by
// the rule of parse. A hyphen before the number (C-13) says mass number.
void takeTrailingNumber(std::string_view text, std::string_view digits, Scan& result) {
    SpeciesFormula::Component& last = result.components.back();
    last.count = countValue(text, std::string(digits));
    result.digitsSeen = true;
    const bool massNumberBefore = last.symbol.find('-') != std::string::npos;
    result.wholeCount = result.components.size() == 1 && !massNumberBefore ? std::string(digits) : std::string();
}

Scan scan(std::string_view text) {
    Scan result;
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    bool lastCounted = false;  // the last symbol has a number of its own

    while (p < n) {
        const std::size_t separatorStart = p;
        while (p < n && isSeparator(byteAt(p))) ++p;
        // Blanks or a charge after the last symbol (C60 , He++, 4He+) end the
        // text as its end does.
        if (p >= n && !result.components.empty()) break;
        const std::size_t massStart = p;
        while (p < n && ascii::isDigit(byteAt(p))) ++p;
        const std::string_view massNumber = text.substr(massStart, p - massStart);
        if (p >= n || !ascii::isAlpha(byteAt(p))) {
            const bool trailingNumber = !result.components.empty() && !lastCounted && !massNumber.empty() &&
                                        massStart > separatorStart &&
                                        onlyBlanks(text.substr(separatorStart, massStart - separatorStart)) &&
                                        onlySeparatorsFrom(text, p);
            if (trailingNumber) {
                takeTrailingNumber(text, massNumber, result);
                break;
            }
            result.formula = false;
            return result;
        }

        result.capitalised.push_back(ascii::isUpper(byteAt(p)));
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
            count = countValue(text, countText);
        }
        if (!massNumber.empty() || !countText.empty()) result.digitsSeen = true;
        result.wholeCount = massNumber.empty() && !pointSeen ? countText : std::string();
        lastCounted = !countText.empty();

        if (!massNumber.empty()) {
            symbol += '-';
            symbol += massNumber;
        }
        result.components.push_back(SpeciesFormula::Component{std::move(symbol), count});
    }
    if (result.components.empty()) result.formula = false;
    if (result.components.size() != 1) result.wholeCount.clear();
    return result;
}

// Hydrogen's isotopes above mass 1 have names of their own, which the
// registry reads too.
struct HeavyHydrogen {
    double massNumber;
    const char* letter;
    const char* name;
};
constexpr HeavyHydrogen kHeavyHydrogen[] = {{2.0, "D", "deuterium"}, {3.0, "T", "tritium"}};

bool namesAnElement(const SpeciesFormula::Component& component) {
    return IsotopMass::elementBySymbol(component.symbol.substr(0, component.symbol.find('-'))) != nullptr;
}

// The text as one symbol in any letter case and a whole number after it
// (HE4 as He4), when that symbol is an element.
std::optional<Scan> asOneSymbol(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSeparator(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSeparator(static_cast<unsigned char>(text[end - 1]))) --end;
    std::size_t p = begin;
    while (p < end && ascii::isAlpha(static_cast<unsigned char>(text[p]))) ++p;
    const std::size_t digitsStart = p;
    while (p < end && ascii::isDigit(static_cast<unsigned char>(text[p]))) ++p;
    if (p != end || digitsStart == begin) return std::nullopt;
    const std::string symbol = leadingElementSymbol(std::string(text.substr(begin, digitsStart - begin)));
    if (IsotopMass::elementBySymbol(symbol) == nullptr) return std::nullopt;
    Scan result;
    const std::string digits(text.substr(digitsStart, end - digitsStart));
    result.components.push_back(SpeciesFormula::Component{symbol, digits.empty() ? 1.0 : countValue(text, digits)});
    result.capitalised.push_back(true);
    result.wholeCount = digits;
    result.digitsSeen = !digits.empty();
    return result;
}

// How a text is read before its numbers are given their meaning. Capitals
// tell the symbols apart (CO2, SiC); where they part the text into symbols of
// no element (HE4 into H and E4), the text can only mean one symbol written
// in other letter case, as the registry reads such names.
Scan reading(std::string_view text) {
    Scan read = scan(text);
    if (!read.formula || std::all_of(read.components.begin(), read.components.end(), namesAnElement)) return read;
    if (std::optional<Scan> folded = asOneSymbol(text)) return std::move(*folded);
    return read;
}

}  // namespace

std::vector<SpeciesFormula::Component> SpeciesFormula::parse(std::string_view text) {
    if (text.empty()) return {};
    Scan read = reading(text);
    if (!read.formula) return wholeText(text);
    // One symbol followed by a whole number the tables hold as its mass
    // number (C13, O18, Li6) names that isotope, as a beam's name does: a
    // count on a lone element would change nothing. Any other number is a
    // count, so O2 and N2, C60 (a fullerene) and Ag100 stay the element.
    if (!read.wholeCount.empty()) {
        if (auto isotope = heldIsotope(read.components.front(), read.wholeCount)) {
            read.components.front() = Component{std::move(*isotope), 1.0};
        }
    }
    if (read.digitsSeen || read.components.size() == 1 || readsAsCompound(read.components, read.capitalised)) {
        return read.components;
    }
    // Anything else is left whole for the registry to read as one name.
    return wholeText(text);
}

std::optional<std::string> SpeciesFormula::refusal(std::string_view text) {
    const std::string name = withoutSurroundingSpace(text);
    const Scan read = reading(name);
    if (!read.formula) return std::nullopt;
    if (!read.wholeCount.empty() && read.components.front().symbol == "H") {
        for (const HeavyHydrogen& isotope : kHeavyHydrogen) {
            if (read.components.front().count != isotope.massNumber) continue;
            const std::string massNumber = std::to_string(static_cast<int>(isotope.massNumber));
            return "'" + name + "' may mean hydrogen or " + isotope.name + ": write H for hydrogen, or " +
                   isotope.letter + ", " + massNumber + "H or H-" + massNumber + " for " + isotope.name + ".";
        }
    }
    double total = 0.0;
    for (const Component& component : read.components) total += component.count;
    if (!(total > 0.0)) return "'" + name + "' names no atoms: every count in it is 0.";
    return std::nullopt;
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
