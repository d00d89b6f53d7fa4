/*
 * Tests the fit's parameter layer. get_all_parameters lists each method's seven setup parameters,
 * then the layer model's parameters. deriveFitParameters turns Analysis.Parameters and
 * Parameter_constraints into free names, bounds and a start point, and buildFullParameters and
 * parameterRow map an optimiser vector back to every named value. checkParameterNames reports each
 * bad name as a level-1 Analysis diagnostic, and deriveFitParameters then throws a CoreError whose
 * message is a fixed heading followed by the first such diagnostic. The helpers fill an
 * InputConfig section by section, and each test starts from a fresh config.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/InputConfig.h"
#include "core/CoreError.h"
#include "core/FitParameters.h"

using namespace dorvane;

namespace {

using NamedValues = std::vector<std::pair<std::string, double>>;

// The setup parameter names in the order get_all_parameters lists them within a method, paired by
// index with the defaults below. These are the values the DummySimulator tests expect from
// getSetupParameters.
const char* const kSetupNames[] = {"particlesSr", "calibrationOffset", "calibrationLinear",
                                   "calibrationQuadratic", "fwhm", "beamEnergy", "beamSpread"};
const double kSetupDefaults[] = {1e11, 0, 2.6, 0, 25, 2950, 0};

void setMethods(InputConfig& config, const std::vector<std::string>& names) {
    auto methods = std::make_shared<SettingTable>();
    // Only the method names matter here, so each method's table is left empty.
    for (const std::string& name : names) methods->map[name] = SettingValue{std::make_shared<SettingTable>()};
    config.iba.set({{"Methods", SettingValue{methods}}}, false);
}

// One constant-profile layer: Thickness_1, Cons_1_Si, Cons_1_O.
void setSimpleLayers(InputConfig& config) {
    config.layers.set({{"NumberOfLayers", SettingValue{int64_t{1}}},
                       {"ThicknessPerLayer", SettingValue{std::vector<int64_t>{1000}}},
                       {"ElementsPerLayer", SettingValue{std::vector<std::string>{"Si:0.4,O:0.6"}}},
                       {"Parameterization", SettingValue{std::vector<std::string>{"Constant"}}}},
                      false);
}

void setParameters(InputConfig& config, std::vector<ParameterEntry> entries,
                   std::vector<ParameterConstraint> constraints = {}) {
    // Both keys are set together, so a call without constraints also clears the constraints of an
    // earlier call on the same config.
    config.analysis.set({{"Parameters", SettingValue{std::move(entries)}},
                         {"Parameter_constraints", SettingValue{std::move(constraints)}}},
                        false);
}

// A case of the name check: the Parameters and links of a project with one
// method RBS over the simple layers, and the errors expected as (key, message).
using KeyedMessages = std::vector<std::pair<std::string, std::string>>;
struct NameCase {
    const char* title;
    std::vector<ParameterEntry> entries;
    std::vector<ParameterConstraint> constraints;
    KeyedMessages errors;
};

void setNameCase(InputConfig& config, const NameCase& c) {
    setSimpleLayers(config);
    setMethods(config, {"RBS"});
    setParameters(config, c.entries, c.constraints);
}

// The findings of the name check, each an error of the Analysis section.
KeyedMessages nameErrorsOf(const InputConfig& config) {
    KeyedMessages errors;
    for (const Diagnostic& d : checkParameterNames(config).diagnostics) {
        // Every finding of the name check is an error of the Analysis section; the key tells
        // whether it came from Parameters or Parameter_constraints.
        EXPECT_EQ(d.level, 1);
        EXPECT_EQ(d.section, "Analysis");
        errors.emplace_back(d.key, d.message);
    }
    return errors;
}

NamedValues setupParametersOf(const std::string& method) {
    NamedValues values;
    // Names take the form method_setupName, in the fixed order above, not sorted.
    for (std::size_t i = 0; i < 7; ++i) values.emplace_back(method + "_" + kSetupNames[i], kSetupDefaults[i]);
    return values;
}

}  // namespace

TEST(FitParameters, AllParametersListMethodsInByteOrderThenTheLayerModel) {
    InputConfig config;
    setSimpleLayers(config);
    setMethods(config, {"alpha", "Beta", "Zeta"});
    NamedValues expected;
    // Methods come in byte order, so upper-case Beta and Zeta come before lower-case alpha. Within
    // a method the setup parameters keep their fixed order.
    for (const char* method : {"Beta", "Zeta", "alpha"}) {
        const NamedValues setup = setupParametersOf(method);
        expected.insert(expected.end(), setup.begin(), setup.end());
    }
    // The layer parameters follow, sorted, with values from the layer configuration: 0.6 and 0.4
    // from the composition and 1000 from ThicknessPerLayer.
    expected.insert(expected.end(), {{"Cons_1_O", 0.6}, {"Cons_1_Si", 0.4}, {"Thickness_1", 1000.0}});
    EXPECT_EQ(get_all_parameters(config), expected);
}

TEST(FitParameters, NoMethodsGivesOnlyLayerParameters) {
    InputConfig config;
    setSimpleLayers(config);
    // Without Methods there are no setup parameters at all.
    EXPECT_EQ(get_all_parameters(config),
              (NamedValues{{"Cons_1_O", 0.6}, {"Cons_1_Si", 0.4}, {"Thickness_1", 1000.0}}));
}

TEST(FitParameters, FreeParametersBoundsAndStartPoint) {
    InputConfig config;
    setSimpleLayers(config);
    setMethods(config, {"RBS"});
    // Status is read in any case. Free entries keep their Parameters order, so Thickness_1 comes
    // before RBS_fwhm.
    setParameters(config, {{"Thickness_1", 900, 100, 2000, "free"},
                           {"Cons_1_Si", 0.5, 0, 1, "FIXED"},
                           {"RBS_fwhm", 20, 10, 30, "Free"},
                           {"Cons_1_O", 0.6, 0, 1, "fixed"},
                           {"RBS_beamEnergy", 2000, 1900, 2100, "fIxEd"}});
    const FitParameterLayout layout = deriveFitParameters(config);
    EXPECT_EQ(layout.freeParameterNames, (std::vector<std::string>{"Thickness_1", "RBS_fwhm"}));
    EXPECT_EQ(layout.bounds, (std::vector<std::pair<double, double>>{{100, 2000}, {10, 30}}));
    EXPECT_EQ(layout.startPoint, (std::vector<double>{900, 20}));
    EXPECT_TRUE(std::is_sorted(layout.allParameterNames.begin(), layout.allParameterNames.end()));
    // The seven setup parameters of RBS plus the three layer parameters.
    EXPECT_EQ(layout.allParameterNames.size(), 7u + 3u);
    // A fixed entry's value replaces the model's own, 0.5 for 0.4 and 2000 for 2950. A parameter
    // that is not listed keeps its setup default.
    EXPECT_EQ(layout.parameterDefaults.at("Cons_1_Si"), 0.5);
    EXPECT_EQ(layout.parameterDefaults.at("RBS_beamEnergy"), 2000.0);
    EXPECT_EQ(layout.parameterDefaults.at("RBS_particlesSr"), 1e11);

    // The vector is read by position against freeParameterNames, and every other name keeps its
    // default.
    const auto full = buildFullParameters(layout, {1200, 22});
    EXPECT_EQ(full.at("Thickness_1"), 1200.0);
    EXPECT_EQ(full.at("RBS_fwhm"), 22.0);
    EXPECT_EQ(full.at("Cons_1_Si"), 0.5);
    EXPECT_EQ(buildFullParameters(layout, {1200, 22, 8, 99, 100}), full);  // surplus values are ignored

    const std::vector<double> row = parameterRow(layout, full);
    ASSERT_EQ(row.size(), layout.allParameterNames.size());
    // parameterRow lays out a full map in allParameterNames order.
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], full.at(layout.allParameterNames[i]));
}

TEST(FitParameters, ConstraintsTieParametersToTheirMaster) {
    InputConfig config;
    setSimpleLayers(config);
    setMethods(config, {"RBS"});
    // A parameter that a link holds is set by the link even when marked FREE, so it is not an
    // optimisation variable. Only a free link joins the free names, with the link's own bounds and
    // its value as the start.
    setParameters(config,
                  {{"Thickness_1", 900, 100, 2000, "FREE"},
                   {"Cons_1_Si", 0.5, 0, 1, "FREE"},  // linked: not an optimisation variable
                   {"Cons_1_O", 0.5, 0, 1, "FIXED"}},
                  {{"Fixed", {"Cons_1_Si", "Cons_1_O"}, {0.5, 3}, 2, 0, 10, "FIXED"},
                   {"Moving", {"RBS_fwhm"}, {2}, 1, 0, 5, "free"}});
    const FitParameterLayout layout = deriveFitParameters(config);
    EXPECT_EQ(layout.freeParameterNames, (std::vector<std::string>{"Thickness_1", "Moving"}));
    EXPECT_EQ(layout.bounds, (std::vector<std::pair<double, double>>{{100, 2000}, {0, 5}}));
    EXPECT_EQ(layout.startPoint, (std::vector<double>{900, 1}));

    // An empty vector leaves every free value at its start. Each member is its factor times the
    // link value: Cons_1_Si = 0.5 * 2 = 1, Cons_1_O = 3 * 2 = 6, RBS_fwhm = 2 * 1 = 2.
    const auto atStart = buildFullParameters(layout, {});
    EXPECT_EQ(atStart.at("Cons_1_Si"), 1.0);
    EXPECT_EQ(atStart.at("Cons_1_O"), 6.0);
    EXPECT_EQ(atStart.at("RBS_fwhm"), 2.0);  // a target outside Analysis.Parameters is still computed
    EXPECT_EQ(atStart.at("Thickness_1"), 900.0);

    // Moving at 2.5 gives RBS_fwhm = 2 * 2.5 = 5, while the fixed link keeps Cons_1_Si at 1.
    const auto moved = buildFullParameters(layout, {1100, 2.5});
    EXPECT_EQ(moved.at("Thickness_1"), 1100.0);
    EXPECT_EQ(moved.at("RBS_fwhm"), 5.0);
    EXPECT_EQ(moved.count("Moving"), 0u);  // masters are not parameters
    EXPECT_EQ(moved.at("Cons_1_Si"), 1.0);
}

TEST(FitParameters, NothingFreeIsAnError) {
    InputConfig config;
    setSimpleLayers(config);
    // The only entry and the only link are both fixed, so nothing is left to optimise.
    setParameters(config, {{"Thickness_1", 900, 100, 2000, "FIXED"}},
                  {{"Link", {"Cons_1_Si"}, {1}, 0.5, 0, 1, "FIXED"}});
    try {
        deriveFitParameters(config);
        FAIL() << "no exception";
    } catch (const CoreError& error) {
        EXPECT_STREQ(error.what(),
                     "IBASolver: no free parameters to optimize. Mark at least one parameter as FREE "
                     "in Analysis.Parameters.");
    }
}

// A name that names nothing would be fitted and change nothing: it is
// refused with the known names of its kind, in Analysis.Parameters and in a
// constraint's parameter list alike.
TEST(FitParameters, NamesOfNoParameterAreRefusedWithTheKnownNamesOfTheirKind) {
    const std::string unknown = "Unknown parameter '";
    const std::string nothing = "': the model has no parameter of this name; ";
    // A layer's concentration the model lacks is said of the layer.
    const std::string noGold = "layer 1 has no entry Gold, its composition being \"Si:0.4,O:0.6\"; ";
    // An unknown name is compared with the known names of its kind: a layer's Cons_ prefix,
    // Thickness_, or a method's setup suffix, as RBX_fwhm gets RBS_fwhm. A name of no kind gets
    // the full list, setup parameters first in their fixed order and then the layer parameters
    // sorted.
    const struct {
        const char* name;
        bool inConstraint;
        std::string message;
    } cases[] = {
        {"Cons_1_Gold", false, unknown + "Cons_1_Gold" + nothing + noGold + "known names of this kind: Cons_1_O, Cons_1_Si."},
        {"Thickness_2", false, unknown + "Thickness_2" + nothing + "known names of this kind: Thickness_1."},
        {"RBX_fwhm", false, unknown + "RBX_fwhm" + nothing + "known names of this kind: RBS_fwhm."},
        {"Density", false,
         unknown + "Density" + nothing +
             "known parameter names: RBS_particlesSr, RBS_calibrationOffset, RBS_calibrationLinear, "
             "RBS_calibrationQuadratic, RBS_fwhm, RBS_beamEnergy, RBS_beamSpread, Cons_1_O, Cons_1_Si, Thickness_1."},
        {"Cons_1_Gold", true,
         "Constraint Link: " + unknown + "Cons_1_Gold" + nothing + noGold +
             "known names of this kind: Cons_1_O, Cons_1_Si."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputConfig config;
        setSimpleLayers(config);
        setMethods(config, {"RBS"});
        std::vector<ParameterEntry> entries{{"Thickness_1", 900, 100, 2000, "FREE"}};
        std::vector<ParameterConstraint> constraints;
        if (c.inConstraint) {
            // The link also holds a valid name, so only the unknown one is reported, under
            // Parameter_constraints and prefixed with the link's name.
            constraints.push_back({"Link", {"Cons_1_Si", c.name}, {1, 1}, 0.5, 0, 1, "FREE"});
        } else {
            entries.push_back({c.name, 0.5, 0, 1, "FREE"});
        }
        setParameters(config, entries, constraints);

        const ValidationReport report = checkParameterNames(config);
        ASSERT_EQ(report.diagnostics.size(), 1u);
        EXPECT_EQ(report.diagnostics[0].level, 1);
        EXPECT_EQ(report.diagnostics[0].section, "Analysis");
        EXPECT_EQ(report.diagnostics[0].key, c.inConstraint ? "Parameter_constraints" : "Parameters");
        EXPECT_EQ(report.diagnostics[0].message, c.message);
        try {
            deriveFitParameters(config);
            FAIL() << "no exception";
        } catch (const CoreError& error) {
            // The exception carries the fixed heading, a newline, then the diagnostic's own
            // message.
            EXPECT_EQ(std::string(error.what()),
                      "IBASolver: the parameter names of the Analysis section cannot be fitted.\n" + c.message);
        }
    }
}

// The known names a refusal lists are counted as a reader counts them:
// Thickness_2 before Thickness_10, the setup parameters first as they come.
TEST(FitParameters, TheKnownNamesOfARefusalAreInTheOrderOfTheirNumbers) {
    InputConfig config;
    // Twelve layers put one- and two-digit numbers side by side, and every per-layer setting is
    // given for all twelve.
    const int layers = 12;
    config.layers.set({{"NumberOfLayers", SettingValue{int64_t{layers}}},
                       {"ThicknessPerLayer", SettingValue{std::vector<int64_t>(layers, 1000)}},
                       {"ElementsPerLayer", SettingValue{std::vector<std::string>(layers, "Si:1")}},
                       {"Parameterization", SettingValue{std::vector<std::string>(layers, "Constant")}},
                       {"Parameterization_Degree", SettingValue{std::vector<int64_t>(layers, 0)}},
                       {"N_sublayers", SettingValue{std::vector<int64_t>(layers, 1)}},
                       {"Discretization_scaling", SettingValue{std::vector<std::string>(layers, "Linear")}},
                       {"UseLayerRoughness", SettingValue{std::vector<bool>(layers, false)}},
                       {"UseLayerPorosity", SettingValue{std::vector<bool>(layers, false)}}},
                      false);
    setMethods(config, {"RBS"});
    std::string thicknesses;
    std::string all = "RBS_particlesSr, RBS_calibrationOffset, RBS_calibrationLinear, RBS_calibrationQuadratic, "
                      "RBS_fwhm, RBS_beamEnergy, RBS_beamSpread";
    // Every concentration comes before every thickness, and within each group the layers follow
    // their numbers.
    for (int layer = 1; layer <= layers; ++layer) all += ", Cons_" + std::to_string(layer) + "_Si";
    for (int layer = 1; layer <= layers; ++layer) {
        thicknesses += (layer == 1 ? "" : ", ") + std::string("Thickness_") + std::to_string(layer);
        all += ", Thickness_" + std::to_string(layer);
    }
    const std::string nothing = "': the model has no parameter of this name; ";
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"Thickness_13", "Unknown parameter 'Thickness_13" + nothing + "known names of this kind: " + thicknesses + "."},
        {"Density", "Unknown parameter 'Density" + nothing + "known parameter names: " + all + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // setParameters replaces the previous case's entries and constraints on the same config.
        setParameters(config, {{"Thickness_1", 900, 100, 2000, "FREE"}, {c.name, 0.5, 0, 1, "FREE"}});
        const ValidationReport report = checkParameterNames(config);
        ASSERT_EQ(report.diagnostics.size(), 1u);
        EXPECT_EQ(report.diagnostics[0].message, c.message);
    }
}

// A link named like a parameter put its value into the results in the
// parameter's place (a thickness stored as the link's 0.22) and left the
// parameter unfitted; a parameter listed twice was fitted from one entry
// whatever the other said. Both are refused by the name check.
TEST(FitParameters, RepeatedParametersAndLinksNamedAsParametersAreRefused) {
    const std::string twice = "' is listed more than once; each parameter needs one entry.";
    const ParameterEntry thickness{"Thickness_1", 900, 100, 2000, "FREE"};
    const ParameterEntry fixedThickness{"Thickness_1", 1800, 100, 2000, "FIXED"};
    const ParameterEntry silicon{"Cons_1_Si", 0.4, 0, 1, "FIXED"};
    const ParameterConstraint oxide{"Oxide", {"Cons_1_O"}, {1}, 0.6, 0, 1, "FREE"};
    // Builds a link that holds Cons_1_O, with the name and status each case gives it.
    auto namedLink = [](const std::string& name, const std::string& status) {
        return ParameterConstraint{name, {"Cons_1_O"}, {1}, 0.22, 0, 1, status};
    };
    auto linkMessage = [](const std::string& name) {
        return "Constraint " + name + ": the link has the name of the parameter '" + name +
               "'; a link needs a name of its own.";
    };
    // A parameter listed three times is still reported once. A link that shares a parameter's name
    // is refused whether that parameter is free, fixed or not listed at all, as RBS_fwhm shows.
    const NameCase cases[] = {
        {"listed twice", {thickness, silicon, fixedThickness}, {}, {{"Parameters", "Parameter 'Thickness_1" + twice}}},
        {"listed three times, said once",
         {silicon, thickness, silicon, silicon},
         {},
         {{"Parameters", "Parameter 'Cons_1_Si" + twice}}},
        {"link named as a fitted parameter",
         {thickness},
         {namedLink("Thickness_1", "FREE")},
         {{"Parameter_constraints", linkMessage("Thickness_1")}}},
        {"fixed link named as a fixed parameter",
         {thickness, silicon},
         {namedLink("Cons_1_Si", "FIXED")},
         {{"Parameter_constraints", linkMessage("Cons_1_Si")}}},
        {"link named as a setup parameter that is not listed",
         {thickness},
         {namedLink("RBS_fwhm", "FREE")},
         {{"Parameter_constraints", linkMessage("RBS_fwhm")}}},
        // A link that sets a listed parameter, free or fixed, is what links are for.
        {"link setting a free parameter", {thickness, {"Cons_1_O", 0.6, 0, 1, "FREE"}}, {oxide}, {}},
        {"link setting a fixed parameter", {thickness, {"Cons_1_O", 0.6, 0, 1, "FIXED"}}, {oxide}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        InputConfig config;
        setNameCase(config, c);
        EXPECT_EQ(nameErrorsOf(config), c.errors);
        // The cases without errors must also derive without throwing.
        if (c.errors.empty()) {
            EXPECT_NO_THROW(deriveFitParameters(config));
            continue;
        }
        try {
            deriveFitParameters(config);
            FAIL() << "no exception";
        } catch (const CoreError& error) {
            // Only the first error reaches the exception's message.
            EXPECT_EQ(std::string(error.what()),
                      "IBASolver: the parameter names of the Analysis section cannot be fitted.\n" + c.errors[0].second);
        }
    }
}

TEST(FitParameters, KnownNamesPassTheNameCheck) {
    InputConfig config;
    setSimpleLayers(config);
    setMethods(config, {"RBS"});
    setParameters(config, {{"Thickness_1", 900, 100, 2000, "FREE"}, {"RBS_fwhm", 20, 10, 30, "FIXED"}},
                  {{"Link", {"Cons_1_Si", "Cons_1_O"}, {1, 1}, 0.5, 0, 1, "FREE"}});
    EXPECT_TRUE(checkParameterNames(config).diagnostics.empty());
    EXPECT_EQ(deriveFitParameters(config).freeParameterNames, (std::vector<std::string>{"Thickness_1", "Link"}));
}

// A link sets the parameters it holds: one that holds a link would set
// nothing, and links that hold each other have no value at all. Each is
// refused by the links' names, a cycle named as one; a name a link holds is
// reported once, with the link, though the Parameters list it as well (as
// the settings dialog writes a link's members); a name with blanks around it
// says which parameter it would name without them.
TEST(FitParameters, LinksHoldingLinksAndNamesWithBlanksAreRefusedByName) {
    const ParameterEntry thickness{"Thickness_1", 900, 100, 2000, "FREE"};
    // Every member has factor 1, and every link is FREE with value 0.5 and bounds 0 to 1.
    const auto link = [](const std::string& name, const std::vector<std::string>& members) {
        return ParameterConstraint{name, members, std::vector<double>(members.size(), 1.0), 0.5, 0, 1, "FREE"};
    };
    const std::string onlyParameters = " is a link, not a parameter; a link holds parameters only";
    const std::string unknownGold =
        "Unknown parameter 'Cons_1_Gold': the model has no parameter of this name; layer 1 has no entry Gold, its "
        "composition being \"Si:0.4,O:0.6\"; known names of this kind: Cons_1_O, Cons_1_Si.";
    // A cycle is reported once for each link in it, each time traced from that link. A link that
    // holds a link outside any cycle is refused without a cycle clause.
    const NameCase cases[] = {
        {"a link held by a link",
         {thickness},
         {link("A", {"B"}), link("B", {"Cons_1_O"})},
         {{"Parameter_constraints", "Constraint A: 'B'" + onlyParameters + "."}}},
        {"two links holding each other",
         {thickness},
         {link("A", {"B"}), link("B", {"A"})},
         {{"Parameter_constraints", "Constraint A: 'B'" + onlyParameters + ", and A to B to A is a cycle."},
          {"Parameter_constraints", "Constraint B: 'A'" + onlyParameters + ", and B to A to B is a cycle."}}},
        {"three links in a cycle",
         {thickness},
         {link("A", {"Cons_1_O", "B"}), link("B", {"C"}), link("C", {"A"})},
         {{"Parameter_constraints", "Constraint A: 'B'" + onlyParameters + ", and A to B to C to A is a cycle."},
          {"Parameter_constraints", "Constraint B: 'C'" + onlyParameters + ", and B to C to A to B is a cycle."},
          {"Parameter_constraints", "Constraint C: 'A'" + onlyParameters + ", and C to A to B to C is a cycle."}}},
        {"a link holding itself",
         {thickness},
         {link("A", {"A"})},
         {{"Parameter_constraints", "Constraint A: 'A'" + onlyParameters + ", and A to A is a cycle."}}},
        {"a link to a missing name that the Parameters list too",
         {thickness, {"Cons_1_Gold", 0.5, 0, 1, "FREE"}},
         {link("L", {"Cons_1_Gold"})},
         {{"Parameter_constraints", "Constraint L: " + unknownGold}}},
        {"a parameter with a blank before its name",
         {{" Thickness_1", -100, -1000, -10, "FREE"}},
         {},
         {{"Parameters", "Unknown parameter ' Thickness_1': the model has no parameter of this name; without the "
                         "blanks around it, it names 'Thickness_1'."}}},
        {"a link member with a blank after its name",
         {thickness},
         {link("L", {"Cons_1_O "})},
         {{"Parameter_constraints", "Constraint L: Unknown parameter 'Cons_1_O ': the model has no parameter of "
                                    "this name; without the blanks around it, it names 'Cons_1_O'."}}},
        // A layer's entry is named without the blanks around it, however the
        // composition is written ("Si:0.4, O:0.6" names O): a row or a link
        // member named after it with a blank says the name the model has.
        {"a parameter named after an entry with a blank before it",
         {thickness, {"Cons_1_ O", 0.6, 0, 1, "FREE"}},
         {},
         {{"Parameters", "Unknown parameter 'Cons_1_ O': the model has no parameter of this name; a layer's entry "
                         "is named without the blanks around it: it names 'Cons_1_O'."}}},
        {"a link member named after an entry with blanks around it",
         {thickness},
         {link("L", {"Cons_1_O", " Cons_1_ Si "})},
         {{"Parameter_constraints", "Constraint L: Unknown parameter ' Cons_1_ Si ': the model has no parameter "
                                    "of this name; a layer's entry is named without the blanks around it: it names "
                                    "'Cons_1_Si'."}}},
        {"a parameter named after an entry the layer lacks, with a blank before it",
         {thickness, {"Cons_1_ Au", 0.6, 0, 1, "FREE"}},
         {},
         {{"Parameters", "Unknown parameter 'Cons_1_ Au': the model has no parameter of this name; layer 1 has no "
                         "entry Au, its composition being \"Si:0.4,O:0.6\"; known names of this kind: Cons_1_O, "
                         "Cons_1_Si."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        InputConfig config;
        setNameCase(config, c);
        EXPECT_EQ(nameErrorsOf(config), c.errors);
        // Every case here has an error, so every case throws.
        EXPECT_THROW(deriveFitParameters(config), CoreError);
    }
}

