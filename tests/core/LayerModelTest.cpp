/*
 * Tests that a LayerModel built from a Layers section names each layer's parameters with start
 * values and bounds, places every element's profile in its depth window, and reads each
 * composition entry as elements, isotopes or formulas, or refuses it with a message naming the
 * layer. It also checks that buildLayerStack cuts layers into sublayers whose element shares are
 * normalised at the depths sampled. Sections come from layersOf, which writes the stored values
 * directly, so sections that validation would refuse can be built too. Tests that move a profile
 * call setParameters before buildLayerStack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "config/LayerModelConfig.h"
#include "core/LayerModel.h"
#include "core/LayerModelError.h"
#include "core/species/SpeciesFormulaError.h"
#include "core/species/SpeciesRegistry.h"

using namespace dorvane;

namespace {

// A Layers section whose stored values the tests write directly, so that
// they can also hold what validation would refuse (no layers, short lists,
// wrong kinds).
class TestLayers : public LayerModelConfig {
public:
    // Writes into the stored values with no check, replacing any earlier value under the same key;
    // this is how tests shorten a list or change a value's kind after layersOf.
    void put(const std::string& key, SettingValue value) { values[key] = std::move(value); }
};

// One layer's settings. With the defaults, a spec written as {thickness, composition} is the
// plainest layer: a Constant profile of degree 0, one sublayer, Linear scaling, and neither
// roughness nor porosity.
struct LayerSpec {
    int64_t thickness;
    std::string composition;
    std::string parameterization = "Constant";
    int64_t degree = 0;
    int64_t sublayers = 1;
    std::string scaling = "Linear";
    bool roughness = false;
    bool porosity = false;
};

// Builds every per-layer list from the specs in one pass, so all the lists have one entry per spec
// and the same length; an empty spec list gives NumberOfLayers 0 and empty lists.
TestLayers layersOf(const std::vector<LayerSpec>& specs) {
    TestLayers config;
    std::vector<int64_t> thicknesses, degrees, sublayers;
    std::vector<std::string> compositions, kinds, scalings;
    std::vector<bool> roughness, porosity;
    for (const LayerSpec& spec : specs) {
        thicknesses.push_back(spec.thickness);
        compositions.push_back(spec.composition);
        kinds.push_back(spec.parameterization);
        degrees.push_back(spec.degree);
        sublayers.push_back(spec.sublayers);
        scalings.push_back(spec.scaling);
        roughness.push_back(spec.roughness);
        porosity.push_back(spec.porosity);
    }
    // The cast stores the count as int64_t, the kind the model reads; ConstructionErrors shows a
    // string here failing as the wrong kind.
    config.put("NumberOfLayers", static_cast<int64_t>(specs.size()));
    config.put("ThicknessPerLayer", thicknesses);
    config.put("ElementsPerLayer", compositions);
    config.put("Parameterization", kinds);
    config.put("Parameterization_Degree", degrees);
    config.put("N_sublayers", sublayers);
    config.put("Discretization_scaling", scalings);
    config.put("UseLayerRoughness", roughness);
    config.put("UseLayerPorosity", porosity);
    return config;
}

// Sums shares by element name, so two entries of one element (as Si and Si-29) merge into one
// value. The std::map orders names, so comparisons do not depend on element order.
std::map<std::string, double> concentrations(const LayerParameters& layer) {
    std::map<std::string, double> result;
    for (const LayerElement& element : layer.elements) result[element.name] += element.concentration;
    return result;
}

// Uses at() so that a missing name throws and fails the test instead of inserting a zero.
double at(const LayerModel& model, const std::string& name) { return model.parameters.at(name); }

}  // namespace

// The count is one thickness plus four profile parameters for each of the five default elements, 1
// + 5 * 4 = 21.
TEST(LayerModel, DefaultSectionBuilds) {
    const LayerModelConfig config;
    const LayerModel model(config);
    ASSERT_EQ(model.layers.size(), 1u);
    EXPECT_EQ(at(model, "Thickness_1"), 5000.0);
    EXPECT_EQ(at(model, "Erf_1_Li_A"), 0.2);
    EXPECT_EQ(at(model, "Erf_1_Zr_c"), 1.0);
    EXPECT_EQ(model.parameters.size(), 1u + 5u * 4u);
    EXPECT_EQ(model.sublayerCounts, (std::vector<int64_t>{1}));
    EXPECT_EQ(model.discretizationScaling, (std::vector<std::string>{"Log"}));
}

// Thickness bounds run from a tenth to twice the value, as 5000 gives (500, 10000). Twelve
// parameters are two thicknesses plus five Cons_ values per layer. Layer 2's window starts at
// 5000, the thickness of the layer above it.
TEST(LayerModel, ParameterNamesStartValuesBoundsAndWindows) {
    const auto config = layersOf({{5000, "Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2"},
                                  {1000, "Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2"}});
    const LayerModel model(config);
    EXPECT_EQ(model.parameters.size(), 12u);
    EXPECT_EQ(at(model, "Thickness_1"), 5000.0);
    EXPECT_EQ(model.bounds.at("Thickness_1"), std::make_pair(500.0, 10000.0));
    EXPECT_EQ(at(model, "Thickness_2"), 1000.0);
    EXPECT_EQ(model.bounds.at("Thickness_2"), std::make_pair(100.0, 2000.0));
    for (const char* layer : {"1", "2"}) {
        for (const char* element : {"Li", "C", "O", "Co", "Zr"}) {
            const std::string name = std::string("Cons_") + layer + "_" + element;
            EXPECT_EQ(at(model, name), 0.2) << name;
            EXPECT_EQ(model.bounds.at(name), std::make_pair(0.0, 1.0)) << name;
            EXPECT_NE(model.parameterOwners.at(name), nullptr);
        }
    }
    // Only profile parameters have an owning parameterization; thickness has none in
    // parameterOwners.
    EXPECT_EQ(model.parameterOwners.count("Thickness_1"), 0u);
    for (const auto& entry : model.elementParams[0]) {
        EXPECT_EQ(entry.parameterization->start, 0.0);
        EXPECT_EQ(entry.parameterization->width, 5000.0);
    }
    for (const auto& entry : model.elementParams[1]) {
        EXPECT_EQ(entry.parameterization->start, 5000.0);
        EXPECT_EQ(entry.parameterization->width, 1000.0);
    }
}

// A polynomial's level starts at the entry's amount (1.0 for Si:1) with bounds 0..1, and its
// higher coefficients start at 0 with bounds -1..1. An erf of degree 1 adds poly_1 to A, a, b and
// c, with A starting at the amount 0.4.
TEST(LayerModel, RoughnessPorosityAndProfileKinds) {
    LayerSpec poly{800, "Si:1", "Polynomial", 2};
    poly.roughness = true;
    LayerSpec erf{200, "C:0.4", "Erf-polynomial", 1};
    erf.porosity = true;
    const LayerModel model(layersOf({poly, erf}));
    const std::map<std::string, std::pair<double, std::pair<double, double>>> expected = {
        {"Thickness_1", {800, {80, 1600}}},
        {"LayerRoughness_1", {0.01, {0, 0.1}}},
        {"Poly_1_Si_0", {1.0, {0, 1}}},
        {"Poly_1_Si_1", {0.0, {-1, 1}}},
        {"Poly_1_Si_2", {0.0, {-1, 1}}},
        {"Thickness_2", {200, {20, 400}}},
        {"PorosityFraction_2", {0.0, {0, 0.5}}},
        {"PorosityDiameter_2", {0.01, {0, 0.1}}},
        {"Erf_2_C_A", {0.4, {0, 1}}},
        {"Erf_2_C_a", {0.0, {-1, 1}}},
        {"Erf_2_C_b", {0.0, {-2, 2}}},
        {"Erf_2_C_c", {1.0, {0, 1}}},
        {"Erf_2_C_poly_1", {0.0, {-1, 1}}},
    };
    std::map<std::string, std::pair<double, std::pair<double, double>>> actual;
    for (const auto& [name, value] : model.parameters) actual[name] = {value, model.bounds.at(name)};
    EXPECT_EQ(actual, expected);
    // Each layer keeps only what its switch turns on: the rough layer has roughness 0.01 and pore
    // diameter 0, and the porous layer the reverse.
    EXPECT_EQ(model.layers[0].roughness, 0.01);
    EXPECT_EQ(model.layers[0].poreDiameter, 0.0);
    EXPECT_EQ(model.layers[1].roughness, 0.0);
    EXPECT_EQ(model.layers[1].poreDiameter, 0.01);
}

// With zero layers, an empty count list matches the layer count, so buildLayerStack returns an
// empty stack rather than refusing.
TEST(LayerModel, NoLayersGivesAnEmptyModel) {
    const LayerModel model(layersOf({}));
    EXPECT_TRUE(model.layers.empty());
    EXPECT_TRUE(model.parameters.empty());
    EXPECT_TRUE(model.buildLayerStack({}).empty());
}

// Moving Thickness_1 to 4000 moves layer 2's window start to 4000. Unknown names, including
// Thickness_9 of a layer that does not exist, are dropped and never added, so the map keeps its
// four entries.
TEST(LayerModel, SetParametersMovesLayerWindowsAndIgnoresUnknownNames) {
    LayerModel model(layersOf({{5000, "Si:1"}, {1000, "O:1"}}));
    model.setParameters({{"Thickness_1", 4000.0}, {"Cons_2_O", 0.7}, {"Thickness_9", 1.0}, {"Bogus", 2.0}});
    EXPECT_EQ(model.layers[0].thickness, 4000.0);
    EXPECT_EQ(model.elementParams[1][0].parameterization->start, 4000.0);
    EXPECT_EQ(model.elementParams[1][0].parameterization->params.at("Cons_2_O"), 0.7);
    EXPECT_EQ(model.parameters.count("Thickness_9"), 0u);
    EXPECT_EQ(model.parameters.count("Bogus"), 0u);
    EXPECT_EQ(model.parameters.size(), 4u);
}

TEST(LayerModel, CompositionEntriesAreNamedWithoutTheBlanksAroundThem) {
    // A blank after the comma, or around a name or an amount, is no part of
    // the entry: the simulation, the parameter names and the section's check
    // read "Si:0.5, O:0.5" as "Si:0.5,O:0.5". An empty piece is none.
    for (const char* written : {"Si:0.5, O:0.5", " Si : 0.5 ,\tO\t:0.5 ,", "Si:0.5,O:0.5"}) {
        SCOPED_TRACE(written);
        const LayerModel model(layersOf({{100, written}}));
        EXPECT_EQ(model.parameters.count("Cons_1_O"), 1u);
        // Guards against the blank after the comma being kept in the parameter name.
        EXPECT_EQ(model.parameters.count("Cons_1_ O"), 0u);
        EXPECT_EQ(model.parameters.count("Cons_1_Si"), 1u);
        ASSERT_EQ(model.elementParams[0].size(), 2u);
        EXPECT_EQ(model.elementParams[0][0].element, "Si");
        EXPECT_EQ(model.elementParams[0][1].element, "O");
        EXPECT_EQ(at(model, "Cons_1_O"), 0.5);
        EXPECT_EQ(concentrations(model.layers[0]), (std::map<std::string, double>{{"O", 0.5}, {"Si", 0.5}}));
    }
}

// Both entries produce the name Cons_1_Si. The parameter value and the owner come from the later
// entry (0.6), so setParameters reaches only the later parameterization while the earlier one
// keeps 0.3.
TEST(LayerModel, DuplicateEntriesShareNamesAndTheLaterOwnsThem) {
    LayerModel model(layersOf({{100, "Si:0.3,Si:0.6"}}));
    EXPECT_EQ(at(model, "Cons_1_Si"), 0.6);
    ASSERT_EQ(model.elementParams[0].size(), 2u);
    ParameterizationBase* earlier = model.elementParams[0][0].parameterization.get();
    ParameterizationBase* later = model.elementParams[0][1].parameterization.get();
    EXPECT_EQ(model.parameterOwners.at("Cons_1_Si"), later);
    model.setParameters({{"Cons_1_Si", 0.9}});
    EXPECT_EQ(later->params.at("Cons_1_Si"), 0.9);
    EXPECT_EQ(earlier->params.at("Cons_1_Si"), 0.3);
}

// A formula's amount is shared over its atoms: SiO2 has three atoms, so Si gets 1/3 and O 2/3. An
// element entry carries its natural isotopes (five for Si), while D2O gives hydrogen the single
// isotope H-2.
TEST(LayerModel, TemplateCompositionsExpandFormulasAndIsotopes) {
    const LayerModel model(layersOf({{100, "SiO2:1"}, {100, "D2O:1"}, {100, "NaCl:1"}, {100, "Si:0.5,Si-29:0.1"}}));
    const auto& silica = model.layers[0].elements;
    ASSERT_EQ(silica.size(), 2u);
    EXPECT_EQ(silica[0].name, "Si");
    EXPECT_NEAR(silica[0].concentration, 1.0 / 3.0, 1e-15);
    EXPECT_EQ(silica[0].isotopes.size(), 5u);
    EXPECT_EQ(silica[1].name, "O");
    EXPECT_NEAR(silica[1].concentration, 2.0 / 3.0, 1e-15);

    const auto& heavyWater = model.layers[1].elements;
    ASSERT_EQ(heavyWater.size(), 2u);
    EXPECT_EQ(heavyWater[0].name, "H");
    EXPECT_NEAR(heavyWater[0].concentration, 2.0 / 3.0, 1e-15);
    ASSERT_EQ(heavyWater[0].isotopes.size(), 1u);
    EXPECT_EQ(heavyWater[0].isotopes[0].isotope, "H-2");

    // A compound written without counts is one of each of its elements.
    const auto& salt = model.layers[2].elements;
    ASSERT_EQ(salt.size(), 2u);
    EXPECT_EQ(salt[0].name, "Na");
    EXPECT_NEAR(salt[0].concentration, 0.5, 1e-15);
    EXPECT_EQ(salt[0].isotopes.size(), 2u);  // Na-22 (none in nature) and Na-23
    EXPECT_EQ(salt[1].name, "Cl");
    EXPECT_NEAR(salt[1].concentration, 0.5, 1e-15);
    EXPECT_EQ(salt[1].isotopes.size(), 3u);

    const auto& enriched = model.layers[3].elements;
    ASSERT_EQ(enriched.size(), 2u);  // not merged
    EXPECT_EQ(enriched[0].name, "Si");
    EXPECT_EQ(enriched[1].name, "Si");
    ASSERT_EQ(enriched[1].isotopes.size(), 1u);
    EXPECT_EQ(enriched[1].isotopes[0].isotope, "Si-29");
    // The shares are normalised over the layer without merging the entries: 0.5 / (0.5 + 0.1) =
    // 0.5 / 0.6 for the plain Si entry.
    EXPECT_NEAR(enriched[0].concentration, 0.5 / 0.6, 1e-15);
}

// How a layer reads each name: as the element (its natural isotopes), as one
// isotope, or refused by the check every door runs before a fit. A number
// after a symbol is a mass number only where the element tables hold that
// isotope; H2 and H3 alone read two ways and are refused.
TEST(LayerModel, EachSpeciesNameReadsAsItsElementItsIsotopeOrIsRefused) {
    const std::string deuterium =
        "may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium.";
    const std::string tritium = "may mean hydrogen or tritium: write H for hydrogen, or T, 3H or H-3 for tritium.";
    // The reading of the first layer: the elements in order, each as its
    // symbol when it holds the element's natural isotopes, else as its one
    // isotope; or the first finding of the check.
    const auto readingOf = [](const std::string& composition) -> std::string {
        const TestLayers config = layersOf({{100, composition}});
        const ValidationReport report = checkLayerSpecies(config);
        if (!report.diagnostics.empty()) return report.diagnostics.front().message;
        const LayerModel model(config);
        std::string reading;
        for (const LayerElement& element : model.layers[0].elements) {
            // An element counts as natural when it carries as many isotopes as the registry
            // resolves for its name; an element with no isotopes also reads as its name.
            const bool natural =
                element.isotopes.size() == SpeciesRegistry::instance().resolveIsotopes(element.name).size();
            if (!reading.empty()) reading += ' ';
            reading += natural || element.isotopes.empty() ? element.name : element.isotopes.front().isotope;
        }
        return reading;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A count after the symbol: the tables hold no such isotope.
        {"C60:1", "C"},
        {"C70:1", "C"},
        {"C8:1", "C"},
        {"Ag100:1", "Ag"},
        {"Au198:1", "Au"},
        {"Fe60:1", "Fe"},
        {"O2:1", "O"},
        {"N2:1", "N"},
        {"S8:1", "S"},
        {"H4:1", "H"},
        {"H2.0:1", "H"},
        {"Ti:0.3,O2:0.6,C60:0.1", "Ti O C"},
        // A mass number after the symbol: the tables hold the isotope.
        {"C13:1", "C-13"},
        {"C14:1", "C-14"},
        {"O18:1", "O-18"},
        {"Li6:1", "Li-6"},
        {"He3:1", "He-3"},
        {"Si30:1", "Si-30"},
        {"H1:1", "H-1"},
        // Other writings of isotopes, and formulas.
        {"13C:1", "C-13"},
        {"C-13:1", "C-13"},
        {"D:1", "H-2"},
        {"2H:1", "H-2"},
        {"H-2:1", "H-2"},
        {"T:1", "H-3"},
        {"3H:1", "H-3"},
        {"H-3:1", "H-3"},
        {"H2O:1", "H O"},
        {"D2O:1", "H-2 O"},
        {"H:1", "H"},
        // Blanks and charges change nothing; capitals that part a name into
        // symbols of no element leave it one symbol in other letter case.
        {"C60 :1", "C"},
        {"C 60:1", "C"},
        {"C 13:1", "C-13"},
        {"SiO2 :1", "Si O"},
        {"4He+:1", "He-4"},
        {"He++:1", "He"},
        {"HE4:1", "He-4"},
        {"he4:1", "He-4"},
        // Read two ways, or names of nothing the tables hold.
        {"H2:1", "Layer 1: 'H2' " + deuterium},
        {"H3:1", "Layer 1: 'H3' " + tritium},
        {"h2:1", "Layer 1: 'h2' " + deuterium},
        {"O2:0.2,N2:0.7, H2:0.1", "Layer 1: 'H2' " + deuterium},
        {"H2+:1", "Layer 1: 'H2+' " + deuterium},
        {"H 2:1", "Layer 1: 'H 2' " + deuterium},
        {"O0:1", "Layer 1: 'O0' names no atoms: every count in it is 0."},
        {"alpha:1", "Layer 1: unknown element symbol 'alpha'."},
        {"C-60:1", "Layer 1: the element tables hold no mass for the isotope 'C-60'."},
        {"60C:1", "Layer 1: the element tables hold no mass for the isotope 'C-60'."},
        {"Xq:1", "Layer 1: unknown element symbol 'Xq'."},
    };
    // The streamed text names the composition of any case that fails, since the loop shares one
    // test.
    for (const auto& [composition, reading] : cases) {
        EXPECT_EQ(readingOf(composition), reading) << "composition '" << composition << "'";
    }
}

// A formula whose count no double holds is refused by the check every door
// runs, by its layer and entry, beside the other findings of the layers; the
// model cannot be built on it and says why in the same words. Other numbers
// after a symbol are no counts and are read, or refused, as their text says.
TEST(LayerModel, AFormulaWhoseCountNoNumberHoldsIsRefusedByItsLayerAndEntry) {
    // 400 nines is far above the largest double (about 1.8e308), so the count overflows.
    const std::string nines(400, '9');
    // 330 zeros then a 1 is 1e-331, below the smallest positive double (about 4.9e-324), so the
    // count underflows.
    const std::string tiny = "0." + std::string(330, '0') + "1";
    const std::string large = ", which is too large to be read as a number.";
    const std::string small = ", which is too small to be read as a number.";
    const struct {
        std::vector<std::string> layers;
        std::vector<std::string> findings;
        std::string modelError;  // empty: the model builds
    } cases[] = {
        {{"Ti:0.3,O" + nines + ":0.6", "Si:1"},
         {"Layer 1: 'O" + nines + "' has the count " + nines + large},
         "'O" + nines + "' has the count " + nines + large},
        {{"Ti:0.3,O:0.6", "SiO" + nines + ":1"},
         {"Layer 2: 'SiO" + nines + "' has the count " + nines + large},
         "'SiO" + nines + "' has the count " + nines + large},
        {{"Ti:0.3, O" + nines + " :0.6"},
         {"Layer 1: 'O" + nines + "' has the count " + nines + large},
         "'O" + nines + "' has the count " + nines + large},
        {{"SiO" + tiny + ":1"}, {"Layer 1: 'SiO" + tiny + "' has the count " + tiny + small},
         "'SiO" + tiny + "' has the count " + tiny + small},
        // The entries beside it, and the other layers, are checked as ever.
        {{"Xq:0.1,O" + nines + ":0.9", "H2:1"},
         {"Layer 1: unknown element symbol 'Xq'.", "Layer 1: 'O" + nines + "' has the count " + nines + large,
          "Layer 2: 'H2' may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium."},
         "'O" + nines + "' has the count " + nines + large},
        {{"O1" + std::string(300, '0') + ":1"}, {}, ""},
        {{"SiO0:1"}, {}, ""},
        {{"O1e400:1"}, {"Layer 1: unknown element symbol 'E'."}, ""},
        {{"O-1:1"}, {"Layer 1: the element tables hold no mass for the isotope 'O-1'."}, ""},
        {{"O0:1"}, {"Layer 1: 'O0' names no atoms: every count in it is 0."}, ""},
        {{"Onan:1"}, {"Layer 1: unknown element symbol 'Onan'."}, ""},
        {{"Oinf:1"}, {"Layer 1: unknown element symbol 'Oinf'."}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers.front().substr(0, 40));
        std::vector<LayerSpec> specs;
        for (const std::string& composition : c.layers) specs.push_back({100, composition});
        const TestLayers config = layersOf(specs);
        std::vector<std::string> findings;
        // Every finding must be level 1 and keyed to Layers.ElementsPerLayer; only the messages
        // are compared as a list.
        for (const Diagnostic& finding : checkLayerSpecies(config).diagnostics) {
            EXPECT_EQ(finding.level, 1);
            EXPECT_EQ(finding.section + "." + finding.key, "Layers.ElementsPerLayer");
            findings.push_back(finding.message);
        }
        EXPECT_EQ(findings, c.findings);
        // Where the section passes, the model must build, and continue skips the throw check.
        if (c.modelError.empty()) {
            EXPECT_NO_THROW(LayerModel{config});
            continue;
        }
        try {
            LayerModel model(config);
            // ADD_FAILURE is non-fatal, so a case that builds wrongly does not end the loop over
            // the remaining cases.
            ADD_FAILURE() << "the model was built";
        } catch (const SpeciesFormulaError& error) {
            // The model's message drops the "Layer N:" prefix that the check's finding carries.
            EXPECT_EQ(error.what(), c.modelError);
        }
    }
}

TEST(LayerModel, ConstructionErrors) {
    // Returns the message of any std::exception, or "<no error>", so that a construction which
    // does not throw shows up as a failed comparison of text.
    const auto messageOf = [](const LayerModelConfig& config) -> std::string {
        try {
            LayerModel model(config);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    };
    EXPECT_EQ(messageOf(layersOf({{100, "Si:1", "Spline"}})), "Unknown parameterization: Spline");
    EXPECT_THROW(LayerModel(layersOf({{100, "Si:1", "Spline"}})), LayerModelError);
    // A piece that is no entry refuses the model by its layer, as the section refuses it.
    EXPECT_EQ(messageOf(layersOf({{100, "Si:1"}, {100, "Si:abc"}})),
              "Layer 2: 'Si:abc' needs a finite, non-negative amount.");
    EXPECT_THROW(LayerModel(layersOf({{100, "Si:abc"}})), LayerModelError);
    EXPECT_EQ(messageOf(layersOf({{100, "Si:1e999"}})), "Layer 1: 'Si:1e999' needs a finite, non-negative amount.");
    EXPECT_EQ(messageOf(layersOf({{100, "Si:0.5, Al"}})),
              "Layer 1: 'Al' has no amount; a layer's entry is a species or a formula with its amount, as Si:1, "
              "C-12:0.5 or GaN:1.");
    EXPECT_EQ(messageOf(layersOf({{100, " : 1"}})),
              "Layer 1: ': 1' names no species; a layer's entry is a species or a formula with its amount, as Si:1, "
              "C-12:0.5 or GaN:1.");
    // A Polynomial of degree -1 is refused by the model, with the message naming its level
    // coefficient.
    EXPECT_EQ(messageOf(layersOf({{100, "Si:1", "Polynomial", -1}})), "Unknown parameter: Poly_1_Si_0");

    // Lists shorter than NumberOfLayers are not checked before use here: the model fails when it
    // reads past their end, and a list of bool fails with its own message.
    auto shortThickness = layersOf({{100, "Si:1"}, {100, "O:1"}});
    shortThickness.put("ThicknessPerLayer", std::vector<int64_t>{100});
    EXPECT_EQ(messageOf(shortThickness), "invalid vector subscript");
    auto shortFlags = layersOf({{100, "Si:1"}, {100, "O:1"}});
    shortFlags.put("UseLayerPorosity", std::vector<bool>{false});
    EXPECT_EQ(messageOf(shortFlags), "invalid vector<bool> subscript");

    auto wrongKind = layersOf({{100, "Si:1"}});
    wrongKind.put("NumberOfLayers", std::string("1"));
    // A string where the integer count is stored is read as the wrong variant alternative.
    EXPECT_THROW(LayerModel{wrongKind}, std::bad_variant_access);
    auto negative = layersOf({});
    negative.put("NumberOfLayers", int64_t{-1});
    // A negative layer count fails with std::length_error, not with a LayerModelError.
    EXPECT_THROW(LayerModel{negative}, std::length_error);
}

TEST(LayerStack, SublayerBoundariesLogAndLinear) {
    struct Case {
        std::string scaling;
        int64_t thickness, count;
        std::vector<double> thicknesses, centres;
    };
    // The sublayer thicknesses sum to the layer's thickness, and each centre is the middle of its
    // sublayer: for Log 6400, 300 / 2 = 150, 300 + 600 = 900 and 1500 + 2450 = 3950. An unknown
    // scaling such as Other splits the layer evenly, like Linear.
    const Case cases[] = {
        {"Log", 6400, 3, {300, 1200, 4900}, {150, 900, 3950}},
        {"Linear", 1000, 4, {250, 250, 250, 250}, {125, 375, 625, 875}},
        {"Log", 1000, 1, {1000}, {500}},
        {"Linear", 1000, 1, {1000}, {500}},
        {"Other", 1000, 2, {500, 500}, {250, 750}},
    };
    for (const Case& c : cases) {
        // A linear profile 0.1 + 0.8 t beside a constant 0.5 reveals where
        // each sublayer was sampled: x1 = f / (f + 0.5), f = 0.1 + 0.8 t.
        LayerModel model(layersOf({{c.thickness, "Si:0.1,O:0.5", "Polynomial", 1, c.count, c.scaling}}));
        // Si's level stays at its start of 0.1 from the composition, so its profile is 0.1 + 0.8
        // t.
        model.setParameters({{"Poly_1_Si_1", 0.8}, {"Poly_1_O_0", 0.5}});
        const auto stack = model.buildLayerStack({c.count});
        ASSERT_EQ(stack.size(), c.thicknesses.size()) << c.scaling;
        for (std::size_t k = 0; k < stack.size(); ++k) {
            EXPECT_NEAR(stack[k].thickness, c.thicknesses[k], 1e-9) << c.scaling << " " << k;
            // Depth is taken as a fraction of the layer: for the first Linear sublayer, 125 / 1000
            // = 0.125 gives Si 0.2 and an expected share of 0.2 / 0.7, about 0.286.
            const double t = c.centres[k] / static_cast<double>(c.thickness);
            const double silicon = 0.1 + 0.8 * t;
            EXPECT_NEAR(concentrations(stack[k]).at("Si"), silicon / (silicon + 0.5), 1e-12)
                << c.scaling << " " << k;
        }
    }
}

TEST(LayerStack, CountsPerLayerAndDepthOffsets) {
    // Layer 3's profile rises with depth inside its own layer, so sampling at
    // the wrong absolute depth would show up in its shares.
    LayerModel model(layersOf({{100, "Si:1", "Constant", 0, 2},
                               {300, "Si:1", "Constant", 0, 0},
                               {400, "C:0.1,O:0.5", "Polynomial", 1, 2}}));
    model.setParameters({{"Poly_3_C_1", 0.8}, {"Poly_3_O_0", 0.5}});
    // The counts passed here override the section's N_sublayers: layer 3 was built with 2 but is
    // cut into 3, and layer 2's count of 0 leaves it out, giving 2 + 0 + 3 = 5 sublayers.
    const auto stack = model.buildLayerStack({2, 0, 3});
    ASSERT_EQ(stack.size(), 5u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Layer 3's depth is measured within its own window, which starts at 400, so the centres
        // are (k + 0.5) / 3 of its width rather than fractions of the whole stack.
        const double t = (k + 0.5) / 3.0;
        const double carbon = 0.1 + 0.8 * t;
        EXPECT_NEAR(concentrations(stack[2 + k]).at("C"), carbon / (carbon + 0.5), 1e-12);
    }
    try {
        model.buildLayerStack({2, 0});
        FAIL() << "no exception";
    } catch (const LayerModelError& error) {
        EXPECT_STREQ(error.what(), "Sublayer counts must match number of layers.");
    }
    // A negative sublayer count is refused like a list of the wrong length.
    EXPECT_THROW(model.buildLayerStack({2, -1, 3}), LayerModelError);
}

// Roughness is copied to every sublayer of its layer, here both sublayers of layer 1. Porosity
// values reach only layer 2, and layer 3, with both switches off, gets zeros.
TEST(LayerStack, RoughnessAndPorosityFollowTheLayerSwitches) {
    LayerSpec rough{100, "Si:1", "Constant", 0, 2};
    rough.roughness = true;
    LayerSpec porous{100, "Si:1", "Constant", 0, 1};
    porous.porosity = true;
    LayerModel model(layersOf({rough, porous, {100, "Si:1"}}));
    model.setParameters({{"LayerRoughness_1", 0.05}, {"PorosityFraction_2", 0.3}, {"PorosityDiameter_2", 0.02}});
    const auto stack = model.buildLayerStack({2, 1, 1});
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[0].roughness, 0.05);
    EXPECT_EQ(stack[1].roughness, 0.05);
    EXPECT_EQ(stack[0].porosityFraction, 0.0);
    EXPECT_EQ(stack[2].roughness, 0.0);
    EXPECT_EQ(stack[2].porosityFraction, 0.3);
    EXPECT_EQ(stack[2].poreDiameter, 0.02);
    EXPECT_EQ(stack[3].roughness, 0.0);
    EXPECT_EQ(stack[3].poreDiameter, 0.0);
}

// Constant amounts 0.3 and 0.6 are normalised to 1/3 and 2/3 in each of the three Log sublayers.
TEST(LayerStack, AmountsAreNormalisedAtEveryDepth) {
    const LayerModel model(layersOf({{1000, "Si:0.3,O:0.6", "Constant", 0, 3, "Log"}}));
    for (const LayerParameters& sublayer : model.buildLayerStack({3})) {
        const auto shares = concentrations(sublayer);
        EXPECT_NEAR(shares.at("Si"), 1.0 / 3.0, 1e-15);
        EXPECT_NEAR(shares.at("O"), 2.0 / 3.0, 1e-15);
    }
}

TEST(LayerStack, ErfStepMovesAnElementFromTopToBottom) {
    LayerModel model(layersOf({{1000, "Ni:0.5,Cu:0.5", "Erf-polynomial", 0, 10, "Linear"}}));
    model.setParameters({{"Erf_1_Ni_a", 1.0}, {"Erf_1_Ni_b", 0.5}, {"Erf_1_Ni_c", 0.05}});
    const auto stack = model.buildLayerStack({10});
    ASSERT_EQ(stack.size(), 10u);
    EXPECT_LT(concentrations(stack.front())["Ni"], 1e-6);
    // A bottom share of 2/3 means Ni's profile reaches 1 beside Cu's constant 0.5 (1 / 1.5); the
    // top share below 1e-6 means Ni is near 0 there.
    EXPECT_NEAR(concentrations(stack.back())["Ni"], 2.0 / 3.0, 1e-6);
}

TEST(LayerStack, SharpErfStepKeepsTheElementInTheStack) {
    LayerModel model(layersOf({{1000, "Ni:0.5,Cu:0.5", "Erf-polynomial", 0, 2, "Linear"}}));
    // The step sits exactly on the centre of the top sublayer.
    model.setParameters({{"Erf_1_Ni_a", 0.5}, {"Erf_1_Ni_b", 0.25}, {"Erf_1_Ni_c", 0.0}});
    const auto stack = model.buildLayerStack({2});
    ASSERT_EQ(stack.size(), 2u);
    // A zero width still leaves Ni in the stack. The top share of 0.5 means an Ni value of 0.5
    // beside Cu's 0.5, and the bottom share of 0.75 / 1.25 means 0.75 beside 0.5.
    EXPECT_NEAR(concentrations(stack[0]).at("Ni"), 0.5, 1e-12);
    EXPECT_NEAR(concentrations(stack[1]).at("Ni"), 0.75 / 1.25, 1e-12);
}

// A layer of thickness 0 still yields its sublayers, each of thickness 0, and a constant profile
// keeps its elements in them.
TEST(LayerStack, LayerOfThicknessZeroKeepsOnlyDepthIndependentProfiles) {
    LayerModel constant(layersOf({{0, "Si:0.5,O:0.5", "Constant", 0, 2}}));
    const auto flat = constant.buildLayerStack({2});
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].thickness, 0.0);
    EXPECT_EQ(flat[0].elements.size(), 2u);

    LayerModel sloped(layersOf({{0, "Si:0.5", "Polynomial", 1, 1}, {100, "O:1"}}));
    const auto stack = sloped.buildLayerStack({1, 1});
    ASSERT_EQ(stack.size(), 2u);
    // The sloped polynomial over zero width gives its sublayer no elements, while the next layer
    // is unaffected.
    EXPECT_TRUE(stack[0].elements.empty());
    EXPECT_EQ(stack[1].elements.size(), 1u);
}
