#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvane {

// Splits chemical formulas such as SiO2, D2O, 13C or GaN into element or
// isotope components with amounts. A lone symbol followed by a whole number
// that the element tables hold as its mass number (C13, not O2 or C60) is
// that isotope; blanks before that number (C 60) and blanks or a charge after
// the text (C60 , He++) change nothing. Text that does not read as a formula
// (CO, which names cobalt; nacl; Ca(OH)2) comes back whole, so that the
// registry can still resolve it as a single species name. A count too large
// or too small for a double cannot be read: parse, refusal and
// appendComponents then throw SpeciesFormulaError, whose message names the
// formula and the count.
class SpeciesFormula {
public:
    struct Component {
        std::string symbol;  // element symbol, or symbol-hyphen-mass number
        double count = 0.0;  // never negative
    };

    static std::vector<Component> parse(std::string_view text);

    // Why a name cannot be read as written, so that no reading of it is
    // safe: a lone H2 or H3 is hydrogen with a count as much as (by the rule
    // of parse) the isotope, and the message names the name and the writings
    // of each reading; O0 names no atoms at all. Nothing for a name that
    // reads one way. Surrounding blanks do not count.
    static std::optional<std::string> refusal(std::string_view text);

    // Appends the components of text with amount shared out by stoichiometry.
    static void appendComponents(std::string_view text, double amount,
                                 std::vector<std::pair<std::string, double>>& out);
};

// The leading run of letters of a name, capitalised like an element symbol
// ("nacl" -> "Nacl"); empty when the name does not start with a letter.
std::string leadingElementSymbol(const std::string& text);

}  // namespace dorvane
