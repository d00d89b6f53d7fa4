#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/species/SpeciesFormula.h"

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
        {"NaCl", {{"NaCl", 1}}},      // two bare symbols read as one name
        {"CO", {{"CO", 1}}},
        {"Ca(OH)2", {{"Ca(OH)2", 1}}},
        {"SiO2 ", {{"SiO2 ", 1}}},     // nothing follows the separator
        {"12", {{"12", 1}}},
        {"H0", {{"H", 0}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse(text), expected) << "text '" << text << "'";
    }
}

TEST(SpeciesFormula, AppendComponentsSharesTheAmountByStoichiometry) {
    std::vector<std::pair<std::string, double>> out;
    SpeciesFormula::appendComponents("SiO2", 3.0, out);
    SpeciesFormula::appendComponents("H0", 1.0, out);    // counts sum to 0: kept whole
    SpeciesFormula::appendComponents("NaCl", 0.5, out);
    SpeciesFormula::appendComponents("", 0.25, out);
    const Parsed expected = {{"Si", 1.0}, {"O", 2.0}, {"H0", 1.0}, {"NaCl", 0.5}, {"", 0.25}};
    EXPECT_EQ(out, expected);
}

TEST(SpeciesFormula, CountBeyondDoubleRangeRaisesOutOfRange) {
    try {
        SpeciesFormula::parse("O" + std::string(400, '9'));
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "stod argument out of range");
    }
}

TEST(SpeciesFormula, LeadingElementSymbol) {
    EXPECT_EQ(dorvane::leadingElementSymbol("nACL"), "Nacl");
    EXPECT_EQ(dorvane::leadingElementSymbol("Fe-99"), "Fe");
    EXPECT_EQ(dorvane::leadingElementSymbol("13C"), "");
    EXPECT_EQ(dorvane::leadingElementSymbol(""), "");
}
