/*
 * Exercises Config::loadFromFile on TOML text written into a temporary folder, checking how keys
 * reach the nine sections and which inputs warn, fall back or throw. The fixture writes each text
 * to engine.toml and resets the shared warnings report before each load. Its loadError helper
 * turns a thrown std::runtime_error into its message, and warned searches level-0 diagnostics by
 * table and key. Warnings never stop a load, but validation errors and unreadable or malformed
 * files throw. The cases cover both key spellings, value conversions, enumeration texts, relative
 * paths, layer stacks, cross-section entries, format version, particle names and settings with no
 * effect.
 */
#include "core/vorn/Config.h"

#include "tests/core/vorn/VornTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using vorn::Config;
using vorn::testing::TemporaryFolder;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<double>;

class VornConfigReader : public ::testing::Test {
protected:
    // Clearing warnings first means warned only sees this load's diagnostics. Every call rewrites
    // the same engine.toml.
    Config load(const std::string& content) {
        warnings = {};
        return Config::loadFromFile(folder.write("engine.toml", content), warnings);
    }

    // The text of the error that loading throws, or "" when it loads.
    std::string loadError(const std::string& content) {
        // Only std::runtime_error is caught, so any other exception type fails the test instead of
        // turning into a message.
        try {
            load(content);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }

    // Matches only level-0 diagnostics. The section is the TOML table name, or empty for top-level
    // keys, and the key is in whichever spelling the reader reports: snake_case such as "channels"
    // or the section key such as "SolidAngleSr".
    bool warned(const std::string& table, const std::string& key) const {
        for (const auto& d : warnings.diagnostics) {
            if (d.level == 0 && d.section == table && d.key == key) return true;
        }
        return false;
    }

    TemporaryFolder folder;
    dorvane::ValidationReport warnings;
};

}  // namespace

// With nothing to read, every value keeps its default (beam energy 1700 keV) and nothing is
// reported.
TEST_F(VornConfigReader, EmptyFileGivesTheDefaultConfiguration) {
    const Config config = load("");
    EXPECT_EQ(config.format_version, 1);
    EXPECT_EQ(config.name, "default");
    EXPECT_EQ(config.setup.data().beamEnergyKeV, 1700.0);
    EXPECT_TRUE(warnings.diagnostics.empty());
}

// 1.0 is accepted as version 1. The text "2" has the wrong type, so it is warned and version 1
// kept rather than refused as an unknown version. A numeric name likewise warns and keeps
// "default".
TEST_F(VornConfigReader, TopLevelVersionAndName) {
    EXPECT_EQ(load("format_version = 1.0\nname = \"x\"").format_version, 1);
    EXPECT_EQ(load("format_version = 1\nname = \"x\"").name, "x");
    EXPECT_EQ(load("format_version = \"2\"").format_version, 1);
    EXPECT_TRUE(warned("", "format_version"));
    EXPECT_EQ(load("name = 5").name, "default");
    EXPECT_TRUE(warned("", "name"));
}

// When both spellings appear in one table, the section key's value is used: Electrostatic over
// "tof", 3000 over 2000. Sections not mentioned keep their defaults, and snake_case keys alone
// load without any warning.
TEST_F(VornConfigReader, SectionKeyWinsOverTheSnakeCaseName) {
    const Config config = load("[detector]\ntype = \"tof\"\nType = \"Electrostatic\"\n");
    EXPECT_EQ(config.detector.data().type, vorn::DetectorType::Electrostatic);
    EXPECT_EQ(config.setup.data().beamEnergyKeV, 1700.0);
    EXPECT_EQ(config.calculation.data().cutoffEnergyKeV, 10.0);

    const Config snake = load("[setup]\nbeam_energy_keV = 2000\ntheta_deg = 165.5\n");
    EXPECT_EQ(snake.setup.data().beamEnergyKeV, 2000.0);
    EXPECT_EQ(snake.setup.data().thetaDeg, 165.5);
    EXPECT_TRUE(warnings.diagnostics.empty());

    const Config both = load("[setup]\nbeam_energy_keV = 2000\nBeamEnergyKeV = 3000\n");
    EXPECT_EQ(both.setup.data().beamEnergyKeV, 3000.0);
}

TEST_F(VornConfigReader, ValueKindsFollowThePermissiveConversions) {
    Config config = load("[setup]\nbeam_energy_keV = \"2000\"\n");
    EXPECT_EQ(config.setup.data().beamEnergyKeV, 1700.0);

    config = load("[detector]\nchannels = 2.0\n");
    EXPECT_EQ(config.detector.data().channels, 2);
    config = load("[detector]\nchannels = 2.5\n");
    EXPECT_EQ(config.detector.data().channels, 0);
    EXPECT_TRUE(warned("detector", "channels"));
    config = load("[detector]\nchannels = true\n");
    EXPECT_EQ(config.detector.data().channels, 1);

    config = load("[calculation.parameter]\nmultiple_scattering = 3\nisotopes = 0\n");
    EXPECT_TRUE(config.calculation.data().multipleScattering);
    EXPECT_FALSE(config.calculation.data().isotopes);

    config = load("[setup]\nbeam_spread_keV = true\n");
    EXPECT_EQ(config.setup.data().beamSpreadKeV, 1.0);
}

// The section-key list is used unless it is empty, in which case the snake_case list applies. A
// wrong-typed element is replaced in place by "" or 0, keeping the list length, and that key is
// warned.
TEST_F(VornConfigReader, ListsPreferTheSectionKeyUnlessItIsEmpty) {
    Config config = load("[detector]\nSpeciesResponsePhdKeV = [1, 2]\nspecies_response_phd_keV = [3, 4, 5]\n");
    EXPECT_EQ(config.detector.data().speciesResponsePhdKeV, (Numbers{1, 2}));
    config = load("[detector]\nSpeciesResponsePhdKeV = []\nspecies_response_phd_keV = [3, 4, 5]\n");
    EXPECT_EQ(config.detector.data().speciesResponsePhdKeV, (Numbers{3, 4, 5}));

    config = load("[detector]\nspecies_response_species = [\"He4\", 7]\nspecies_response_phd_keV = [1, \"x\"]\n");
    EXPECT_EQ(config.detector.data().speciesResponseSpecies, (Texts{"He4", ""}));
    EXPECT_EQ(config.detector.data().speciesResponsePhdKeV, (Numbers{1, 0}));
    EXPECT_TRUE(warned("detector", "species_response_species"));
    EXPECT_TRUE(warned("detector", "species_response_phd_keV"));
}

// Enumeration texts are stored under their canonical names: "zb_kkk" gives "ZBKKK", "2d" gives
// "2D", "ACCURATE" gives Accurate, and "reaction_product" gives "TwoBodyReaction". The unmatched
// "Fancy" leaves "ZieglerBiersack".
TEST_F(VornConfigReader, EnumerationTextsAreNormalisedToTheirNames) {
    Config config = load("[calculation.parameter]\nelectronic_stopping_model = \"zb_kkk\"\n");
    EXPECT_EQ(std::get<std::string>(config.calculation.get("ElectronicStoppingModel")), "ZBKKK");
    config = load("[calculation.parameter]\nelectronic_stopping_model = \"Fancy\"\n");
    EXPECT_EQ(std::get<std::string>(config.calculation.get("ElectronicStoppingModel")), "ZieglerBiersack");
    config = load("[calculation.roughness]\nsubstrate_roughness_dimension = \"2d\"\n"
                  "dual_scattering_roughness_mode = \"ACCURATE\"\n"
                  "[calculation.integration]\nbrick_deposition_mode = \"fast\"\n"
                  "[reaction]\nmode = \"reaction_product\"\n");
    EXPECT_EQ(std::get<std::string>(config.calculation.get("SubstrateRoughnessDimension")), "2D");
    EXPECT_EQ(config.calculation.data().dualScatteringRoughnessMode, vorn::DualScatteringRoughnessMode::Accurate);
    EXPECT_EQ(config.calculation.data().brickDepositionMode, vorn::BrickDepositionMode::Fast);
    EXPECT_EQ(std::get<std::string>(config.reaction.get("Mode")), "TwoBodyReaction");
}

// Per the rows, the boolean PileupRejectorOn decides on its own whenever it is present. Otherwise
// the text switch turns the rejector on only for "on" in any case. "yes", a boolean true under the
// text key, and an empty table all give false.
TEST_F(VornConfigReader, PileupRejectorReadsTheTextSwitchAndTheBooleanKey) {
    struct Row {
        const char* lines;
        bool expected;
    };
    const Row rows[] = {
        {"pileup_rejector = \"ON\"", true},
        {"pileup_rejector = \"on\"", true},
        {"pileup_rejector = \"yes\"", false},
        {"pileup_rejector = true", false},
        {"PileupRejectorOn = true\npileup_rejector = \"off\"", true},
        {"PileupRejectorOn = false\npileup_rejector = \"on\"", false},
        {"", false},
    };
    for (const auto& row : rows) {
        const Config config = load(std::string("[calculation.pileup]\n") + row.lines + "\n");
        EXPECT_EQ(config.calculation.data().pileupRejectorOn, row.expected) << row.lines;
    }
}

// Keys placed directly under [calculation] are warned and ignored. Calculation settings only take
// effect inside subtables such as [calculation.parameter].
TEST_F(VornConfigReader, KeysDirectlyUnderCalculationChangeNothing) {
    Config config = load("[calculation]\nisotopes = false\n");
    EXPECT_TRUE(config.calculation.data().isotopes);
    EXPECT_TRUE(warned("calculation", "isotopes"));
    config = load("[calculation.parameter]\nisotopes = false\n");
    EXPECT_FALSE(config.calculation.data().isotopes);
}

TEST_F(VornConfigReader, RelativeDataPathsAreResolvedAgainstTheFilesFolder) {
    // Writes into a subfolder, so the expected paths show that relative paths are joined to the
    // folder holding the file, not to the working directory.
    const std::string file = folder.write("sub/engine.toml",
                                          "[calculation.parameter]\n"
                                          "cross_section_data_file = \"data/xs.r33\"\n"
                                          "stopping_data_file = \"/opt/stopping.toml\"\n"
                                          "[cross_sections]\n[[cross_sections.entries]]\nfile = \"au.r33\"\n"
                                          "[[cross_sections.entries]]\nfile = \"\"\n");
    const Config config = Config::loadFromFile(file, warnings);
    const auto calc = config.calculation.data();
    const auto subFolder = std::filesystem::absolute(folder.path() / "sub");
    // Example: "data/xs.r33" in sub/engine.toml becomes <absolute folder>/sub/data/xs.r33.
    // Absolute paths, empty strings and unset paths are left as they are.
    EXPECT_EQ(calc.crossSectionDataFile, (subFolder / "data/xs.r33").string());
    EXPECT_EQ(calc.stoppingDataFile, "/opt/stopping.toml");
    EXPECT_TRUE(calc.compoundCorrectionSource.empty());
    const auto entries = config.cross_sections.data().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, (subFolder / "au.r33").string());
    EXPECT_EQ(entries[1].file, "");
}

TEST_F(VornConfigReader, UnsetPathsStayEmpty) {
    const Config config = load("[calculation.parameter]\nisotopes = true\n");
    EXPECT_TRUE(config.calculation.data().crossSectionDataFile.empty());
    EXPECT_TRUE(config.calculation.data().stoppingDataFile.empty());
}

// ThicknessPerLayer wins over thickness. numberOfLayers follows the list length, and
// stoppingCorrectionPerLayer gets a 1 for each layer.
TEST_F(VornConfigReader, LayerStacksFromListsOrFromElementsAndConcentrations) {
    Config config = load("[target]\nThicknessPerLayer = [10, 20]\nthickness = [1]\n"
                         "ElementsPerLayer = [\"Au:1\", \"Si:1\"]\n");
    auto target = config.target.data();
    EXPECT_EQ(target.thicknessPerLayer, (Numbers{10, 20}));
    EXPECT_EQ(target.numberOfLayers, 2);
    EXPECT_EQ(target.stoppingCorrectionPerLayer, (Numbers{1, 1}));

    config = load("[target]\nthickness = [100, 5000]\n"
                  "elements = [[\"Si\", \"O\"], [\"Au\"]]\n"
                  "concentrations = [[0.333333333, 0.666666667], [1]]\n");
    target = config.target.data();
    EXPECT_EQ(target.thicknessPerLayer, (Numbers{100, 5000}));
    // The element and concentration arrays are joined per layer into "Name:value" pairs separated
    // by commas. Values are printed to six significant digits, so 0.333333333 becomes 0.333333.
    EXPECT_EQ(target.elementsPerLayer, (Texts{"Si:0.333333,O:0.666667", "Au:1"}));
    EXPECT_EQ(target.numberOfLayers, 2);
    EXPECT_EQ(target.stoppingCorrectionPerLayer, (Numbers{1, 1}));

    // Fewer concentration layers than element layers; more names than values.
    config = load("[target]\nthickness = [100]\n"
                  "elements = [[\"Si\", \"O\", \"N\"], [\"Au\"]]\n"
                  "concentrations = [[1, 2]]\n");
    // Only layers present in concentrations are kept, and within a layer pairs stop at the shorter
    // list, so N and the Au layer are dropped.
    EXPECT_EQ(config.target.data().elementsPerLayer, (Texts{"Si:1,O:2"}));

    // An explicit NumberOfLayers of 3 with two thicknesses is refused, and the error names the
    // thickness list.
    const std::string error = loadError("[target]\nNumberOfLayers = 3\nthickness = [1, 2]\n"
                                        "ElementsPerLayer = [\"Au:1\", \"Si:1\"]\n");
    EXPECT_NE(error.find("[VORN.Target.ThicknessPerLayer] Length must match NumberOfLayers.\n"), std::string::npos)
        << error;
}

// The foil stays disabled unless enabled = true is given, even when it has layers. Its thickness
// unit admits one value, which the error message lists. rfind with position 0 checks that the
// message starts with that text.
TEST_F(VornConfigReader, FoilWithoutEnabledIsOffAndOnlyOneUnitIsAdmitted) {
    Config config = load("[foil]\nthickness = [1000]\nElementsPerLayer = [\"C:1\"]\n");
    EXPECT_FALSE(config.foil.data().enabled);
    EXPECT_EQ(config.foil.data().numberOfLayers, 1);
    config = load("[foil]\nenabled = true\nthickness = [1000]\nElementsPerLayer = [\"C:1\"]\n");
    EXPECT_TRUE(config.foil.data().enabled);

    const std::string error = loadError("[foil]\nthickness_unit = \"nm\"\n");
    EXPECT_EQ(error.rfind("[VORN.Foil.ThicknessUnit] Value must be one of: 1e15at_per_cm2\n", 0), 0u) << error;

    // The target has no switch: its enabled key is unknown.
    config = load("[target]\nenabled = false\n");
    EXPECT_TRUE(config.target.data().enabled);
    EXPECT_TRUE(warned("target", "enabled"));
}

TEST_F(VornConfigReader, CrossSectionEntriesBecomeParallelLists) {
    // In the inline form, table items become entries and the non-table 5 is skipped with a
    // warning, so NumberOfEntries is 1. Inside an entry the snake_case theta_deg value (150) is
    // used over ThetaDeg (160), unlike the section keys above.
    Config config = load("[cross_sections]\nentries = [{ id = \"a\", theta_deg = 150, ThetaDeg = 160 }, 5]\n");
    auto xs = config.cross_sections.data();
    EXPECT_EQ(std::get<std::int64_t>(config.cross_sections.get("NumberOfEntries")), 1);
    ASSERT_EQ(xs.entries.size(), 1u);
    EXPECT_EQ(xs.entries[0].thetaDeg, 150.0);
    EXPECT_TRUE(xs.entries[0].enabled);
    EXPECT_TRUE(warned("cross_sections", "entries"));

    config = load("[cross_sections]\n[[cross_sections.entries]]\nid = \"b\"\nkind = \"REACTION\"\n"
                  "representation = \"total\"\nPriority = 4\nQValueKeV = -100\nEminKeV = 10\nemax_keV = 20\n");
    xs = config.cross_sections.data();
    ASSERT_EQ(xs.entries.size(), 1u);
    // Unset entry fields take the defaults 170 degrees and tolerance 5. Kind and representation
    // texts match regardless of case, and both key spellings are read within one entry.
    EXPECT_EQ(xs.entries[0].thetaDeg, 170.0);
    EXPECT_EQ(xs.entries[0].angleToleranceDeg, 5.0);
    EXPECT_EQ(xs.entries[0].kind, vorn::CrossSectionEntryKind::Reaction);
    EXPECT_EQ(xs.entries[0].representation, vorn::CrossSectionRepresentation::Total);
    EXPECT_EQ(xs.entries[0].priority, 4);
    EXPECT_EQ(xs.entries[0].qValueKeV, -100.0);
    EXPECT_EQ(xs.entries[0].eminKeV, 10.0);
    EXPECT_EQ(xs.entries[0].emaxKeV, 20.0);

    config = load("[cross_sections]\nangle_filter_enabled = false\n");
    // The section exposes its entries as parallel lists through get, so with no entries the count
    // is 0 and EntryEnabled is empty.
    EXPECT_EQ(std::get<std::int64_t>(config.cross_sections.get("NumberOfEntries")), 0);
    EXPECT_TRUE(std::get<std::vector<bool>>(config.cross_sections.get("EntryEnabled")).empty());
    EXPECT_FALSE(config.cross_sections.data().angleFilterEnabled);
}

// The loader throws for the first section with errors, so the detector's error never appears. The
// message holds one "[VORN.Section.Key] text" line per error in that section, each ending in a
// newline, as the two detector errors show.
TEST_F(VornConfigReader, FirstSectionWithErrorsStopsTheLoad) {
    const std::string error = loadError("[setup]\nbeam_energy_keV = -5\n[detector]\nchannels = -1\n");
    EXPECT_EQ(error, "[VORN.Setup.BeamEnergyKeV] Value out of range [0, 1e+09].\n");

    const std::string detector = loadError("[detector]\nchannels = 20000000\ntilt_deg = 400\n");
    EXPECT_NE(detector.find("[VORN.Detector.Channels] Value out of range [0, 1e+07].\n"), std::string::npos);
    EXPECT_NE(detector.find("[VORN.Detector.TiltDeg] Value out of range [-360, 360].\n"), std::string::npos);
}

// A missing file and malformed TOML both surface as std::runtime_error.
TEST_F(VornConfigReader, UnreadableOrInvalidFilesThrowTheParseError) {
    EXPECT_THROW(Config::loadFromFile((folder.path() / "missing.toml").string(), warnings), std::runtime_error);
    EXPECT_THROW(load("[setup\nbeam = "), std::runtime_error);
}

// Settings the synthesis never reads load, but a value other than the
// default is reported by name as having no effect; defaults stay silent.
TEST_F(VornConfigReader, SettingsWithoutEffectAreReportedWhenSet) {
    // Four of these values differ from their defaults (SolidAngleSr, MultipleScattering,
    // RoughnessCorrelationLengthNm, UseGpu) and are reported. The others equal their defaults, so
    // exactly four diagnostics appear, each containing "has no effect".
    load("[detector]\nsolid_angle_sr = 0.003\ntilt_deg = 0.0\n"
         "[calculation.parameter]\nmultiple_scattering = true\nstraggling = false\nenable_nuclear_straggling = false\n"
         "[calculation.roughness]\nroughness_correlation_length_nm = 12.0\n"
         "[simulation]\nuse_gpu = true\n");
    const struct {
        const char* table;
        const char* key;
        bool reported;
    } cases[] = {
        {"detector", "SolidAngleSr", true},          {"detector", "TiltDeg", false},
        {"calculation", "MultipleScattering", true}, {"calculation", "Straggling", false},
        {"calculation", "RoughnessCorrelationLengthNm", true}, {"simulation", "UseGpu", true},
        {"calculation", "PileupRejectorOn", false},   {"calculation", "EnableNuclearStraggling", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(warned(c.table, c.key), c.reported);
    }
    for (const auto& d : warnings.diagnostics) EXPECT_NE(d.message.find("has no effect"), std::string::npos);
    EXPECT_EQ(warnings.diagnostics.size(), 4u);
}

TEST_F(VornConfigReader, ExampleFileLoadsWithoutWarnings) {
    // The example path is built from DORVANE_SOURCE_DIR, so the test depends on the source tree
    // being present. The shipped example must load without any warning.
    const Config config =
        Config::loadFromFile(std::string(DORVANE_SOURCE_DIR) + "/examples/vorn/rbs-au-si.toml", warnings);
    EXPECT_TRUE(warnings.diagnostics.empty());
    const auto setup = config.setup.data();
    EXPECT_EQ(setup.beamSpecies, "He4");
    EXPECT_EQ(setup.beamEnergyKeV, 2000.0);
    EXPECT_EQ(setup.thetaDeg, 165.0);
    const auto target = config.target.data();
    EXPECT_EQ(target.numberOfLayers, 2);
    EXPECT_EQ(target.elementsPerLayer, (Texts{"Au:1", "Si:1"}));
    EXPECT_EQ(target.thicknessPerLayer[0], 200.0);
    EXPECT_FALSE(config.foil.data().enabled);
}

// Every numeric version other than 1, including 2.0 and the largest int64, is an error that names
// format_version. The text "2" above only warns.
TEST_F(VornConfigReader, UnknownFormatVersionIsAnErrorNamingTheKey) {
    for (const char* version : {"0", "2", "2.0", "-1", "9223372036854775807"}) {
        EXPECT_NE(loadError(std::string("format_version = ") + version + "\n").find("format_version"),
                  std::string::npos)
            << version;
    }
}

TEST_F(VornConfigReader, UnknownBeamSpeciesIsAnErrorNamingTheKey) {
    // The unknown name, "H2" and the empty name are each refused with an error naming BeamSpecies.
    // The second loop shows "alpha" is accepted alongside the symbol forms.
    for (const char* species : {"Xx9", "H2", ""}) {
        EXPECT_NE(loadError(std::string("[setup]\nBeamSpecies = \"") + species + "\"\n").find("BeamSpecies"),
                  std::string::npos)
            << species;
    }
    for (const char* species : {"He4", "H", "Li7", "alpha"}) {
        EXPECT_EQ(loadError(std::string("[setup]\nBeamSpecies = \"") + species + "\"\n"), "") << species;
    }
}

// A two-body reaction's ejectile and residual nucleus are each one particle,
// named as the beam is; a name of no particle, or of an isotope without a
// mass, is refused naming its setting. An empty name is not given, and the
// elastic modes read neither name.
TEST_F(VornConfigReader, ReactionParticleNamesOfNoParticleAreRefusedByName) {
    // Builds a [reaction] table from the mode and the two particle names.
    const auto reaction = [](const char* mode, const char* ejectile, const char* residual) {
        return std::string("[reaction]\nmode = \"") + mode + "\"\nejectile = \"" + ejectile + "\"\nresidual = \"" +
               residual + "\"\n";
    };
    const struct {
        std::string content;
        const char* error;
    } cases[] = {
        {reaction("TwoBodyReaction", "p", "C13"), ""},
        {reaction("TwoBodyReaction", "4He", "N-14"), ""},
        {reaction("TwoBodyReaction", "d", "He4"), ""},
        {reaction("TwoBodyReaction", "P", "Si30"), ""},
        {reaction("TwoBodyReaction", "", ""), ""},
        {reaction("TwoBodyReaction", "SiO2", "C13"), "[VORN.Reaction.Ejectile] Unknown ejectile species 'SiO2'.\n"},
        {reaction("TwoBodyReaction", "alpha", "N14"), ""},
        {reaction("TwoBodyReaction", "neutron", "N14"), "[VORN.Reaction.Ejectile] Unknown ejectile species 'neutron'.\n"},
        {reaction("TwoBodyReaction", "p", "H3"),
         "[VORN.Reaction.Residual] 'H3' may mean hydrogen or tritium: write H for hydrogen, or T, 3H or H-3 for "
         "tritium.\n"},
        {reaction("TwoBodyReaction", "n", "N13"), "[VORN.Reaction.Ejectile] Unknown ejectile species 'n'.\n"
                                                  "[VORN.Reaction.Residual] The element tables hold no mass for the "
                                                  "isotope 'N-13'.\n"},
        {reaction("TwoBodyReaction", "He5", "C13"),
         "[VORN.Reaction.Ejectile] The element tables hold no mass for the isotope 'He-5'.\n"},
        {reaction("TwoBodyReaction", "p", "GaN"), "[VORN.Reaction.Residual] Unknown residual nucleus 'GaN'.\n"},
        {reaction("TwoBodyReaction", "p", "Xx"), "[VORN.Reaction.Residual] Unknown residual nucleus 'Xx'.\n"},
        {reaction("ElasticProjectile", "alpha", "GaN"), ""},
        {reaction("ElasticRecoil", "SiO2", "N13"), ""},
    };
    // In TwoBodyReaction mode each bad name adds its own line to one error, ejectile before
    // residual, as the "n" with "N13" case shows. "H3" gets its own explanatory message instead of
    // the generic unknown-name text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(loadError(c.content), c.error);
    }
}

// Unmatched enumeration text is warned under the key as written and then falls back. The
// snake_case "solid_state" and the upper-case "TOF" both match, so they give no warning.
TEST_F(VornConfigReader, EnumerationTextThatNamesNoValueIsWarnedAndFallsBack) {
    struct Case {
        const char* content;
        const char* table;
        const char* key;
        bool warning;
    };
    const std::vector<Case> cases{
        {"[detector]\nType = \"Magnetic\"\n", "detector", "Type", true},
        {"[detector]\ntype = \"solid_state\"\n", "detector", "Type", false},
        {"[detector]\nType = \"TOF\"\n", "detector", "Type", false},
        {"[reaction]\nMode = \"Sideways\"\n", "reaction", "Mode", true},
    };
    for (const Case& c : cases) {
        const Config config = load(c.content);
        EXPECT_EQ(warned(c.table, c.key), c.warning) << c.content;
    }
    // The value Magnetic falls back to is SolidState.
    EXPECT_EQ(load("[detector]\nType = \"Magnetic\"\n").detector.data().type, vorn::DetectorType::SolidState);
}
