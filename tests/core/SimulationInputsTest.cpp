/*
 * Checks that the fingerprint of a stored fit point changes exactly when a setting that a
 * simulation of that point reads changes. It also checks that the values given to the simulation
 * are completed from the project. Each check parses a project text into an InputConfig, builds
 * SimulationInputs from it, and asks for either the fingerprint or the completed values of the
 * point's stored values. Every case edits one substring of the single base project, so it differs
 * from the base by one setting only. A coverage check then requires a case for every key of the
 * layer, analysis and IBA method settings, so a key added to them fails until it is decided here.
 */
#include "core/SimulationInputs.h"

#include "config/InputConfig.h"
#include "config/SettingIBAMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace dorvane {
namespace {

// Two layers, one of each profile kind, one method, and a point whose fit
// moved Thickness_1 and Cons_1_Si; a link sets the two profile coefficients
// of the second layer.
const char* const kProject = R"(
[Config.Layers]
NumberOfLayers = 2
ThicknessPerLayer = [1000, 3000]
ElementsPerLayer = ["Si:0.5,O:0.5", "Au:1"]
Parameterization = ["Constant", "Polynomial"]
Parameterization_Degree = [0, 2]
N_sublayers = [1, 4]
Discretization_scaling = ["Log", "Linear"]
UseLayerRoughness = [false, false]
UseLayerPorosity = [false, false]
Density = -1.0
MassDensity = -1.0
[Config.Fit]
Pipeline = ["ARRDE", "L-BFGS-B"]
MaxEvals = [600, 200]
Nparallels = 4
Nthreads = 10
[Config.Optimizer.Methods.ARRDE]
population_size = 20
[Config.IBA.Methods.RBS]
File_Suffix = "RBS.txt"
File_type = "two-column"
Simulator = "SIMNRA"
Reference_file = "rbs.toml"
ROIs = [[0.0, 512.0, 1.0]]
Chi2Weight = 1.0
Chi2_form = "Neyman"
Default_real_time = 10.0
[Config.Analysis]
Spectrum_dir = "spectra"
Result_dir = "results"
Positioning_mode = "Scan"
Export_dorv = true
Export_xlsx = false
Export_states = false
Export_log = true
Restart_mode = "Resume"
Sample_selection = "All"
Sample_selection_method = [["Chi2", "Minimum", 5000.0]]
Sample_list = ["A", "B"]
Number_of_samples = 2
Parameters = [["RBS_fwhm", 20.0, 10.0, 40.0, "FIXED"], ["Thickness_1", 1000.0, 100.0, 2000.0, "FREE"], ["Cons_1_Si", 0.5, 0.0, 1.0, "FREE"]]
Parameter_constraints = [["gold", ["Poly_2_Au_1", "Poly_2_Au_2"], [1.0, 0.5], 0.2, "FIXED", 0.0, 1.0]]
)";

// The stored values of the point: what its fit moved.
const SimulationInputs::Values kStored{{"Cons_1_Si", 0.4}, {"Thickness_1", 900.0}};

// Parses the text into a fresh InputConfig on every call, so no two fingerprints share
// configuration state. When `stored` is not given, it defaults to kStored, the point's fitted
// values.
std::string fingerprintOf(const std::string& text, const SimulationInputs::Values& stored = kStored) {
    InputConfig config;
    config.loadParsedDocument(toml::parse(text), "project.dorv");
    return SimulationInputs(config).fingerprint(stored);
}

// Replaces only the first occurrence of `from`, so each `from` must pick out the intended setting
// in kProject. If `from` is absent, the expectation fails and the unedited project is returned,
// which gives the base fingerprint.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = kProject;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each setting of the layers, the methods and the analysis, changed on its
// own: what a simulation of the point reads changes the fingerprint, and
// nothing else does. A value of the layers or of Parameters that the
// point's own value replaces is not read; one the point has no value of is.
// The fit and the optimiser are read by fits only.
TEST(SimulationInputsTest, TheFingerprintHoldsWhatASimulationReadsAndNothingElse) {
    // `same` says whether the edited project must keep the base fingerprint. `section` and `key`
    // feed only the coverage check below, and the Fit and Optimizer rows leave `key` empty because
    // those sections are not checked there.
    struct Case {
        const char* section;
        const char* key;
        const char* title;
        std::string from;
        std::string to;
        bool same;
    };
    // Several cases replace only the head of a Parameters row, such as `["Thickness_1", 1000.0,`,
    // so the bounds and the FREE/FIXED flag stay as they were. For example, Thickness_1 at 1000 →
    // 1200 keeps the fingerprint because the point's stored 900 replaces it. Layer 2's thickness
    // 3000 → 2500 changes the fingerprint because neither a row nor a stored value covers it. The
    // live-time case appends a key the base lacks rather than replacing one.
    const std::vector<Case> cases{
        {"Layers", "NumberOfLayers", "a third layer", "NumberOfLayers = 2", "NumberOfLayers = 3", false},
        {"Layers", "ThicknessPerLayer", "a layer's thickness that a free row and the point give",
         "ThicknessPerLayer = [1000, 3000]", "ThicknessPerLayer = [500, 3000]", true},
        {"Layers", "ThicknessPerLayer", "a layer's thickness that no row gives", "ThicknessPerLayer = [1000, 3000]",
         "ThicknessPerLayer = [1000, 2500]", false},
        {"Layers", "ElementsPerLayer", "an amount that a free row and the point give", R"("Si:0.5,O:0.5")",
         R"("Si:0.6,O:0.5")", true},
        {"Layers", "ElementsPerLayer", "an amount that no row gives", R"("Si:0.5,O:0.5")", R"("Si:0.5,O:0.4")",
         false},
        {"Layers", "ElementsPerLayer", "another species", R"("Si:0.5,O:0.5")", R"("Si:0.5,N:0.5")", false},
        {"Layers", "ElementsPerLayer", "the species in another order", R"("Si:0.5,O:0.5")", R"("O:0.5,Si:0.5")",
         false},
        {"Layers", "Parameterization", "another profile kind", R"(["Constant", "Polynomial"])",
         R"(["Constant", "Erf-polynomial"])", false},
        {"Layers", "Parameterization_Degree", "a profile's degree", "Parameterization_Degree = [0, 2]",
         "Parameterization_Degree = [0, 3]", false},
        {"Layers", "N_sublayers", "the sublayers", "N_sublayers = [1, 4]", "N_sublayers = [1, 5]", false},
        {"Layers", "Discretization_scaling", "the sublayers' scaling", R"(["Log", "Linear"])", R"(["Log", "Log"])",
         false},
        {"Layers", "UseLayerRoughness", "a rough layer", "UseLayerRoughness = [false, false]",
         "UseLayerRoughness = [true, false]", false},
        {"Layers", "UseLayerPorosity", "a porous layer", "UseLayerPorosity = [false, false]",
         "UseLayerPorosity = [false, true]", false},
        {"Layers", "Density", "the density", "Density = -1.0", "Density = 5.0", true},
        {"Layers", "MassDensity", "the mass density", "MassDensity = -1.0", "MassDensity = 19.3", true},
        {"IBA", "Simulator", "a method's simulator", R"(Simulator = "SIMNRA")", R"(Simulator = "Dummy")", false},
        {"IBA", "Reference_file", "a method's reference file", R"(Reference_file = "rbs.toml")",
         R"(Reference_file = "other.toml")", false},
        {"IBA", "File_Suffix", "a method's file suffix", R"(File_Suffix = "RBS.txt")", R"(File_Suffix = "RBS.dat")",
         false},
        {"IBA", "File_type", "a method's parser definition", R"(File_type = "two-column")",
         R"(File_type = "mca")", false},
        {"IBA", "Default_real_time", "a method's default real time", "Default_real_time = 10.0",
         "Default_real_time = 20.0", false},
        {"IBA", "Default_live_time", "a method's default live time", "Default_real_time = 10.0",
         "Default_real_time = 10.0\nDefault_live_time = 9.0", false},
        {"IBA", "ROIs", "a method's regions", "ROIs = [[0.0, 512.0, 1.0]]", "ROIs = [[20.0, 400.0, 1.0]]", true},
        {"IBA", "Chi2Weight", "a method's weight", "Chi2Weight = 1.0", "Chi2Weight = 3.0", true},
        {"IBA", "Chi2_form", "a method's chi-square form", R"(Chi2_form = "Neyman")", R"(Chi2_form = "Pearson")",
         true},
        {"Analysis", "Spectrum_dir", "the spectrum folder", R"(Spectrum_dir = "spectra")",
         R"(Spectrum_dir = "other")", false},
        {"Analysis", "Result_dir", "the result folder", R"(Result_dir = "results")", R"(Result_dir = "elsewhere")",
         true},
        {"Analysis", "Positioning_mode", "the positioning", R"(Positioning_mode = "Scan")",
         R"(Positioning_mode = "Batch")", true},
        {"Analysis", "Export_dorv", "the project export", "Export_dorv = true", "Export_dorv = false", true},
        {"Analysis", "Export_xlsx", "the workbook export", "Export_xlsx = false", "Export_xlsx = true", true},
        {"Analysis", "Export_states", "the state files", "Export_states = false", "Export_states = true", true},
        {"Analysis", "Export_log", "the log", "Export_log = true", "Export_log = false", true},
        {"Analysis", "Restart_mode", "the restart mode", R"(Restart_mode = "Resume")", R"(Restart_mode = "New")",
         true},
        {"Analysis", "Sample_selection", "the selection", R"(Sample_selection = "All")",
         R"(Sample_selection = "Custom")", true},
        {"Analysis", "Sample_selection_method", "the selection's rules", R"([["Chi2", "Minimum", 5000.0]])",
         R"([["Chi2", "Maximum", 10.0]])", true},
        {"Analysis", "Sample_list", "the sample list", R"(Sample_list = ["A", "B"])", R"(Sample_list = ["A", "B", "C"])",
         true},
        {"Analysis", "Number_of_samples", "the sample count", "Number_of_samples = 2", "Number_of_samples = 3", true},
        {"Analysis", "Parameters", "a detector's resolution, fixed", R"(["RBS_fwhm", 20.0,)", R"(["RBS_fwhm", 35.0,)",
         false},
        {"Analysis", "Parameters", "the bounds of a detector's resolution", R"(["RBS_fwhm", 20.0, 10.0, 40.0,)",
         R"(["RBS_fwhm", 20.0, 5.0, 60.0,)", true},
        {"Analysis", "Parameters", "the bounds of a thickness", R"(["Thickness_1", 1000.0, 100.0, 2000.0,)",
         R"(["Thickness_1", 1000.0, 50.0, 5000.0,)", true},
        {"Analysis", "Parameters", "a thickness typed as a fit's start value", R"(["Thickness_1", 1000.0,)",
         R"(["Thickness_1", 1200.0,)", true},
        {"Analysis", "Parameters", "a free row fixed, the point still giving its value",
         R"(2000.0, "FREE"], ["Cons_1_Si")", R"(2000.0, "FIXED"], ["Cons_1_Si")", true},
        {"Analysis", "Parameters", "a row the point gives no value of", R"(["Cons_1_Si", 0.5, 0.0, 1.0, "FREE"]])",
         R"(["Cons_1_Si", 0.5, 0.0, 1.0, "FREE"], ["Cons_1_O", 0.3, 0.0, 1.0, "FIXED"]])", false},
        {"Analysis", "Parameter_constraints", "a link's value", R"([1.0, 0.5], 0.2,)", R"([1.0, 0.5], 0.3,)", false},
        {"Analysis", "Parameter_constraints", "a link's ratio", R"([1.0, 0.5], 0.2,)", R"([1.0, 0.25], 0.2,)", false},
        {"Analysis", "Parameter_constraints", "a link's bounds", R"("FIXED", 0.0, 1.0]])", R"("FIXED", 0.1, 0.9]])",
         true},
        {"Fit", "", "the fit's evaluations", "MaxEvals = [600, 200]", "MaxEvals = [60, 20]", true},
        {"Fit", "", "the fit's threads", "Nthreads = 10", "Nthreads = 2", true},
        {"Fit", "", "the fit's pipeline", R"(Pipeline = ["ARRDE", "L-BFGS-B"])", R"(Pipeline = ["CMAES"])", true},
        {"Optimizer", "", "an optimiser setting", "population_size = 20", "population_size = 40", true},
    };
    // The base fingerprint is computed once. Each case asserts only whether its fingerprint equals
    // it, never the fingerprint's content.
    const std::string fingerprint = fingerprintOf(kProject);
    for (const Case& c : cases) {
        // `c.title` labels a failing case, since several cases share the same section and key.
        EXPECT_EQ(fingerprintOf(edited(c.from, c.to)) == fingerprint, c.same) << c.title;
    }

    // Every setting of the layers, of a method and of the analysis has its
    // case: a key added later is decided here too.
    std::set<std::pair<std::string, std::string>> covered;
    // `covered` is a set, so the several Parameters or ElementsPerLayer cases count once. `count`
    // below is therefore 0 or 1.
    for (const Case& c : cases) covered.emplace(c.section, c.key);
    InputConfig config;
    std::vector<std::pair<std::string, std::string>> keys;
    // A default-constructed InputConfig is enough here because only the key names of its layer and
    // analysis settings are read, not their values.
    for (const auto& [key, value] : config.layers.all()) keys.emplace_back("Layers", key);
    for (const auto& [key, value] : config.analysis.all()) keys.emplace_back("Analysis", key);
    // IBA method keys come from the required and optional key lists, since no method is configured
    // to enumerate.
    for (const std::string& key : SettingIBAMethod::kRequiredKeys()) keys.emplace_back("IBA", key);
    for (const std::string& key : SettingIBAMethod::kOptionalKeys()) keys.emplace_back("IBA", key);
    // A key without a case fails naming its section and key.
    for (const auto& key : keys) EXPECT_EQ(covered.count(key), 1u) << key.first << "." << key.second;
}

// The point's own values count as the values they complete to: other
// values differ, and values the project gives anyway are the same as none.
TEST(SimulationInputsTest, ThePointsValuesCountAsWhatTheyCompleteTo) {
    // The base fingerprint is taken with kStored: Cons_1_Si 0.4, Thickness_1 900.
    const std::string fingerprint = fingerprintOf(kProject);
    // Thickness_1 at 901 instead of 900 is another completed value, so the fingerprint differs.
    EXPECT_NE(fingerprintOf(kProject, {{"Cons_1_Si", 0.4}, {"Thickness_1", 901.0}}), fingerprint);
    // With no stored values, Cons_1_Si completes to the project's 0.5 and Thickness_1 to 1000,
    // which differ from 0.4 and 900.
    EXPECT_NE(fingerprintOf(kProject, {}), fingerprint);
    // The same values listed in the other order give the same fingerprint, so the order of the
    // stored pairs is not part of it.
    EXPECT_EQ(fingerprintOf(kProject, {{"Thickness_1", 900.0}, {"Cons_1_Si", 0.4}}), fingerprint);
    // A stored Thickness_1 of 1000 equals the project's start value, so it completes to the same
    // values as storing nothing.
    EXPECT_EQ(fingerprintOf(kProject, {{"Thickness_1", 1000.0}}), fingerprintOf(kProject, {}));
    // A link's value the point holds, as a fit of a free link leaves it.
    EXPECT_NE(fingerprintOf(kProject, {{"gold", 0.3}}), fingerprintOf(kProject, {}));
    // A stored 0.2 matches the project's link value, so it adds nothing to the fingerprint.
    EXPECT_EQ(fingerprintOf(kProject, {{"gold", 0.2}}), fingerprintOf(kProject, {}));
}

// What the simulation is given: the model's defaults, the rows, the point's
// values and the link's members, without the link.
TEST(SimulationInputsTest, ValuesCompleteThePointsFromTheProject) {
    // Same setup as fingerprintOf, kept inline so the completed values themselves can be
    // inspected.
    InputConfig config;
    config.loadParsedDocument(toml::parse(kProject), "project.dorv");
    const SimulationInputs inputs(config);
    // `values` is the complete set a simulation receives: project defaults, Parameters rows, the
    // point's stored values and the link's members.
    const SimulationInputs::Values values = inputs.valuesOf(kStored);
    // The lookup returns 0.0 for a missing name, after failing the expectation, so the equality
    // checks below still run.
    const auto valueOf = [&values](const std::string& name) {
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first == name; });
        EXPECT_NE(found, values.end()) << name;
        return found == values.end() ? 0.0 : found->second;
    };
    // The values are sorted by name first, because the comparison is on std::pair.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // The stored 900 overrides the row's start value of 1000.
    EXPECT_EQ(valueOf("Thickness_1"), 900.0);
    // Thickness_2 has no Parameters row and no stored value, so it comes from ThicknessPerLayer.
    EXPECT_EQ(valueOf("Thickness_2"), 3000.0);
    EXPECT_EQ(valueOf("Cons_1_Si"), 0.4);
    // Cons_1_O has no row, so its 0.5 comes from the layer's element string "Si:0.5,O:0.5".
    EXPECT_EQ(valueOf("Cons_1_O"), 0.5);
    EXPECT_EQ(valueOf("RBS_fwhm"), 20.0);
    // The link's members are its value times each ratio: 0.2 × 1.0 = 0.2 here, and 0.2 × 0.5 = 0.1
    // for the next member.
    EXPECT_EQ(valueOf("Poly_2_Au_1"), 0.2);
    EXPECT_EQ(valueOf("Poly_2_Au_2"), 0.1);
    // Only the link's members reach the simulation, never the link's own name.
    EXPECT_TRUE(std::none_of(values.begin(), values.end(), [](const auto& value) { return value.first == "gold"; }));
}

}  // namespace
}  // namespace dorvane
