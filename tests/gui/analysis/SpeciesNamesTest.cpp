/*
 * Table-driven checks of the species-name helpers. They cover which element names a set of layer
 * composition strings yields, and how isotope names are written for display and as registry keys.
 * They also cover how a species name is normalised or cut down to its element symbol, and which
 * molar mass a display name gets.
 */
#include "gui/analysis/SpeciesNames.h"

#include <gtest/gtest.h>

using namespace dorvane;

using Names = std::vector<std::string>;

TEST(SpeciesNames, ConfiguredElementsTable) {
    struct Case {
        Names layers;
        Names expected;
    };
    // Each layer string holds comma-separated name:amount entries. Results keep the order of first
    // appearance and drop repeats: "C-12" and "12C" give "12C" once, and "D" and "d" give one "D".
    // An unknown symbol such as "Xx" is dropped, "si" is capitalised to "Si", and the formula
    // "SiO2" yields its two elements.
    const Case cases[] = {
        // The entries as the layer model reads them: blanks around a name
        // are no part of it, a piece without its amount is no entry.
        {{"Si, O", "Si:0.3, N", " O : 0.2"}, {"Si", "O"}},
        {{"C-12:0.5,12C:0.5"}, {"12C"}},
        {{"D:1,d:1,T:1"}, {"D", "T"}},
        {{"SiO2:1"}, {"Si", "O"}},
        {{"  :0.5,:,Au:1"}, {"Au"}},
        {{"Xx:1,Au:1"}, {"Au"}},
        {{"si:1"}, {"Si"}},
        // An isotope's mass number after its symbol, as a beam's name has it.
        {{"C13:0.5,13C:0.2,C:0.3", "O18:1,O2:1"}, {"13C", "C", "18O", "O"}},
        // A formula with a count beyond the range of a number names nothing.
        {{"Ti:0.3,O" + std::string(400, '9') + ":0.6", "Si:1"}, {"Ti", "Si"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configuredElementNames(c.layers), c.expected) << ::testing::PrintToString(c.layers);
    }
}

TEST(SpeciesNames, IsotopeDisplayNames) {
    // The display form puts the mass number before the symbol and capitalises D and T. A name with
    // nothing on one side of the dash is returned as given.
    EXPECT_EQ(isotopeDisplayName("C-12"), "12C");
    EXPECT_EQ(isotopeDisplayName("si-28"), "28Si");
    EXPECT_EQ(isotopeDisplayName("d"), "D");
    EXPECT_EQ(isotopeDisplayName("t"), "T");
    EXPECT_EQ(isotopeDisplayName("-12"), "-12");
    EXPECT_EQ(isotopeDisplayName("C-"), "C-");
    EXPECT_EQ(isotopeDisplayName("Si"), "Si");
}

TEST(SpeciesNames, IsotopeRecognition) {
    EXPECT_TRUE(isIsotopeName("H2"));
    EXPECT_TRUE(isIsotopeName("-C"));
    EXPECT_TRUE(isIsotopeName("d"));
    EXPECT_FALSE(isIsotopeName("Si"));

    EXPECT_TRUE(isIsotopeLike("12C"));
    EXPECT_TRUE(isIsotopeLike("C-12"));
    EXPECT_TRUE(isIsotopeLike("T"));
    EXPECT_FALSE(isIsotopeLike("H2"));
    EXPECT_FALSE(isIsotopeLike("Si"));
}

TEST(SpeciesNames, RegistryKeysAndNormalisation) {
    // Registry keys are symbol-dash-mass. D and T become hydrogen's mass 2 and 3, while a bare
    // number or a bare element passes through unchanged.
    EXPECT_EQ(isotopeRegistryKey("28si"), "Si-28");
    EXPECT_EQ(isotopeRegistryKey("12C"), "C-12");
    EXPECT_EQ(isotopeRegistryKey("D"), "H-2");
    EXPECT_EQ(isotopeRegistryKey("t"), "H-3");
    EXPECT_EQ(isotopeRegistryKey("12"), "12");
    EXPECT_EQ(isotopeRegistryKey("C-12"), "C-12");
    EXPECT_EQ(isotopeRegistryKey("Si"), "Si");

    EXPECT_EQ(normalizeSpeciesKey("c - 12"), "C-12");
    EXPECT_EQ(normalizeSpeciesKey("si_28"), "Si28");
    EXPECT_EQ(normalizeSpeciesKey("__"), "__");

    EXPECT_EQ(elementSymbolOf("C-12"), "C");
    EXPECT_EQ(elementSymbolOf("si"), "Si");
    EXPECT_EQ(elementSymbolOf("D"), "D");
    // A name with no letters has no element symbol and gives an empty string.
    EXPECT_EQ(elementSymbolOf("12"), "");
}

TEST(SpeciesNames, MolarMassOfDisplayNames) {
    EXPECT_NEAR(speciesMolarMass("12C"), 12.0, 1e-9);
    EXPECT_NEAR(speciesMolarMass("D"), 2.01410177812, 1e-9);
    EXPECT_NEAR(speciesMolarMass("T"), 3.0160492779, 1e-9);
    EXPECT_NEAR(speciesMolarMass("Si"), 28.0855, 1e-3);
    // An unknown name gives a molar mass of 0.0 rather than failing.
    EXPECT_EQ(speciesMolarMass("Xx"), 0.0);
}
