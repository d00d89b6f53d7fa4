#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvane {

// Splits chemical formulas such as SiO2, D2O, 13C or GaN into element or
// isotope components with amounts. A lone symbol followed by a whole number
// that can be its mass number (C13, not O2) is that isotope. Text that does
// not read as a formula (CO, which names cobalt; nacl; Ca(OH)2) comes back
// whole, so that the registry can still resolve it as a single species name.
class SpeciesFormula {
public:
    struct Component {
        std::string symbol;  // element symbol, or symbol-hyphen-mass number
        double count = 0.0;  // never negative
    };

    static std::vector<Component> parse(std::string_view text);

    // Appends the components of text with amount shared out by stoichiometry.
    static void appendComponents(std::string_view text, double amount,
                                 std::vector<std::pair<std::string, double>>& out);
};

// The leading run of letters of a name, capitalised like an element symbol
// ("nacl" -> "Nacl"); empty when the name does not start with a letter.
std::string leadingElementSymbol(const std::string& text);

}  // namespace dorvane
