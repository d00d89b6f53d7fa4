// The one check every door makes before a fit: what the file gave that
// cannot be used, the sections' findings, then the names and the rows the
// model needs once the sections are sound, then the layers no concentration
// leaves a species to; an error refuses the project, a warning never does.
#include "config/InputConfig.h"
#include "core/ProjectCheck.h"
#include "tests/core/FitProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane::testing {

namespace {

std::vector<std::string> lines(const std::vector<Diagnostic>& findings) {
    std::vector<std::string> text;
    for (const Diagnostic& d : findings) {
        text.push_back(std::string(d.level == 1 ? "[Error] " : "[Warning] ") + d.section + "." + d.key + ": " +
                       d.message);
    }
    return text;
}

const std::vector<std::string> kSetupRows = {
    R"(["RBS_particlesSr", 1.0e11, 5.0e10, 2.0e11, "FREE"])", R"(["RBS_calibrationOffset", 0.0, -50.0, 50.0, "FIXED"])",
    R"(["RBS_calibrationLinear", 2.6, 2.0, 3.0, "FIXED"])",
    R"(["RBS_calibrationQuadratic", 0.0, -1.0e-4, 1.0e-4, "FIXED"])", R"(["RBS_fwhm", 25.0, 10.0, 40.0, "FIXED"])",
    R"(["RBS_beamEnergy", 2000.0, 1500.0, 2500.0, "FIXED"])", R"(["RBS_beamSpread", 0.0, 0.0, 10.0, "FIXED"])"};

// Every row of a project of one method and the layers `layers` has, each
// row of `replaced` in place of the row of its name, those of `added` after
// them; a replacement that is empty leaves the row out.
std::string rows(const std::vector<std::string>& layerRows, const std::vector<std::pair<std::string, std::string>>& replaced) {
    std::string text;
    std::vector<std::string> all = kSetupRows;
    all.insert(all.end(), layerRows.begin(), layerRows.end());
    for (const std::string& row : all) {
        std::string line = row;
        for (const auto& [name, replacement] : replaced) {
            if (row.rfind("[\"" + name + "\",", 0) == 0) line = replacement;
        }
        if (!line.empty()) text += "    " + line + ",\n";
    }
    return text;
}

}  // namespace

TEST(ProjectCheck, OneVerdictForEveryFindingBeforeAFit) {
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    const std::string thickness = R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])";
    const std::string noSpecies = "[Error] Analysis.Parameters: Layer 1 has no species to simulate: no concentration "
                                  "of it can be above 0 (";
    const std::string giveOne = "). Give at least one of them a value above 0.";
    const struct {
        const char* title;
        std::string elements;                                        // the layer's composition
        std::vector<std::pair<std::string, std::string>> replaced;   // rows by name; empty leaves it out
        std::string links;                                           // Parameter_constraints, in TOML
        std::vector<std::string> findings;
    } cases[] = {
        {"every row the model needs", "Si:1", {}, "[]", {}},
        {"a row left out",
         "Si:1",
         {{"RBS_fwhm", ""}},
         "[]",
         {"[Error] Analysis.Parameters: Missing parameter 'RBS_fwhm': the model has this parameter, and neither a row "
          "of Parameters nor a link gives its value."}},
        {"a parameter a link sets, without a row of its own",
         "Si:1",
         {{"Cons_1_Si", ""}},
         R"([["Si", ["Cons_1_Si"], [1.0], 0.5, "FREE", 0.1, 1.0]])",
         {}},
        {"a name the model does not have, beside every row",
         "Si:1",
         {{"Thickness_1", thickness + ",\n    [\"Thickness_7\", 10.0, 0.0, 20.0, \"FIXED\"]"}},
         "[]",
         {"[Error] Analysis.Parameters: Unknown parameter 'Thickness_7': the model has no parameter of this name; "
          "known names of this kind: Thickness_1."}},
        {"a composition's entry the layer no longer has",
         "Si:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"], ["Cons_1_O", 1.0, 0.0, 1.0, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Unknown parameter 'Cons_1_O': the model has no parameter of this name; layer "
          "1 has no entry O, its composition being \"Si:1\"; known names of this kind: Cons_1_Si."}},
        {"a concentration of a layer the project does not have",
         "Si:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"], ["Cons_2_Si", 1.0, 0.0, 1.0, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Unknown parameter 'Cons_2_Si': the model has no parameter of this name; the "
          "project has 1 layer; known names of this kind: Cons_1_Si."}},
        // The names are not looked at in a project the sections refuse: the
        // model they need may not be buildable.
        {"a negative fixed thickness beside a name the model does not have",
         "Si:1",
         {{"Thickness_1", R"(["Thickness_1", -900.0, -1000.0, 2000.0, "FIXED"], ["Thickness_7", 1.0, 0.0, 2.0, "FIXED"])"},
          {"RBS_fwhm", ""}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter Thickness_1 is a layer thickness: its value must not be negative."}},
        {"an infinite fixed value",
         "Si:1",
         {{"RBS_fwhm", R"(["RBS_fwhm", inf, 10.0, inf, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_fwhm: its value must be a finite number."}},
        {"an infinite start of a fitted value",
         "Si:1",
         {{"RBS_fwhm", R"(["RBS_fwhm", inf, 10.0, inf, "FREE"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_fwhm: its value must be a finite number."}},
        {"an infinite fixed concentration",
         "Si:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", inf, 0.0, inf, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter Cons_1_Si is a concentration: its value must be a finite number."}},
        {"a fitted value searched without bounds",
         "Si:1",
         {{"RBS_particlesSr", R"(["RBS_particlesSr", 1.0e11, -inf, inf, "FREE"])"}},
         "[]",
         {}},
        {"a fixed value outside its bounds",
         "Si:1",
         {{"RBS_fwhm", R"(["RBS_fwhm", 50.0, 10.0, 40.0, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Value out of bounds for RBS_fwhm"}},
        {"the only concentration fixed at 0",
         "Si:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 0.0, 0.0, 1.0, "FIXED"])"}},
         "[]",
         {noSpecies + "Cons_1_Si, FIXED at 0" + giveOne}},
        {"the only concentration fitted up to 0",
         "Si:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 0.0, 0.0, 0.0, "FREE"])"}},
         "[]",
         {noSpecies + "Cons_1_Si, fitted up to 0" + giveOne}},
        {"the only concentration fitted from 0 up to 1", "Si:1", {{"Cons_1_Si", R"(["Cons_1_Si", 0.0, 0.0, 1.0, "FREE"])"}},
         "[]", {}},
        {"the only concentration set by a link of ratio 0",
         "Si:1",
         {},
         R"([["Si", ["Cons_1_Si"], [0.0], 1.0, "FIXED", 0.0, 1.0]])",
         {"[Error] Analysis.Parameter_constraints: Layer 1 has no species to simulate: no concentration of it can be "
          "above 0 (Cons_1_Si, which the link Si sets to its value times 0" + giveOne}},
        {"the only concentration set by a fixed link of value 0",
         "Si:1",
         {},
         R"([["Si", ["Cons_1_Si"], [2.0], 0.0, "FIXED", 0.0, 1.0]])",
         {"[Error] Analysis.Parameter_constraints: Layer 1 has no species to simulate: no concentration of it can be "
          "above 0 (Cons_1_Si, which the link Si sets to at most 0" + giveOne}},
        {"one of two concentrations at 0",
         "Si:1,O:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 0.0, 0.0, 1.0, "FIXED"], ["Cons_1_O", 0.5, 0.0, 1.0, "FIXED"])"}},
         "[]",
         {}},
        {"both of two concentrations at 0, one through a link",
         "Si:1,O:1",
         {{"Cons_1_Si", R"(["Cons_1_Si", 0.0, 0.0, 1.0, "FIXED"], ["Cons_1_O", 0.5, 0.0, 1.0, "FIXED"])"}},
         R"([["Ox", ["Cons_1_O"], [0.0], 1.0, "FREE", 0.5, 2.0]])",
         {noSpecies + "Cons_1_Si, FIXED at 0; Cons_1_O, which the link Ox sets to its value times 0" + giveOne}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FitProject project;
        std::string layers = FitProject::layers();
        layers.replace(layers.find("Si:1"), 4, c.elements);
        InputConfig config;
        project.load(config, layers + FitProject::fit("[\"L-BFGS-B\"]", "[10]") + project.method("RBS", "RBS.txt") +
                                 project.analysis(rows({silicon, thickness}, c.replaced),
                                                  "Parameter_constraints = " + c.links));
        const ProjectCheck check = checkProjectBeforeFit(config);
        EXPECT_EQ(lines(check.findings()), c.findings);
        EXPECT_EQ(check.refuses(), !c.findings.empty());
    }
}

// The names of the model's parameters without a row are kept apart in the
// order a reader counts them, for the window's box that names them together.
TEST(ProjectCheck, TheMissingParametersAreCountedAsAReaderCountsThem) {
    const auto tenTimes = [](const std::string& entry) {
        std::string list = "[" + entry;
        for (int layer = 2; layer <= 10; ++layer) list += ", " + entry;
        return list + "]";
    };
    const std::string layers = "[Config.Layers]\nNumberOfLayers = 10\nThicknessPerLayer = " + tenTimes("1000") +
                               "\nElementsPerLayer = " + tenTimes("\"Si:1\"") + "\nN_sublayers = " + tenTimes("1") +
                               "\nParameterization = " + tenTimes("\"Constant\"") +
                               "\nParameterization_Degree = " + tenTimes("0") + "\nDiscretization_scaling = " +
                               tenTimes("\"Log\"") + "\nUseLayerRoughness = " + tenTimes("false") +
                               "\nUseLayerPorosity = " + tenTimes("false") + "\n";
    std::string layerRows;
    for (int layer = 1; layer <= 10; ++layer) {
        if (layer != 2) layerRows += "    [\"Thickness_" + std::to_string(layer) + "\", 5.0, 1.0, 20.0, \"FREE\"],\n";
        if (layer != 10) layerRows += "    [\"Cons_" + std::to_string(layer) + "_Si\", 1.0, 0.0, 1.0, \"FIXED\"],\n";
    }
    FitProject project;
    InputConfig config;
    project.load(config, layers + FitProject::fit("[\"L-BFGS-B\"]", "[10]") + project.method("RBS", "RBS.txt") +
                             project.analysis(rows({}, {{"RBS_beamSpread", ""}}) + layerRows));
    const ProjectCheck check = checkProjectBeforeFit(config);
    EXPECT_EQ(lines(check.sections.diagnostics), std::vector<std::string>{});
    EXPECT_EQ(lines(check.parameterNames.diagnostics), std::vector<std::string>{});
    EXPECT_EQ(check.missingParameters, (std::vector<std::string>{"Cons_10_Si", "RBS_beamSpread", "Thickness_2"}));
    EXPECT_TRUE(check.refuses());
}

// What the file gave that cannot be used is refused by name, with what stands
// in its place, until the setting is changed; a warning stops nothing.
TEST(ProjectCheck, AnUnusableSettingRefusesUntilChangedAndAWarningNever) {
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    const std::string thickness = R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])";
    FitProject project;
    const std::string text = FitProject::layers() + FitProject::fit("[\"L-BFGS-B\"]", "[10]") +
                             project.method("RBS", "RBS.txt") +
                             project.analysis(rows({silicon, thickness}, {}),
                                              "Sample_list = [\"A_1_X_1_Y\"]\nNumber_of_samples = 5");
    InputConfig counted;
    project.load(counted, text);
    const ProjectCheck countCheck = checkProjectBeforeFit(counted);
    EXPECT_EQ(lines(countCheck.findings()),
              std::vector<std::string>{"[Warning] Analysis.Sample_list: Sample_list size does not match "
                                       "Number_of_samples."});
    EXPECT_FALSE(countCheck.refuses());

    const std::filesystem::path file = project.root / "threads.toml";
    std::string unusable = text;
    unusable.replace(unusable.find("Nthreads = 1"), 12, "Nthreads = \"1\"");
    FitProject::write(file, unusable);
    InputConfig config;
    config.loadConfig(file.string());
    const std::string named = "[Error] Fit.Nthreads: Expected int for key 'Nthreads'. Until it is changed, the "
                              "settings show Nthreads = 10 in its place.";
    const ProjectCheck check = checkProjectBeforeFit(config);
    ASSERT_FALSE(lines(check.findings()).empty());
    EXPECT_EQ(lines(check.findings()).front(), named);
    EXPECT_TRUE(check.refuses());
    // Checked again, and in a copy, it is refused again.
    InputConfig copy;
    copy.copyFrom(config);
    EXPECT_EQ(lines(checkProjectBeforeFit(copy).findings()).front(), named);

    // Once the user gives it a value, the value is the user's.
    copy.fit.set({{"Nthreads", std::int64_t{2}}}, false);
    EXPECT_FALSE(checkProjectBeforeFit(copy).refuses());
    // Taking what stands in its place does the same.
    config.takeShownValue("Fit", "Nthreads");
    EXPECT_FALSE(checkProjectBeforeFit(config).refuses());
}

}  // namespace dorvane::testing
