/*
 * Checks the static isotope tables in IsotopMass and the name resolution that the SpeciesRegistry
 * singleton builds on them. The table tests walk each element row's run of entries in
 * isotopeTable. They check that the runs follow one another with no gap, that masses are positive,
 * and that abundances lie in [0, 1] and sum close to one. The registry tests give resolveIsotopes
 * many spellings and inspect the IsotopeFraction list it returns. That list is one record for an
 * isotope, the rescaled natural composition sorted by name for an element, and a massless
 * pseudo-isotope for anything else. Every registry test uses the one instance(), so records it
 * stores for unknown names stay in it for later tests in the same process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/species/IsotopMass.h"
#include "core/species/SpeciesRegistry.h"

using dorvane::IsotopeFraction;
using dorvane::IsotopMass;
using dorvane::SpeciesRegistry;

namespace {

// Adds up the fraction field of each entry, and an empty list gives 0. It lets a test check that
// an element's fractions were rescaled to total exactly 1 rather than the table's raw sum.
double fractionSum(const std::vector<IsotopeFraction>& isotopes) {
    double sum = 0.0;
    for (const auto& isotope : isotopes) sum += isotope.fraction;
    return sum;
}

}  // namespace

// Enforces the layout rule for the tables: row z sits at index z, and its firstIsotope equals the
// total isotopeCount of all earlier rows. `next` carries that running total and must end equal to
// IsotopMass::isotopeCount, so the runs cover isotopeTable from index 0 with no overlap or hole.
TEST(IsotopMassTable, RunsAreContiguousAndMatchTheirMassNumbers) {
    uint64_t next = 0;
    for (std::size_t z = 0; z < IsotopMass::elementCount; ++z) {
        const auto& row = IsotopMass::elementTable[z];
        EXPECT_EQ(row.z, static_cast<int32_t>(z));
        // The ASSERT ends the test here, because every later failure message streams row.symbol
        // and would otherwise stream a null pointer.
        ASSERT_NE(row.symbol, nullptr);
        EXPECT_EQ(row.firstIsotope, next) << row.symbol;
        // A count of at least 1 guarantees that each row, including index 0, has an entry for the
        // registry and for the later tests to read.
        EXPECT_GE(row.isotopeCount, 1u) << row.symbol;
        next += row.isotopeCount;
        for (uint64_t i = row.firstIsotope; i < row.firstIsotope + row.isotopeCount; ++i) {
            const auto& entry = IsotopMass::isotopeTable[i];
            EXPECT_GT(entry.mass, 0.0) << row.symbol;
            EXPECT_GE(entry.abundance, 0.0) << row.symbol;
            EXPECT_LE(entry.abundance, 1.0) << row.symbol;
        }
    }
    // If `next` is below the table size, trailing entries belong to no row. If it is above, the
    // last run reads past the table.
    EXPECT_EQ(next, IsotopMass::isotopeCount);
    // These fixed starts anchor the layout. Row 1 starting at 1 means row 0 holds exactly one
    // entry, and row 2 starting at 4 means row 1 holds three. Adding or removing any row before
    // index 99 moves its start away from 327.
    EXPECT_EQ(IsotopMass::elementTable[1].firstIsotope, 1u);   // H
    EXPECT_EQ(IsotopMass::elementTable[2].firstIsotope, 4u);   // He
    EXPECT_EQ(IsotopMass::elementTable[99].firstIsotope, 327u);  // Es
}

// Each row, the one at index 0 included, must sum to 1 within 1e-3. That tolerance admits table
// rounding such as calcium's 0.99996, which the registry later rescales.
TEST(IsotopMassTable, AbundancesOfNaturalElementsSumNearOne) {
    for (const auto& row : IsotopMass::elementTable) {
        double sum = 0.0;
        for (uint64_t i = row.firstIsotope; i < row.firstIsotope + row.isotopeCount; ++i) {
            sum += IsotopMass::isotopeTable[i].abundance;
        }
        EXPECT_NEAR(sum, 1.0, 1e-3) << row.symbol;
    }
}

// Lookup by symbol is an exact string match. The lowercase "he", the empty string and an unknown
// symbol all return nullptr, whereas resolveIsotopes normalises case before it looks anything up.
TEST(IsotopMassTable, ElementBySymbolIsExactAndCaseSensitive) {
    const auto* neutron = IsotopMass::elementBySymbol("nn");
    ASSERT_NE(neutron, nullptr);
    // The symbol "nn" belongs to row 0, and the mass of that row's single entry is pinned here.
    EXPECT_EQ(neutron, &IsotopMass::elementTable[0]);
    EXPECT_DOUBLE_EQ(IsotopMass::isotopeTable[neutron->firstIsotope].mass, 1.0086649158);

    const auto* gold = IsotopMass::elementBySymbol("Au");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->z, 79);
    EXPECT_DOUBLE_EQ(gold->density, 19.31);

    EXPECT_EQ(IsotopMass::elementBySymbol("he"), nullptr);
    EXPECT_EQ(IsotopMass::elementBySymbol(""), nullptr);
    EXPECT_EQ(IsotopMass::elementBySymbol("Xx"), nullptr);
}

// Surrounding spaces are trimmed and case is ignored, so all three spellings of D give the single
// record H-2 with fraction 1 and the exact table mass.
TEST(SpeciesRegistry, DeuteriumAndTritiumResolveToHydrogenIsotopes) {
    const auto& registry = SpeciesRegistry::instance();
    for (const char* name : {"D", "d", " D "}) {
        const auto isotopes = registry.resolveIsotopes(name);
        ASSERT_EQ(isotopes.size(), 1u) << name;
        EXPECT_EQ(isotopes[0].isotope, "H-2");
        EXPECT_EQ(isotopes[0].element, "H");
        EXPECT_DOUBLE_EQ(isotopes[0].mass, 2.01410177812);
        EXPECT_DOUBLE_EQ(isotopes[0].fraction, 1.0);
    }
    // T resolves the same way, to the single isotope H-3.
    const auto tritium = registry.resolveIsotopes("T");
    ASSERT_EQ(tritium.size(), 1u);
    EXPECT_EQ(tritium[0].isotope, "H-3");
    EXPECT_DOUBLE_EQ(tritium[0].mass, 3.0160492779);
}

// An element name returns every table isotope of that element, including those with zero abundance
// such as C-11 and C-14. Each fraction is the table abundance divided by the row's abundance sum.
// Carbon's sum is already 1, so its fractions match the table values.
TEST(SpeciesRegistry, ElementsResolveToNormalisedNaturalCompositionSortedByName) {
    const auto& registry = SpeciesRegistry::instance();
    const auto carbon = registry.resolveIsotopes("C");
    ASSERT_EQ(carbon.size(), 4u);
    const char* names[] = {"C-11", "C-12", "C-13", "C-14"};
    const double fractions[] = {0.0, 0.989, 0.011, 0.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(carbon[i].isotope, names[i]);
        EXPECT_EQ(carbon[i].element, "C");
        EXPECT_NEAR(carbon[i].fraction, fractions[i], 1e-12);
    }
    // C-12 is the mass reference, so its mass compares exactly equal to 12.
    EXPECT_DOUBLE_EQ(carbon[1].mass, 12.0);

    // Calcium's table abundances sum to 0.99996; the registry rescales them.
    const auto calcium = registry.resolveIsotopes("Ca");
    ASSERT_EQ(calcium.size(), 9u);
    EXPECT_NEAR(fractionSum(calcium), 1.0, 1e-12);
    EXPECT_EQ(calcium[0].isotope, "Ca-40");
    // Worked example: Ca-40's fraction is 0.96941 / 0.99996, which is about 0.96945. The sum of
    // all nine fractions then comes out at 1 to within 1e-12.
    EXPECT_NEAR(calcium[0].fraction, 0.96941 / 0.99996, 1e-12);

    // Byte order, not numeric order.
    const auto molybdenum = registry.resolveIsotopes("Mo");
    ASSERT_EQ(molybdenum.size(), 7u);
    // Names compare character by character. "Mo-100" comes before "Mo-92" because '1' sorts below
    // '9' at the first place where they differ, and "Be-10" comes before "Be-9" for the same
    // reason.
    EXPECT_EQ(molybdenum.front().isotope, "Mo-100");
    EXPECT_EQ(molybdenum[1].isotope, "Mo-92");
    const auto beryllium = registry.resolveIsotopes("Be");
    ASSERT_EQ(beryllium.size(), 4u);
    EXPECT_EQ(beryllium[0].isotope, "Be-10");
    EXPECT_EQ(beryllium[3].isotope, "Be-9");
    // A fraction of exactly 1.0 for Be-9 means the other three beryllium isotopes carry zero
    // abundance, so Be-9 alone makes up the rescaled sum.
    EXPECT_DOUBLE_EQ(beryllium[3].fraction, 1.0);
}

// Case is ignored, and a hyphen, a space, a doubled hyphen or nothing between the symbol and the
// mass number all reach the canonical key "C-13". A named isotope resolves to one record with
// fraction 1.
TEST(SpeciesRegistry, IsotopeSpellingsResolveToOneRecord) {
    const auto& registry = SpeciesRegistry::instance();
    for (const char* name : {"c-13", "C13", "C 13", "C--13", "c13", "C-13"}) {
        const auto isotopes = registry.resolveIsotopes(name);
        ASSERT_EQ(isotopes.size(), 1u) << name;
        EXPECT_EQ(isotopes[0].isotope, "C-13") << name;
        EXPECT_EQ(isotopes[0].element, "C");
        EXPECT_DOUBLE_EQ(isotopes[0].mass, 13.00335483507);
        EXPECT_DOUBLE_EQ(isotopes[0].fraction, 1.0);
    }
    // "he3" shows that the lowercase element symbol is corrected as well, giving "He-3".
    const auto helium3 = registry.resolveIsotopes("he3");
    ASSERT_EQ(helium3.size(), 1u);
    EXPECT_EQ(helium3[0].isotope, "He-3");
    // "CO" normalises to the cobalt key.
    const auto cobalt = registry.resolveIsotopes("CO");
    ASSERT_EQ(cobalt.size(), 1u);
    // Cobalt resolves as an element with a single table isotope, so its composition is one record,
    // Co-59.
    EXPECT_EQ(cobalt[0].isotope, "Co-59");
    EXPECT_EQ(cobalt[0].element, "Co");
}

// A name that matches no element or isotope still yields one record with mass 0 and fraction 1. An
// unknown mass number keeps the element and the name ("Fe-99" under "Fe"). Other names are
// capitalised only on their first letter ("nacl" becomes "Nacl"), and the empty name gives empty
// fields. The second round checks that the stored record answers exactly as the first creation
// did.
TEST(SpeciesRegistry, UnknownNamesBecomeMasslessPseudoIsotopesAndAreRemembered) {
    const auto& registry = SpeciesRegistry::instance();
    struct Case {
        const char* name;
        const char* isotope;
        const char* element;
    };
    for (const Case& c : {Case{"Xy", "Xy", "Xy"}, Case{"Fe-99", "Fe-99", "Fe"},
                          Case{"nacl", "Nacl", "Nacl"}, Case{"", "", ""}}) {
        for (int round = 0; round < 2; ++round) {  // second round finds the stored record
            const auto isotopes = registry.resolveIsotopes(c.name);
            ASSERT_EQ(isotopes.size(), 1u) << c.name;
            EXPECT_EQ(isotopes[0].isotope, c.isotope) << c.name;
            EXPECT_EQ(isotopes[0].element, c.element) << c.name;
            // These use EXPECT_EQ rather than EXPECT_DOUBLE_EQ because mass must be exactly 0 and
            // fraction exactly 1.
            EXPECT_EQ(isotopes[0].mass, 0.0);
            EXPECT_EQ(isotopes[0].fraction, 1.0);
        }
    }
}

// Row 0's symbol "nn" is reached through the registry like any element symbol. Its single
// isotope's key uses mass number 1.
TEST(SpeciesRegistry, NeutronRowIsRegistered) {
    const auto neutron = SpeciesRegistry::instance().resolveIsotopes("nn");
    ASSERT_EQ(neutron.size(), 1u);
    EXPECT_EQ(neutron[0].isotope, "nn-1");
    EXPECT_EQ(neutron[0].element, "nn");
    EXPECT_DOUBLE_EQ(neutron[0].fraction, 1.0);
}

// Builds each isotope's key from the symbol, a hyphen and the mass rounded to the nearest integer,
// so mass 13.00335483507 gives "C-13". Each key must return exactly that mass, which fails if two
// isotopes of one element round to the same number.
TEST(SpeciesRegistry, EveryTableIsotopeResolvesByItsKey) {
    const auto& registry = SpeciesRegistry::instance();
    for (const auto& row : IsotopMass::elementTable) {
        for (uint64_t i = row.firstIsotope; i < row.firstIsotope + row.isotopeCount; ++i) {
            const double mass = IsotopMass::isotopeTable[i].mass;
            const std::string key =
                std::string(row.symbol) + "-" + std::to_string(std::lround(mass));
            const auto isotopes = registry.resolveIsotopes(key);
            ASSERT_EQ(isotopes.size(), 1u) << key;
            EXPECT_EQ(isotopes[0].element, row.symbol) << key;
            EXPECT_DOUBLE_EQ(isotopes[0].mass, mass) << key;
        }
    }
}
