#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesFormulaError.h"

using dorvane::SpeciesFormula;

namespace {

using Parsed = std::vector<std::pair<std::string, double>>;

Parsed parse(const std::string& text) {
    Parsed result;
    for (const auto& component : SpeciesFormula::parse(text)) {
        result.emplace_back(component.symbol, component.count);
    }
    return result;
}

}  // namespace

TEST(SpeciesFormula, ParsesFormulasAndReturnsNonFormulasWhole) {
    const std::vector<std::pair<std::string, Parsed>> cases = {
        {"", {}},
        {"SiO2", {{"Si", 1}, {"O", 2}}},
        {"D2O", {{"D", 2}, {"O", 1}}},
        {"13C", {{"C-13", 1}}},
        {"Fe2O3", {{"Fe", 2}, {"O", 3}}},
        {"C1O1", {{"C", 1}, {"O", 1}}},
        {"O.", {{"O", 1}}},
        {"O2.5", {{"O", 2.5}}},
        {" O", {{"O", 1}}},
        {"si", {{"Si", 1}}},
        {"C-13", {{"C-13", 1}}},      // hyphen ends the token, digits then end the text
        // Bare symbols read as a compound where their capitals tell them apart.
        {"NaCl", {{"Na", 1}, {"Cl", 1}}},
        {"GaN", {{"Ga", 1}, {"N", 1}}},
        {"InP", {{"In", 1}, {"P", 1}}},
        {"LiF", {{"Li", 1}, {"F", 1}}},
        {"BN", {{"B", 1}, {"N", 1}}},
        {"PbS", {{"Pb", 1}, {"S", 1}}},
        {"CsI", {{"Cs", 1}, {"I", 1}}},
        {"SiC", {{"Si", 1}, {"C", 1}}},
        {"CoO", {{"Co", 1}, {"O", 1}}},
        // One element's symbol in other letter case stays that element's name
        // (CO is cobalt); so does text whose case tells no symbols apart, or
        // whose symbols are no elements.
        {"CO", {{"CO", 1}}},
        {"HF", {{"HF", 1}}},
        {"SI", {{"SI", 1}}},
        {"nacl", {{"nacl", 1}}},
        {"Gan", {{"Gan", 1}}},
        {"TiXq", {{"TiXq", 1}}},
        {"Ca(OH)2", {{"Ca(OH)2", 1}}},
        // Blanks or a charge after the text, and blanks between a symbol and
        // its number, change nothing.
        {"SiO2 ", {{"Si", 1}, {"O", 2}}},
        {"C60 ", {{"C", 60}}},
        {"C 60", {{"C", 60}}},
        {"C 60 ", {{"C", 60}}},
        {"C 13", {{"C-13", 1}}},
        {"SiO 2", {{"Si", 1}, {"O", 2}}},
        {"He++", {{"He", 1}}},
        {"4He+", {{"He-4", 1}}},
        {"He4+", {{"He-4", 1}}},
        {"13C 2", {{"C-13", 2}}},
        {"C-60", {{"C-60", 1}}},       // a hyphen says mass number
        {"C 6 0", {{"C 6 0", 1}}},
        {"SiO2 3", {{"SiO2 3", 1}}},
        {"+", {{"+", 1}}},
        // Where capitals part a text into symbols of no element, it is one
        // symbol in other letter case.
        {"HE4", {{"He-4", 1}}},
        {"NE20", {{"Ne-20", 1}}},
        {"HE", {{"He", 1}}},
        {"HE2", {{"He", 2}}},
        {"Xx2O", {{"Xx", 2}, {"O", 1}}},
        {"O1e400", {{"O", 1}, {"E", 400}}},
        {"12", {{"12", 1}}},
        {"H0", {{"H", 0}}},
        // A lone symbol's whole number that the tables hold as its mass number
        // names the isotope, as in a beam's name; any other number, or a
        // decimal, is a count.
        {"C13", {{"C-13", 1}}},
        {"O18", {{"O-18", 1}}},
        {"N15", {{"N-15", 1}}},
        {"B10", {{"B-10", 1}}},
        {"Li6", {{"Li-6", 1}}},
        {"Si30", {{"Si-30", 1}}},
        {"H2", {{"H-2", 1}}},
        {"c13", {{"C-13", 1}}},
        {"C013", {{"C-13", 1}}},
        {"C60", {{"C", 60}}},  // a fullerene: the tables hold no carbon-60
        {"C8", {{"C", 8}}},
        {"Ag100", {{"Ag", 100}}},
        {"Au198", {{"Au", 198}}},
        {"C14", {{"C-14", 1}}},  // listed, though none occurs in nature
        {"He3", {{"He-3", 1}}},
        {"H1", {{"H-1", 1}}},
        {"O2", {{"O", 2}}},
        {"N2", {{"N", 2}}},
        {"S8", {{"S", 8}}},
        {"C13.0", {{"C", 13}}},
        {"13C2", {{"C-13", 2}}},
        {"C13O16", {{"C", 13}, {"O", 16}}},  // a formula's numbers are counts
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse(text), expected) << "text '" << text << "'";
    }
}

// H2 and H3 alone are hydrogen with a count as much as the isotope whose
// mass number follows the symbol: they are named with the writings of both.
// A name of no atoms is refused as what it is.
TEST(SpeciesFormula, ANameThatReadsTwoWaysIsNamedWithTheWritingsOfBoth) {
    const std::string deuterium =
        "may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium.";
    const std::string tritium = "may mean hydrogen or tritium: write H for hydrogen, or T, 3H or H-3 for tritium.";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"H2", "'H2' " + deuterium},
        {"H3", "'H3' " + tritium},
        {"h2", "'h2' " + deuterium},
        {"H02", "'H02' " + deuterium},
        {" H2 ", "'H2' " + deuterium},
        // One reading only.
        {"H", ""},
        {"H1", ""},
        {"H4", ""},
        {"D", ""},
        {"D2", ""},
        {"T", ""},
        {"2H", ""},
        {"H-2", ""},
        {"H2O", ""},
        {"H2.0", ""},
        {"C13", ""},
        {"C60", ""},
        {"O2", ""},
        {"", ""},
        // A charge, or blanks, change nothing.
        {"H2+", "'H2+' " + deuterium},
        {"H3+", "'H3+' " + tritium},
        {"H 2", "'H 2' " + deuterium},
        {"H2 ", "'H2' " + deuterium},
        {"H+", ""},
        // No atoms at all.
        {"O0", "'O0' names no atoms: every count in it is 0."},
        {"O 0", "'O 0' names no atoms: every count in it is 0."},
        {"H0", "'H0' names no atoms: every count in it is 0."},
        {"Si0O0.0", "'Si0O0.0' names no atoms: every count in it is 0."},
        {"SiO0", ""},
        {"O-0", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SpeciesFormula::refusal(text).value_or(""), expected) << "text '" << text << "'";
    }
}

TEST(SpeciesFormula, AppendComponentsSharesTheAmountByStoichiometry) {
    std::vector<std::pair<std::string, double>> out;
    SpeciesFormula::appendComponents("SiO2", 3.0, out);
    SpeciesFormula::appendComponents("H0", 1.0, out);    // counts sum to 0: kept whole
    SpeciesFormula::appendComponents("NaCl", 0.5, out);
    SpeciesFormula::appendComponents("", 0.25, out);
    const Parsed expected = {{"Si", 1.0}, {"O", 2.0}, {"H0", 1.0}, {"Na", 0.25}, {"Cl", 0.25}, {"", 0.25}};
    EXPECT_EQ(out, expected);
}

// A count beyond the range of a double cannot be read: parse, refusal and
// appendComponents throw an error naming the formula and its count. Other
// writings of numbers after a symbol are no counts and read by the rules of
// the text.
TEST(SpeciesFormula, ACountBeyondTheRangeOfANumberIsNamedWithItsFormula) {
    const std::string nines(400, '9');
    const std::string tiny = "0." + std::string(330, '0') + "1";
    const std::string large = ", which is too large to be read as a number.";
    const std::string small = ", which is too small to be read as a number.";
    const struct {
        std::string text;
        std::string error;  // empty: reads as `parsed`
        Parsed parsed;
    } cases[] = {
        {"O" + nines, "'O" + nines + "' has the count " + nines + large, {}},
        {"SiO" + nines, "'SiO" + nines + "' has the count " + nines + large, {}},
        {"O" + nines + "Si", "'O" + nines + "Si' has the count " + nines + large, {}},
        {"16O" + nines + ".5", "'16O" + nines + ".5' has the count " + nines + ".5" + large, {}},
        {" H" + nines + " ", "'H" + nines + "' has the count " + nines + large, {}},
        {"O" + tiny, "'O" + tiny + "' has the count " + tiny + small, {}},
        {"SiO" + tiny, "'SiO" + tiny + "' has the count " + tiny + small, {}},
        {"O1" + std::string(300, '0'), "", {{"O", 1e300}}},
        {"O0.000001", "", {{"O", 1e-6}}},
        {"O0", "", {{"O", 0}}},
        {"SiO0", "", {{"Si", 1}, {"O", 0}}},
        {"O1e400", "", {{"O", 1}, {"E", 400}}},  // the e starts a symbol
        {"O-1", "", {{"O-1", 1}}},                // an isotope's writing
        {"Onan", "", {{"Onan", 1}}},
        {"Oinf", "", {{"Oinf", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        if (c.error.empty()) {
            EXPECT_EQ(parse(c.text), c.parsed);
            continue;
        }
        const auto expectNamed = [&c](const std::function<void()>& reading) {
            try {
                reading();
                ADD_FAILURE() << "read without an error";
            } catch (const dorvane::SpeciesFormulaError& error) {
                EXPECT_EQ(error.what(), c.error);
            }
        };
        expectNamed([&c] { SpeciesFormula::parse(c.text); });
        expectNamed([&c] { SpeciesFormula::refusal(c.text); });
        expectNamed([&c] {
            std::vector<std::pair<std::string, double>> out;
            SpeciesFormula::appendComponents(c.text, 1.0, out);
        });
    }
}

TEST(SpeciesFormula, LeadingElementSymbol) {
    EXPECT_EQ(dorvane::leadingElementSymbol("nACL"), "Nacl");
    EXPECT_EQ(dorvane::leadingElementSymbol("Fe-99"), "Fe");
    EXPECT_EQ(dorvane::leadingElementSymbol("13C"), "");
    EXPECT_EQ(dorvane::leadingElementSymbol(""), "");
}
