// The one check every door makes before a fit: what the file gave that
// cannot be used, the sections' findings, then the names and the rows the
// model needs once the sections are sound, then the layers no concentration
// leaves a species to; an error refuses the project, a warning never does.
#include "config/InputConfig.h"
#include "core/FitParameters.h"
#include "core/IBAChi2.h"
#include "core/IBASolver.h"
#include "core/ProjectCheck.h"
#include "core/StateFileExport.h"
#include "tests/config/ScratchFolder.h"
#include "tests/core/FitProject.h"
#include "tests/core/ProfileCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dorvane::testing {

namespace {

// Turns each Diagnostic into one line of text, "[Error] " when its level is 1 and "[Warning] " for
// any other level, then "section.key: message". The tests compare whole lists of these lines, so
// both the order of the findings and their exact wording count.
std::vector<std::string> lines(const std::vector<Diagnostic>& findings) {
    std::vector<std::string> text;
    for (const Diagnostic& d : findings) {
        // For example, level 1, section "Analysis", key "Parameters" and message "Missing
        // parameter ..." give "[Error] Analysis.Parameters: Missing parameter ...". An empty key
        // still leaves the dot, as in "Analysis.: ...".
        text.push_back(std::string(d.level == 1 ? "[Error] " : "[Warning] ") + d.section + "." + d.key + ": " +
                       d.message);
    }
    return text;
}

// The seven setup rows of one RBS method, each in the TOML form [name, value, lower bound, upper
// bound, mode]. RBS_particlesSr is the only FREE one. rows() finds a row by the quoted name that
// opens it, so a key of `replaced` must spell one of these names, or a layer row's name, exactly.
const std::vector<std::string> kSetupRows = {
    R"(["RBS_particlesSr", 1.0e11, 5.0e10, 2.0e11, "FREE"])", R"(["RBS_calibrationOffset", 0.0, -50.0, 50.0, "FIXED"])",
    R"(["RBS_calibrationLinear", 2.6, 2.0, 3.0, "FIXED"])",
    R"(["RBS_calibrationQuadratic", 0.0, -1.0e-4, 1.0e-4, "FIXED"])", R"(["RBS_fwhm", 25.0, 10.0, 40.0, "FIXED"])",
    R"(["RBS_beamEnergy", 2000.0, 1500.0, 2500.0, "FIXED"])", R"(["RBS_beamSpread", 0.0, 0.0, 10.0, "FIXED"])"};

// Every row of a project of one method and the layers `layers` has, each
// row of `replaced` in place of the row of its name, those of `added` after
// them; a replacement that is empty leaves the row out.
std::string rows(const std::vector<std::string>& layerRows, const std::vector<std::pair<std::string, std::string>>& replaced) {
    // The rows are joined into one text that is meant to sit inside the Parameters array of
    // FitProject::analysis.
    std::string text;
    // The setup rows come first and the layer rows after them, so a replacement can target a row
    // from either group.
    std::vector<std::string> all = kSetupRows;
    all.insert(all.end(), layerRows.begin(), layerRows.end());
    // Each row is matched against the original text of `row`, not against `line`. If two entries
    // of `replaced` name the same row, the later one wins. An entry that names no row adds
    // nothing.
    for (const std::string& row : all) {
        std::string line = row;
        for (const auto& [name, replacement] : replaced) {
            // rfind(..., 0) == 0 is a prefix test. The prefix includes the closing quote and the
            // comma, so "Cons_1_Si" matches `["Cons_1_Si",` but not a row of "Cons_1_Si2". A
            // replacement may hold several rows joined by ",\n    ", which is how the cases add
            // rows beside the one they replace.
            if (row.rfind("[\"" + name + "\",", 0) == 0) line = replacement;
        }
        // An empty replacement drops the row. Each kept row is indented by four spaces and ends in
        // ",\n", so the last row also leaves a trailing comma inside the array.
        if (!line.empty()) text += "    " + line + ",\n";
    }
    return text;
}

}  // namespace

// Each case starts from a one-layer project, changes the layer's composition, replaces or removes
// rows by name, sets Parameter_constraints, and expects the exact list of findings. Every finding
// expected here is an error, so the project is refused exactly when that list is not empty.
TEST(ProjectCheck, OneVerdictForEveryFindingBeforeAFit) {
    // The layer rows every case starts from: a FIXED Si concentration of 1 and a FREE thickness of
    // 900 searched from 100 to 2000.
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    const std::string thickness = R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])";
    // The fixed head of the no-species error. The cases put the list of concentrations that cannot
    // be above 0 between this head and `giveOne`. For example, noSpecies + "Cons_1_Si, FIXED at 0"
    // + giveOne is the full line.
    const std::string noSpecies = "[Error] Analysis.Parameters: Layer 1 has no species to simulate: no concentration "
                                  "of it can be above 0 (";
    const std::string giveOne = "). Give at least one of them a value above 0.";
    // One case: a title for SCOPED_TRACE, the composition that replaces "Si:1" in the default
    // layers text, replacement rows keyed by name, the constraints as TOML, and the expected lines
    // in order. The expected link messages show the link form [name, [members], [ratios], value,
    // mode, lower, upper].
    const struct {
        const char* title;
        std::string elements;                                        // the layer's composition
        std::vector<std::pair<std::string, std::string>> replaced;   // rows by name; empty leaves it out
        std::string links;                                           // Parameter_constraints, in TOML
        // The expected lines in the order the check reports them. Empty means the project passes
        // and is not refused.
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
    // A fresh FitProject and InputConfig for each case, so no case sees rows, links or findings
    // left over from another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FitProject project;
        std::string layers = FitProject::layers();
        // Only the first "Si:1" in the default layers text is replaced, and that text must contain
        // it. Otherwise find returns npos and std::string::replace throws std::out_of_range.
        layers.replace(layers.find("Si:1"), 4, c.elements);
        InputConfig config;
        // The project text is the layers, the fit text FitProject::fit builds from these two
        // arguments, one RBS method reading RBS.txt, and the analysis with the rows and the
        // constraints line appended.
        project.load(config, layers + FitProject::fit("[\"L-BFGS-B\"]", "[10]") + project.method("RBS", "RBS.txt") +
                                 project.analysis(rows({silicon, thickness}, c.replaced),
                                                  "Parameter_constraints = " + c.links));
        // The check is run once, and both findings() and refuses() are read from that same result.
        const ProjectCheck check = checkProjectBeforeFit(config);
        EXPECT_EQ(lines(check.findings()), c.findings);
        // refuses() must follow the findings here because every expected finding is an error. The
        // warning-only case in another test shows a finding that does not refuse.
        EXPECT_EQ(check.refuses(), !c.findings.empty());
    }
}

// The names of the model's parameters without a row are kept apart in the
// order a reader counts them, for the window's box that names them together.
TEST(ProjectCheck, TheMissingParametersAreCountedAsAReaderCountsThem) {
    // Builds a TOML array of ten copies of `entry`: the first copy, then one for each of layers 2
    // through 10. For example, "1000" gives "[1000, 1000, ... , 1000]" with ten entries.
    const auto tenTimes = [](const std::string& entry) {
        std::string list = "[" + entry;
        for (int layer = 2; layer <= 10; ++layer) list += ", " + entry;
        return list + "]";
    };
    // Ten identical layers, each of Si:1, 1000 thick, with one sublayer, a Constant profile of
    // degree 0, Log scaling, and neither roughness nor porosity.
    const std::string layers = "[Config.Layers]\nNumberOfLayers = 10\nThicknessPerLayer = " + tenTimes("1000") +
                               "\nElementsPerLayer = " + tenTimes("\"Si:1\"") + "\nN_sublayers = " + tenTimes("1") +
                               "\nParameterization = " + tenTimes("\"Constant\"") +
                               "\nParameterization_Degree = " + tenTimes("0") + "\nDiscretization_scaling = " +
                               tenTimes("\"Log\"") + "\nUseLayerRoughness = " + tenTimes("false") +
                               "\nUseLayerPorosity = " + tenTimes("false") + "\n";
    // Every layer gets a thickness row and a Si concentration row, with two exceptions. Layer 2
    // has no Thickness row and layer 10 has no Cons row, so the model's Thickness_2 and Cons_10_Si
    // have no row.
    std::string layerRows;
    for (int layer = 1; layer <= 10; ++layer) {
        // Layer 2 is skipped here, which leaves Thickness_2 without a row.
        if (layer != 2) layerRows += "    [\"Thickness_" + std::to_string(layer) + "\", 5.0, 1.0, 20.0, \"FREE\"],\n";
        // Layer 10 is skipped here, which leaves Cons_10_Si without a row.
        if (layer != 10) layerRows += "    [\"Cons_" + std::to_string(layer) + "_Si\", 1.0, 0.0, 1.0, \"FIXED\"],\n";
    }
    FitProject project;
    InputConfig config;
    // The setup rows drop RBS_beamSpread. The layer rows are appended already in rows()' format of
    // four spaces and a trailing comma, so the Parameters array stays well formed.
    project.load(config, layers + FitProject::fit("[\"L-BFGS-B\"]", "[10]") + project.method("RBS", "RBS.txt") +
                             project.analysis(rows({}, {{"RBS_beamSpread", ""}}) + layerRows));
    const ProjectCheck check = checkProjectBeforeFit(config);
    // The sections and the parameter names give no diagnostics. The refusal below therefore comes
    // from the missing parameters alone.
    EXPECT_EQ(lines(check.sections.diagnostics), std::vector<std::string>{});
    EXPECT_EQ(lines(check.parameterNames.diagnostics), std::vector<std::string>{});
    // Exactly three names lack a row: the two left out of the layer rows and the setup row that
    // was dropped. They are kept in this order, apart from the diagnostics, for the box that names
    // them together.
    EXPECT_EQ(check.missingParameters, (std::vector<std::string>{"Cons_10_Si", "RBS_beamSpread", "Thickness_2"}));
    // Missing rows refuse the project even though no diagnostic is reported.
    EXPECT_TRUE(check.refuses());
}

// What the file gave that cannot be used is refused by name, with what stands
// in its place, until the setting is changed; a warning stops nothing.
TEST(ProjectCheck, AnUnusableSettingRefusesUntilChangedAndAWarningNever) {
    // The same one-layer rows as the first test, with no replacements.
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    const std::string thickness = R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])";
    FitProject project;
    // Sample_list names one sample while Number_of_samples says 5, so the two do not match.
    const std::string text = FitProject::layers() + FitProject::fit("[\"L-BFGS-B\"]", "[10]") +
                             project.method("RBS", "RBS.txt") +
                             project.analysis(rows({silicon, thickness}, {}),
                                              "Sample_list = [\"A_1_X_1_Y\"]\nNumber_of_samples = 5");
    InputConfig counted;
    project.load(counted, text);
    // This config is loaded through project.load, unlike the file-loaded one below. Its only
    // finding is the count mismatch.
    const ProjectCheck countCheck = checkProjectBeforeFit(counted);
    EXPECT_EQ(lines(countCheck.findings()),
              std::vector<std::string>{"[Warning] Analysis.Sample_list: Sample_list size does not match "
                                       "Number_of_samples."});
    // The mismatch is reported only as a warning, and a warning never refuses the project.
    EXPECT_FALSE(countCheck.refuses());

    // The second project is written to a file and read back with loadConfig, so the loader itself
    // meets a value of the wrong type.
    const std::filesystem::path file = project.root / "threads.toml";
    std::string unusable = text;
    // The replaced span is exactly the 12 characters of "Nthreads = 1", which becomes the TOML
    // string "1" where an int is expected. The fit text must contain that substring, or find
    // returns npos and replace throws.
    unusable.replace(unusable.find("Nthreads = 1"), 12, "Nthreads = \"1\"");
    FitProject::write(file, unusable);
    InputConfig config;
    config.loadConfig(file.string());
    // The expected error names the key and the type it expected, and it says the settings show
    // Nthreads = 10 in its place until the setting is changed.
    const std::string named = "[Error] Fit.Nthreads: Expected int for key 'Nthreads'. Until it is changed, the "
                              "settings show Nthreads = 10 in its place.";
    const ProjectCheck check = checkProjectBeforeFit(config);
    // ASSERT rather than EXPECT, so front() is never called on an empty list.
    ASSERT_FALSE(lines(check.findings()).empty());
    // The unusable setting is reported before every other finding.
    EXPECT_EQ(lines(check.findings()).front(), named);
    EXPECT_TRUE(check.refuses());
    // Checked again, and in a copy, it is refused again.
    InputConfig copy;
    // copyFrom must carry the unusable setting along. Otherwise the copy would pass, because it
    // only shows the value that stands in its place.
    copy.copyFrom(config);
    EXPECT_EQ(lines(checkProjectBeforeFit(copy).findings()).front(), named);

    // Once the user gives it a value, the value is the user's.
    copy.fit.set({{"Nthreads", std::int64_t{2}}}, false);
    EXPECT_FALSE(checkProjectBeforeFit(copy).refuses());
    // Taking what stands in its place does the same.
    config.takeShownValue("Fit", "Nthreads");
    EXPECT_FALSE(checkProjectBeforeFit(config).refuses());
}

// What mends a refusal of the names: rows of Parameters the model lacks or
// does not have are rebuilt by "Refresh from Config"; links the check
// refuses are named as links, to be changed in the Parameter Links table,
// since that refresh leaves links as they are.
TEST(ProjectCheck, TheAdviceNamesWhatMendsTheFinding) {
    // The same starting rows as the first test. Each case here leaves the sections clean, so only
    // the names and the links can draw advice.
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    const std::string thickness = R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])";
    // The advice for rows that do not match the model. "Refresh from Config" rebuilds the rows, so
    // it mends a missing, unknown or duplicated row.
    const std::string refresh = "Analysis.Parameters does not match the current model.\n"
                                "Please open Settings > Dorvane Settings, Fit, and click \"Refresh from Config\".";
    // The tail of the advice for a single link. The case of two links uses its own plural wording,
    // "the links A and B ... them".
    const std::string changeIt = " cannot be fitted as it is, and \"Refresh from Config\" leaves links as they are.\n"
                                 "Please change it in the Parameter Links table (Settings > Dorvane Settings, Fit).";
    // Besides the title, replacements and constraints, each case gives the names of the links the
    // check wants changed and the advice lines in order.
    const struct {
        const char* title;
        std::vector<std::pair<std::string, std::string>> replaced;  // rows by name; empty leaves it out
        std::string links;                                           // Parameter_constraints, in TOML
        // The links the check refuses, in the order the check lists them. A link that merely sets
        // a parameter with no row of its own is not among them.
        std::vector<std::string> linksToChange;
        // The advice lines in order. The last case shows that the row advice comes before the link
        // advice when both apply.
        std::vector<std::string> advice;
    } cases[] = {
        {"every row the model needs", {}, "[]", {}, {}},
        {"a row left out", {{"RBS_fwhm", ""}}, "[]", {}, {refresh}},
        {"a name the model does not have",
         {{"Thickness_1", thickness + ",\n    [\"Thickness_7\", 10.0, 0.0, 20.0, \"FIXED\"]"}},
         "[]",
         {},
         {refresh}},
        {"a row listed twice", {{"Thickness_1", thickness + ",\n    " + thickness}}, "[]", {}, {refresh}},
        {"two links holding each other",
         {},
         R"([["A", ["B"], [1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["A"], [1.0], 0.5, "FIXED", 0.0, 1.0]])",
         {"A", "B"},
         {"Analysis.Parameter_constraints: the links A and B cannot be fitted as they are, and \"Refresh from "
          "Config\" leaves links as they are.\nPlease change them in the Parameter Links table (Settings > Dorvane "
          "Settings, Fit)."}},
        {"three links, one holding the two others",
         {},
         R"([["A", ["B", "C"], [1.0, 1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["Cons_1_Si"], [1.0], 0.5, "FIXED", 0.0, 1.0],
             ["C", ["Thickness_1"], [1.0], 900.0, "FIXED", 100.0, 2000.0]])",
         {"A"},
         {"Analysis.Parameter_constraints: the link A" + changeIt}},
        {"a link holding a name the model does not have",
         {},
         R"([["Gold", ["Cons_1_Au"], [1.0], 0.5, "FIXED", 0.0, 1.0]])",
         {"Gold"},
         {"Analysis.Parameter_constraints: the link Gold" + changeIt}},
        {"a link named like a parameter, its member's row left out",
         {{"Cons_1_Si", ""}},
         R"([["Thickness_1", ["Cons_1_Si"], [1.0], 0.5, "FIXED", 0.0, 1.0]])",
         {"Thickness_1"},
         {"Analysis.Parameter_constraints: the link Thickness_1" + changeIt}},
        {"links holding each other in place of a row",
         {{"Cons_1_Si", ""}},
         R"([["A", ["B"], [1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["A"], [1.0], 0.5, "FIXED", 0.0, 1.0]])",
         {"A", "B"},
         {refresh,
          "Analysis.Parameter_constraints: the links A and B cannot be fitted as they are, and \"Refresh from "
          "Config\" leaves links as they are.\nPlease change them in the Parameter Links table (Settings > Dorvane "
          "Settings, Fit)."}},
    };
    // A fresh project and config for each case. All of them share the one-method setup and the
    // same two layer rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FitProject project;
        InputConfig config;
        project.load(config, FitProject::layers() + FitProject::fit("[\"L-BFGS-B\"]", "[10]") +
                                 project.method("RBS", "RBS.txt") +
                                 project.analysis(rows({silicon, thickness}, c.replaced),
                                                  "Parameter_constraints = " + c.links));
        const ProjectCheck check = checkProjectBeforeFit(config);
        // No case has a section finding. This keeps the names check running, since a project the
        // sections refuse has its names left unlooked at.
        EXPECT_EQ(lines(check.sections.diagnostics), std::vector<std::string>{});
        // For example, links A and B that each hold the other are both named. When A holds B and
        // C, and B and C hold only model parameters, A alone is named.
        EXPECT_EQ(check.linksToChange, c.linksToChange);
        EXPECT_EQ(check.parameterAdvice(), c.advice);
        // The project is refused exactly when there is some advice, whether the advice concerns
        // rows, links or both.
        EXPECT_EQ(check.refuses(), !c.advice.empty());
    }
}

}  // namespace dorvane::testing

namespace dorvane::testing {

namespace {

// These three phrases mark the depth-profile verdicts: negative, not finite, and known to no
// digit. checked() looks for them in the solver's failure, and the profile test looks for them in
// the findings, so both sides ask the same question.
const std::string kMustNotBeNegative = "a concentration must not be negative anywhere in its layer";
const std::string kMustBeFinite = "a concentration must be a finite number anywhere in its layer";
const std::string kMustBeKnown = "a concentration must be known to at least one digit anywhere in its layer";

// The rows of layer 1's polynomial profile of Si FIXED at `coefficients`,
// each written as the shortest text that reads back as it.
std::vector<std::string> fixedPolynomial(const std::vector<double>& coefficients) {
    // Gives one FIXED row per coefficient, named Poly_1_Si_k for k from 0. Bounds of ±1.7e308 stay
    // within a double's range and keep any bound check out of the verdict.
    std::vector<std::string> rows;
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        // tomlNumber writes the shortest text that reads back as the same double, so the profile
        // is judged on exactly these coefficients. For example, -1.0 becomes "-1.0", 1e308 becomes
        // "1e+308" and -0.0 becomes "-0.0".
        rows.push_back("[\"Poly_1_Si_" + std::to_string(k) + "\", " + profiles::tomlNumber(coefficients[k]) +
                       ", -1.7e308, 1.7e308, \"FIXED\"]");
    }
    return rows;
}

// The findings of the project check for a project of one method RBS
// (simulated by `simulator`) and one layer of the composition `elements`,
// its profiles of the form `form` and degree `degree`, sampled at
// `sublayers` sublayers; `layerRows` are the layer's rows of Parameters.
// With `fitStart`, also why the project's fit takes no candidate at the
// point it starts from, when a depth profile is negative there (empty
// otherwise): the project has no spectra, so the candidate is judged and its
// spectrum scored on nothing.
std::vector<std::string> checked(const std::string& simulator, const std::string& elements, const std::string& form,
                                 int degree, int sublayers, const std::vector<std::string>& layerRows,
                                 const std::vector<std::pair<std::string, std::string>>& replaced,
                                 const std::string& links, std::string* fitStart = nullptr) {
    // Each call builds a new one-layer project. The layer is 1000 thick with Linear scaling, and
    // `form`, `degree` and `sublayers` go straight into its section.
    FitProject project;
    const std::string layers = "[Config.Layers]\nNumberOfLayers = 1\nThicknessPerLayer = [1000]\nElementsPerLayer = [\"" +
                               elements + "\"]\nN_sublayers = [" + std::to_string(sublayers) +
                               "]\nDiscretization_scaling = [\"Linear\"]\nParameterization = [\"" + form +
                               "\"]\nParameterization_Degree = [" + std::to_string(degree) + "]\n";
    // The method text from FitProject names the "Dummy" simulator, and the 7 characters of
    // "\"Dummy\"" are swapped for the simulator asked for. Passing "Dummy" leaves the text as it
    // is.
    std::string method = project.method("RBS", "RBS.txt");
    method.replace(method.find("\"Dummy\""), 7, "\"" + simulator + "\"");
    // A FREE Thickness_1 row is always added after the caller's layer rows, so no case has to list
    // it.
    std::vector<std::string> rowsOfLayer = layerRows;
    rowsOfLayer.push_back(R"(["Thickness_1", 900.0, 100.0, 2000.0, "FREE"])");
    InputConfig config;
    // The constraints line is always written, so `links` must be a TOML array even when it is
    // empty ("[]").
    project.load(config, layers + FitProject::fit("[\"L-BFGS-B\"]", "[10]") + method +
                             project.analysis(rows(rowsOfLayer, replaced), "Parameter_constraints = " + links));
    // Only when `fitStart` is asked for does the start point of the fit, as deriveFitParameters
    // gives it, go to the solver as a population of one candidate.
    if (fitStart != nullptr) {
        IBAChi2 chi2(config, 1, true);
        IBASolver solver(config, chi2, nullptr);
        ::testing::internal::CaptureStdout();
        solver.evaluatePopulation({deriveFitParameters(config).startPoint}, false);
        ::testing::internal::GetCapturedStdout();
        // Only a failure that carries one of the three profile phrases counts. Any other failure,
        // or none, leaves `*fitStart` empty.
        const bool negative = solver.lastFailure.find(kMustNotBeNegative) != std::string::npos ||
                              solver.lastFailure.find(kMustBeFinite) != std::string::npos ||
                              solver.lastFailure.find(kMustBeKnown) != std::string::npos;
        *fitStart = negative ? solver.lastFailure : std::string();
    }
    // The check's findings are returned whether or not the fit start was evaluated. They come from
    // the same config the solver saw.
    return lines(checkProjectBeforeFit(config).findings());
}

}  // namespace

// Every depth profile is held by one rule, whatever its form: its
// concentration is never negative anywhere in its layer with the values
// every fit starts from (a link's members as the link sets them together),
// and at every depth the layer is simulated at some profile leaves a
// species. Bounds that allow a negative profile somewhere pass: the fit
// takes no such candidate. What the settings dialog makes of each form
// passes. A profile is judged by its own value and rounding: terms of 2e11
// that add up to -0.43, a high degree's dip at its turning point and terms
// that add up beyond a double's range are refused, and so are terms that
// cancel beyond what a double holds, their rounding as large as the
// profile's largest value (the shifted Chebyshev polynomial of degree 100
// in doubles); the same touching 0, or a square below 0 within the
// rounding of its coefficients, pass, and a dip of 1e-14 passes where it
// is within that rounding and is refused where it is not. Each
// finding names the depth and every coefficient with the digits its
// verdict hangs on, a long profile by its degree and the count of the
// rest.
TEST(ProjectCheck, EveryDepthProfileIsHeldByOneRule) {
    // The tail shared by every negative-profile finding, appended to each expected line. Findings
    // about a non-finite value or one known to no digit end with their own phrase instead.
    const std::string mustNot = ": a concentration must not be negative anywhere in its layer.";
    // One case per profile: the layer's composition, the profile's form and degree, the number of
    // sublayers, the layer rows other than Thickness_1, the constraints, and the exact findings.
    const struct {
        const char* title;
        std::string elements;
        std::string form;
        // The degree the layer's section declares. It must match the number of Poly rows less one,
        // as with 16 for the 17 coefficients of kChebyshev16.
        int degree;
        // With Linear scaling, the centre of sublayer k of n lies at (k - 0.5)/n of the depth. For
        // n = 2, 0.24 - t + t^2 is 0.0525 at both centres, 0.25 and 0.75, yet the check still
        // finds -0.01 at t = 0.5 between them.
        int sublayers;
        std::vector<std::string> layerRows;
        std::string links;
        // For example, 0.80999999999999 - 1.8t + t^2 is (t - 0.9)^2 less about 1e-14, and it is
        // refused at 0.9. The same shape scaled by 100 is lowered by a similar amount, but that
        // amount is within the rounding of terms near 81 and 180, so it passes.
        std::vector<std::string> findings;
    } cases[] = {
        {"a constant below 0", "Si:1", "Constant", 0, 1, {R"(["Cons_1_Si", -0.5, -1.0, 1.0, "FIXED"])"}, "[]",
         {"[Error] Analysis.Parameters: Parameter Cons_1_Si is a concentration: its value must not be negative."}},
        {"a fitted constant whose bounds reach below 0", "Si:1", "Constant", 0, 1,
         {R"(["Cons_1_Si", 0.5, -0.1, 1.0, "FREE"])"}, "[]", {}},
        {"a fitted constant that starts below 0", "Si:1", "Constant", 0, 1,
         {R"(["Cons_1_Si", -0.05, -0.1, 1.0, "FREE"])"}, "[]",
         {"[Error] Analysis.Parameters: Parameter Cons_1_Si is a concentration: its value must not be negative."}},
        {"a constant a link's negative ratio sets", "Si:1", "Constant", 0, 1, {},
         R"([["Neg", ["Cons_1_Si"], [-2.0], 2.0, "FIXED", 1.0, 3.0]])",
         {"[Error] Analysis.Parameter_constraints: Constraint Neg: the concentration Cons_1_Si (the link's value times "
          "its ratio) must not be negative."}},
        {"a polynomial level below 0", "Au:1,Si:1", "Polynomial", 0, 1,
         {R"(["Poly_1_Au_0", 1.0, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_0", -0.5, -1.0, 1.0, "FIXED"])"}, "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.5 at the top of the layer "
          "(Poly_1_Si_0 FIXED at -0.5)" + mustNot}},
        {"a polynomial falling below 0 at the layer's bottom", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.5, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", -1.0, -1.0, 1.0, "FIXED"])"}, "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.5 at the bottom of the layer "
          "(Poly_1_Si_0 FIXED at 0.5; Poly_1_Si_1 FIXED at -1)" + mustNot}},
        {"a polynomial below 0 only between its sublayers' centres", "Si:1", "Polynomial", 2, 2,
         {R"(["Poly_1_Si_0", 0.24, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", -1.0, -1.0, 1.0, "FIXED"])",
          R"(["Poly_1_Si_2", 1.0, -1.0, 1.0, "FIXED"])"},
         "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.01 at 0.5 of the layer's "
          "depth (Poly_1_Si_0 FIXED at 0.24; Poly_1_Si_1 FIXED at -1; Poly_1_Si_2 FIXED at 1)" + mustNot}},
        {"a polynomial that touches 0 between its sublayers' centres", "Si:1", "Polynomial", 2, 2,
         {R"(["Poly_1_Si_0", 0.25, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", -1.0, -1.0, 1.0, "FIXED"])",
          R"(["Poly_1_Si_2", 1.0, -1.0, 1.0, "FIXED"])"},
         "[]", {}},
        {"a polynomial that is 0 at the centre of one sublayer", "Si:1", "Polynomial", 2, 3,
         {R"(["Poly_1_Si_0", 0.25, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", -1.0, -1.0, 1.0, "FIXED"])",
          R"(["Poly_1_Si_2", 1.0, -1.0, 1.0, "FIXED"])"},
         "[]",
         {"[Error] Analysis.Parameters: Layer 1 has no species to simulate in its sublayer 2 (at 0.5 of the layer's "
          "depth) of 3: every profile of it is 0 there (Poly_1_Si_0, FIXED at 0.25; Poly_1_Si_1, FIXED at -1; "
          "Poly_1_Si_2, FIXED at 1). Give the profiles values that leave a species at every sublayer's centre."}},
        {"a polynomial whose every coefficient is 0", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.0, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", 0.0, -1.0, 1.0, "FIXED"])"}, "[]",
         {"[Error] Analysis.Parameters: Layer 1 has no species to simulate: no concentration of it can be above 0 "
          "(Poly_1_Si_0, FIXED at 0; Poly_1_Si_1, FIXED at 0). Give at least one of them a value above 0."}},
        {"a polynomial of level 0 whose slope is fitted", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.0, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", 0.0, -1.0, 1.0, "FREE"])"}, "[]", {}},
        {"a fitted polynomial level whose lower bound leaves a fixed slope below 0", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.5, 0.0, 1.0, "FREE"])", R"(["Poly_1_Si_1", -0.4, -1.0, 1.0, "FIXED"])"}, "[]", {}},
        {"a fitted polynomial level that starts below a fixed slope", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.3, 0.0, 1.0, "FREE"])", R"(["Poly_1_Si_1", -0.4, -1.0, 1.0, "FIXED"])"}, "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.1 at the bottom of the layer "
          "where the fit starts (Poly_1_Si_0 at 0.3, where its fit from 0 to 1 starts; Poly_1_Si_1 FIXED at -0.4)" +
          mustNot}},
        {"a fixed level and a slope fitted with wide bounds", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 1.0, 0.0, 1.0, "FIXED"])", R"(["Poly_1_Si_1", 0.0, -2.0, 2.0, "FREE"])"}, "[]", {}},
        {"an erf step height fitted with wide bounds", "Si:1", "Erf-polynomial", 0, 1,
         {R"(["Erf_1_Si_A", 1.0, 0.0, 1.0, "FREE"])", R"(["Erf_1_Si_a", 0.0, -3.0, 3.0, "FREE"])",
          R"(["Erf_1_Si_b", 0.5, -2.0, 2.0, "FREE"])", R"(["Erf_1_Si_c", 0.2, 0.0, 1.0, "FREE"])"},
         "[]", {}},
        {"a link over a polynomial's level and slope that keeps it above 0", "Si:1", "Polynomial", 1, 1, {},
         R"([["SiShape", ["Poly_1_Si_0", "Poly_1_Si_1"], [1.0, -0.5], 1.0, "FREE", 0.1, 1.5]])", {}},
        {"a link over a polynomial's level and slope that takes it below 0", "Si:1", "Polynomial", 1, 1, {},
         R"([["SiShape", ["Poly_1_Si_0", "Poly_1_Si_1"], [1.0, -1.5], 0.5, "FREE", 0.1, 1.5]])",
         {"[Error] Analysis.Parameter_constraints: Layer 1: the Polynomial profile of Si would be -0.25 at the bottom "
          "of the layer where the fit starts (Poly_1_Si_0 and Poly_1_Si_1 set by the link SiShape to 0.5 and -0.75, 1 "
          "and -1.5 times its value 0.5, where its fit from 0.1 to 1.5 starts)" +
          mustNot}},
        {"a fixed link over a polynomial's level and slope that takes it below 0", "Si:1", "Polynomial", 1, 1, {},
         R"([["SiShape", ["Poly_1_Si_0", "Poly_1_Si_1"], [1.0, -1.5], 0.5, "FIXED", 0.1, 1.5]])",
         {"[Error] Analysis.Parameter_constraints: Layer 1: the Polynomial profile of Si would be -0.25 at the bottom "
          "of the layer (Poly_1_Si_0 and Poly_1_Si_1 set by the link SiShape to 0.5 and -0.75, 1 and -1.5 times its "
          "value 0.5)" +
          mustNot}},
        {"a link over a polynomial's slope beside a fitted level", "Si:1", "Polynomial", 1, 1,
         {R"(["Poly_1_Si_0", 0.2, 0.0, 1.0, "FREE"])"},
         R"([["Slope", ["Poly_1_Si_1"], [-1.0], 0.5, "FREE", 0.0, 1.0]])",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.3 at the bottom of the layer "
          "where the fit starts (Poly_1_Si_0 at 0.2, where its fit from 0 to 1 starts; Poly_1_Si_1 set by the link "
          "Slope to -0.5, -1 times its value 0.5, where its fit from 0 to 1 starts)" +
          mustNot}},
        {"a polynomial level a fixed link sets below 0", "Si:1", "Polynomial", 0, 1, {},
         R"([["L", ["Poly_1_Si_0"], [-1.0], 0.5, "FIXED", 0.1, 1.0]])",
         {"[Error] Analysis.Parameter_constraints: Layer 1: the Polynomial profile of Si would be -0.5 at the top of "
          "the layer (Poly_1_Si_0 set by the link L to -0.5)" + mustNot}},
        {"a polynomial as the settings dialog makes it", "Si:1", "Polynomial", 2, 1,
         {R"(["Poly_1_Si_0", 1.0, 0.0, 1.0, "FREE"])", R"(["Poly_1_Si_1", 0.0, -1.0, 1.0, "FREE"])",
          R"(["Poly_1_Si_2", 0.0, -1.0, 1.0, "FREE"])"},
         "[]", {}},
        {"an erf-polynomial as the settings dialog makes it", "Si:1", "Erf-polynomial", 1, 1,
         {R"(["Erf_1_Si_A", 1.0, 0.0, 1.0, "FREE"])", R"(["Erf_1_Si_a", 0.0, -1.0, 1.0, "FREE"])",
          R"(["Erf_1_Si_b", 0.0, -2.0, 2.0, "FREE"])", R"(["Erf_1_Si_c", 1.0, 0.0, 1.0, "FREE"])",
          R"(["Erf_1_Si_poly_1", 0.0, -1.0, 1.0, "FREE"])"},
         "[]", {}},
        {"an erf step below 0 deep in the layer", "Si:1", "Erf-polynomial", 0, 1,
         {R"(["Erf_1_Si_A", 0.5, 0.0, 1.0, "FIXED"])", R"(["Erf_1_Si_a", -2.0, -2.0, 1.0, "FIXED"])",
          R"(["Erf_1_Si_b", 0.5, -2.0, 2.0, "FIXED"])", R"(["Erf_1_Si_c", 0.1, 0.0, 1.0, "FIXED"])"},
         "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Erf-polynomial profile of Si would be -0.5 at the bottom of the "
          "layer (Erf_1_Si_A FIXED at 0.5; Erf_1_Si_a FIXED at -2; Erf_1_Si_b FIXED at 0.5; Erf_1_Si_c FIXED at "
          "0.1)" + mustNot}},
        {"an erf level of 0 with its shape fixed", "Si:1", "Erf-polynomial", 0, 1,
         {R"(["Erf_1_Si_A", 0.0, 0.0, 1.0, "FIXED"])", R"(["Erf_1_Si_a", 0.0, -1.0, 1.0, "FIXED"])",
          R"(["Erf_1_Si_b", 0.0, -2.0, 2.0, "FIXED"])", R"(["Erf_1_Si_c", 1.0, 0.0, 1.0, "FIXED"])"},
         "[]",
         {"[Error] Analysis.Parameters: Layer 1 has no species to simulate: every profile of it is 0 at every depth it "
          "is simulated at (Erf_1_Si_A, FIXED at 0; Erf_1_Si_a, FIXED at 0; Erf_1_Si_b, FIXED at 0; Erf_1_Si_c, "
          "FIXED at 1). Give the profiles values above 0 there."}},
        {"an ill-conditioned polynomial whose terms of up to 2e11 add up to -0.43", "Si:1", "Polynomial", 16, 1,
         fixedPolynomial(profiles::liftedChebyshev(profiles::kChebyshev16, true)), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.429321 at 0.990646 of the "
          "layer's depth (degree 16: Poly_1_Si_0 FIXED at 2; Poly_1_Si_1 FIXED at -512; Poly_1_Si_2 FIXED at 43520; "
          "Poly_1_Si_3 FIXED at -1462272; Poly_1_Si_4 FIXED at 25798656; Poly_1_Si_5 FIXED at -275185664; "
          "Poly_1_Si_6 FIXED at 1926299648; Poly_1_Si_7 FIXED at -9313976320; Poly_1_Si_8 FIXED at 32133218304; "
          "Poly_1_Si_9 FIXED at -80648077312; Poly_1_Si_10 FIXED at 148562247680; Poly_1_Si_11 FIXED at "
          "-200655503360; 5 coefficients more not named here)" + mustNot}},
        {"the same of degree 20, its terms of up to 2e14", "Si:1", "Polynomial", 20, 1,
         fixedPolynomial(profiles::liftedChebyshev(profiles::kChebyshev20, true)), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.442512 at 0.993978 of the "
          "layer's depth (degree 20: Poly_1_Si_0 FIXED at 2; Poly_1_Si_1 FIXED at -800; Poly_1_Si_2 FIXED at 106400; "
          "Poly_1_Si_3 FIXED at -5617920; Poly_1_Si_4 FIXED at 156900480; Poly_1_Si_5 FIXED at -2677768192; "
          "Poly_1_Si_6 FIXED at 30429184000; Poly_1_Si_7 FIXED at -243433472000; Poly_1_Si_8 FIXED at "
          "1424085811200; Poly_1_Si_9 FIXED at -6254808268800; Poly_1_Si_10 FIXED at 21002987765760; Poly_1_Si_11 "
          "FIXED at -54553214976000; 9 coefficients more not named here)" + mustNot}},
        {"the same polynomials touching 0 at their troughs", "Si:1", "Polynomial", 16, 1,
         fixedPolynomial(profiles::liftedChebyshev(profiles::kChebyshev16, false)), "[]", {}},
        {"the one of degree 20 touching 0", "Si:1", "Polynomial", 20, 1,
         fixedPolynomial(profiles::liftedChebyshev(profiles::kChebyshev20, false)), "[]", {}},
        {"the square of a polynomial with nine roots, below 0 within the rounding of its coefficients", "Si:1",
         "Polynomial", 18, 2, fixedPolynomial(profiles::kSquareOfNineRoots), "[]", {}},
        {"a polynomial of degree 2500 below 0 at its turning point", "Si:1", "Polynomial", 2500, 1,
         fixedPolynomial(profiles::highDegreeTurn(7.36e-05)), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -7.35812e-05 at 0.9996 of the "
          "layer's depth (degree 2500: Poly_1_Si_0 FIXED at 7.36e-05; Poly_1_Si_2499 FIXED at -1; Poly_1_Si_2500 "
          "FIXED at 1; the other 2498 coefficients FIXED at 0)" + mustNot}},
        {"the same touching 0 there", "Si:1", "Polynomial", 2500, 1,
         fixedPolynomial(profiles::highDegreeTurn(-profiles::kHighDegreeLeast)), "[]", {}},
        {"a polynomial whose terms add up beyond the range of a double", "Si:1", "Polynomial", 4, 1,
         fixedPolynomial(profiles::kOverflowing), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be no finite number at the bottom "
          "of the layer (Poly_1_Si_0 FIXED at 1e+308; Poly_1_Si_1 FIXED at 1e+308; Poly_1_Si_2 FIXED at -1e+308; "
          "Poly_1_Si_3 FIXED at -1e+308; Poly_1_Si_4 FIXED at -1e+308): " + kMustBeFinite + "."}},
        {"a polynomial whose terms' sizes add up beyond it, 0 at the bottom", "Si:1", "Polynomial", 1, 1,
         fixedPolynomial({1e308, -1e308}), "[]", {}},
        {"a dip next to the layer's bottom, named with the digits that tell it from the bottom", "Si:1", "Polynomial",
         2, 1, fixedPolynomial({0.99999919990016, -1.9999992, 1.0}), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -1e-10 at 0.9999996 of the "
          "layer's depth (Poly_1_Si_0 FIXED at 0.99999919990016; Poly_1_Si_1 FIXED at -1.9999992; Poly_1_Si_2 FIXED "
          "at 1)" + mustNot}},
        {"a square 1e-8 below 0, its level named with every digit", "Si:1", "Polynomial", 2, 2,
         fixedPolynomial({0.24999999, -1.0, 1.0}), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -1e-08 at 0.5 of the layer's "
          "depth (Poly_1_Si_0 FIXED at 0.24999999; Poly_1_Si_1 FIXED at -1; Poly_1_Si_2 FIXED at 1)" + mustNot}},
        {"a coefficient of -0 beside a negative profile", "Si:1", "Polynomial", 2, 1, fixedPolynomial({0.5, -1.0, -0.0}),
         "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -0.5 at the bottom of the "
          "layer (Poly_1_Si_0 FIXED at 0.5; Poly_1_Si_1 FIXED at -1; Poly_1_Si_2 FIXED at 0)" + mustNot}},
        {"the shifted Chebyshev polynomial of degree 100 plus 1 in doubles, known to no digit", "Si:1", "Polynomial",
         100, 1, fixedPolynomial(profiles::liftedChebyshev(profiles::kChebyshev100, false)), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be known to no digit at the bottom "
          "of the layer (degree 100: Poly_1_Si_0 FIXED at 2; Poly_1_Si_1 FIXED at -20000; Poly_1_Si_2 FIXED at "
          "66660000; Poly_1_Si_3 FIXED at -88844448000; Poly_1_Si_4 FIXED at 63403205712000; Poly_1_Si_5 FIXED at "
          "-28134115814604800; Poly_1_Si_6 FIXED at 8504175916687360000; Poly_1_Si_7 FIXED at "
          "-1.862321073271931e+21; Poly_1_Si_8 FIXED at 3.088659500021497e+23; Poly_1_Si_9 FIXED at "
          "-4.011623632969097e+25; Poly_1_Si_10 FIXED at 4.1885573489916295e+27; Poly_1_Si_11 FIXED at "
          "-3.590192013421397e+29; 89 coefficients more not named here): its terms cancel there beyond what a double "
          "holds, their rounding, 1.99305e+60, being no smaller than the largest size of its values in the layer, "
          "4.37813e+59; " + kMustBeKnown + "."}},
        {"the square of a polynomial with fifteen roots, known to no digit", "Si:1", "Polynomial", 30, 1,
         fixedPolynomial(profiles::kSquareOfFifteenRoots), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be known to no digit at the bottom "
          "of the layer (degree 30: Poly_1_Si_0 FIXED at 1.2864702354650818e-12; Poly_1_Si_1 FIXED at "
          "-1.3660169069588366e-10; Poly_1_Si_2 FIXED at 6.731914567261901e-09; Poly_1_Si_3 FIXED at "
          "-2.0564242600750852e-07; Poly_1_Si_4 FIXED at 4.38719199411791e-06; Poly_1_Si_5 FIXED at "
          "-6.980809986002919e-05; Poly_1_Si_6 FIXED at 0.0008636875755145849; Poly_1_Si_7 FIXED at "
          "-0.008550080850931114; Poly_1_Si_8 FIXED at 0.06914175184460446; Poly_1_Si_9 FIXED at "
          "-0.46386552315727836; Poly_1_Si_10 FIXED at 2.612488276827279; Poly_1_Si_11 FIXED at -12.464453959929207; "
          "19 coefficients more not named here): its terms cancel there beyond what a double holds, their rounding, "
          "1.29008e-11, being no smaller than the largest size of its values in the layer, 2.10055e-12; " +
          kMustBeKnown + "."}},
        {"the square of a polynomial with thirteen roots, known to a digit, below 0 within its rounding", "Si:1",
         "Polynomial", 26, 2, fixedPolynomial(profiles::kSquareOfThirteenRoots), "[]", {}},
        {"the square of a polynomial with nine roots lowered by 1e-14, beyond its rounding at 0.8", "Si:1",
         "Polynomial", 18, 2, fixedPolynomial(profiles::lowered(profiles::kSquareOfNineRoots, 1e-14)), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -1.0787e-14 at 0.800002 of the "
          "layer's depth (degree 18: Poly_1_Si_0 FIXED at 1.3168188439999998e-07; Poly_1_Si_1 FIXED at "
          "-7.4504779776e-06; Poly_1_Si_2 FIXED at 0.0001904957035776; Poly_1_Si_3 FIXED at -0.0029329493472; "
          "Poly_1_Si_4 FIXED at 0.0305651564136; Poly_1_Si_5 FIXED at -0.229620524688; Poly_1_Si_6 FIXED at "
          "1.292155115896; Poly_1_Si_7 FIXED at -5.582444238; Poly_1_Si_8 FIXED at 18.8097696345; Poly_1_Si_9 FIXED "
          "at -49.89316905; Poly_1_Si_10 FIXED at 104.60514381; Poly_1_Si_11 FIXED at -173.19618; 7 coefficients "
          "more not named here)" + mustNot}},
        {"a square of terms of about 100 lowered by 1e-14, within their rounding", "Si:1", "Polynomial", 2, 1,
         fixedPolynomial({80.99999999999999, -180.0, 100.0}), "[]", {}},
        {"the same of terms of about 1, beyond their rounding", "Si:1", "Polynomial", 2, 1,
         fixedPolynomial({0.80999999999999, -1.8, 1.0}), "[]",
         {"[Error] Analysis.Parameters: Layer 1: the Polynomial profile of Si would be -1.00897e-14 at 0.9 of the "
          "layer's depth (Poly_1_Si_0 FIXED at 0.80999999999999; Poly_1_Si_1 FIXED at -1.8; Poly_1_Si_2 FIXED at 1)" +
          mustNot}},
        {"a polynomial of coefficients -0 and 0", "Si:1", "Polynomial", 1, 1, fixedPolynomial({-0.0, 0.0}), "[]",
         {"[Error] Analysis.Parameters: Layer 1 has no species to simulate: no concentration of it can be above 0 "
          "(Poly_1_Si_0, FIXED at 0; Poly_1_Si_1, FIXED at 0). Give at least one of them a value above 0."}},
        {"a polynomial of degree 1000 whose every coefficient is 0", "Si:1", "Polynomial", 1000, 1,
         fixedPolynomial(std::vector<double>(1001, 0.0)), "[]",
         {"[Error] Analysis.Parameters: Layer 1 has no species to simulate: no concentration of it can be above 0 "
          "(the Si profile of degree 1000: all 1001 coefficients FIXED at 0). Give at least one of them a value "
          "above 0."}},
    };
    // Every case runs the same check and also evaluates the fit's start point. The no-species
    // cases thus show that a profile of 0 is not a profile the fit turns away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Filled by checked() with the solver's failure when the start point is refused as a depth
        // profile. It is left empty otherwise.
        std::string fitStart;
        const std::vector<std::string> findings =
            checked("Dummy", c.elements, c.form, c.degree, c.sublayers, c.layerRows, {}, c.links, &fitStart);
        EXPECT_EQ(findings, c.findings);
        // The fit asks the one decision the check asks: it takes no
        // candidate where the check refuses the values it starts from.
        const bool refusedNegative = std::any_of(findings.begin(), findings.end(), [](const std::string& finding) {
            return finding.find(kMustNotBeNegative) != std::string::npos ||
                   finding.find(kMustBeFinite) != std::string::npos ||
                   finding.find(kMustBeKnown) != std::string::npos ||
                   finding.find("is a concentration") != std::string::npos ||
                   finding.find("the concentration") != std::string::npos;
        });
        // The check refuses a concentration exactly when the fit's start point fails as a depth
        // profile. When they differ, the failure text is printed.
        EXPECT_EQ(!fitStart.empty(), refusedNegative) << fitStart;
    }
}

// A setup value every point of a fit fails on, or that no beam can mean, is
// refused by its name, for a fixed value and for a fitted one whose bounds
// allow nothing else; a fitted value whose bounds allow a value that can be
// right passes, and so do values that can be right (a negative offset, a
// linear calibration of 0 beside a quadratic term above 0). What the
// "SIMNRA" simulator fails on is refused for its methods only.
TEST(ProjectCheck, SetupValuesEveryPointFailsOnOrNoBeamCanMeanAreRefused) {
    // The Si concentration row every case shares. These cases change only the setup rows and the
    // links.
    const std::string silicon = R"(["Cons_1_Si", 1.0, 0.0, 1.0, "FIXED"])";
    // The middle of every finding about a value the "SIMNRA" simulator cannot take. The case gives
    // the name and value before it and the limit after it.
    const std::string simnraFails = ": the \"SIMNRA\" simulator fails every point on a value ";
    const struct {
        const char* title;
        // Either "Dummy" or "SIMNRA". The same negative resolution is refused for both, while a
        // calibration offset of 2e9 draws a finding only under "SIMNRA".
        std::string simulator;
        std::vector<std::pair<std::string, std::string>> replaced;
        std::string links;
        // The exact findings. Empty when the value, or the range its bounds allow, can be right,
        // as with a beam energy fitted from -10 to 10.
        std::vector<std::string> findings;
    } cases[] = {
        {"a fixed beam energy of 0", "Dummy", {{"RBS_beamEnergy", R"(["RBS_beamEnergy", 0.0, 0.0, 2500.0, "FIXED"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_beamEnergy, the beam energy of method RBS, is FIXED at 0: a beam "
          "of no energy is no beam; give it an energy above 0 keV."}},
        {"a beam energy fitted up to 0", "SIMNRA",
         {{"RBS_beamEnergy", R"(["RBS_beamEnergy", -5.0, -10.0, 0.0, "FREE"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_beamEnergy, the beam energy of method RBS, is fitted from -10 "
          "to 0: a beam of no energy is no beam; give it an energy above 0 keV."}},
        {"a beam energy fitted from below 0 to above", "SIMNRA",
         {{"RBS_beamEnergy", R"(["RBS_beamEnergy", 0.0, -10.0, 10.0, "FREE"])"}}, "[]", {}},
        {"a beam energy a fixed link sets to 0", "Dummy", {{"RBS_beamEnergy", ""}},
         R"([["E", ["RBS_beamEnergy"], [0.0], 2000.0, "FIXED", 1500.0, 2500.0]])",
         {"[Error] Analysis.Parameter_constraints: Parameter RBS_beamEnergy, the beam energy of method RBS, is set by "
          "the link E to 0: a beam of no energy is no beam; give it an energy above 0 keV."}},
        {"a fixed particles times solid angle below 0", "Dummy",
         {{"RBS_particlesSr", R"(["RBS_particlesSr", -2.0e10, -3.0e10, 2.0e11, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_particlesSr, the particles times solid angle of method RBS, is "
          "FIXED at -2e+10: no particles make no beam; give it a value above 0."}},
        {"particles times solid angle fitted from below 0 to above", "Dummy",
         {{"RBS_particlesSr", R"(["RBS_particlesSr", 1.0e11, -1.0e11, 2.0e11, "FREE"])"}}, "[]", {}},
        {"a fixed beam spread below 0", "Dummy",
         {{"RBS_beamSpread", R"(["RBS_beamSpread", -1.0, -2.0, 10.0, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_beamSpread, the beam energy spread of method RBS, is FIXED at "
          "-1: no beam's energy spreads by less than 0 keV."}},
        {"a fixed resolution below 0 for the dummy simulator", "Dummy",
         {{"RBS_fwhm", R"(["RBS_fwhm", -20.0, -30.0, 40.0, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_fwhm, the detector resolution of method RBS, is FIXED at -20: "
          "no detector resolves energies finer than 0 keV."}},
        {"a fixed resolution below 0", "SIMNRA", {{"RBS_fwhm", R"(["RBS_fwhm", -20.0, -30.0, 40.0, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_fwhm, the detector resolution of method RBS, is FIXED at -20: "
          "no detector resolves energies finer than 0 keV."}},
        {"a resolution fitted below 0 only", "SIMNRA", {{"RBS_fwhm", R"(["RBS_fwhm", -20.0, -30.0, -10.0, "FREE"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_fwhm, the detector resolution of method RBS, is fitted from -30 "
          "to -10: no detector resolves energies finer than 0 keV."}},
        {"a resolution fitted from below 0 to above", "SIMNRA",
         {{"RBS_fwhm", R"(["RBS_fwhm", -20.0, -30.0, 10.0, "FREE"])"}}, "[]", {}},
        {"a negative calibration offset", "SIMNRA",
         {{"RBS_calibrationOffset", R"(["RBS_calibrationOffset", -50.0, -60.0, 50.0, "FIXED"])"}}, "[]", {}},
        {"a calibration offset past the engine's range", "SIMNRA",
         {{"RBS_calibrationOffset", R"(["RBS_calibrationOffset", 2.0e9, -50.0, 3.0e9, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_calibrationOffset, the calibration offset of method RBS, is FIXED "
          "at 2e+09" + simnraFails + "above 1e+09 keV."}},
        {"a fixed linear calibration of 0 without a quadratic term", "SIMNRA",
         {{"RBS_calibrationLinear", R"(["RBS_calibrationLinear", 0.0, 0.0, 3.0, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_calibrationLinear, the linear calibration term of method RBS, is "
          "FIXED at 0, and RBS_calibrationQuadratic is FIXED at 0: a calibration whose energy does not grow with the "
          "channel gives no spectrum; give the linear term a value above 0 keV per channel, or 0 with a quadratic term "
          "above 0."}},
        {"a linear calibration of 0 beside a quadratic term fitted above 0", "SIMNRA",
         {{"RBS_calibrationLinear", R"(["RBS_calibrationLinear", 0.0, 0.0, 3.0, "FIXED"])"},
          {"RBS_calibrationQuadratic", R"(["RBS_calibrationQuadratic", 0.0, -1.0e-4, 1.0e-4, "FREE"])"}},
         "[]", {}},
        {"a linear calibration fitted below 0 only", "SIMNRA",
         {{"RBS_calibrationLinear", R"(["RBS_calibrationLinear", -2.0, -3.0, -1.0, "FREE"])"},
          {"RBS_calibrationQuadratic", R"(["RBS_calibrationQuadratic", 0.0, -1.0e-4, 1.0e-4, "FREE"])"}},
         "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_calibrationLinear, the linear calibration term of method RBS, is "
          "fitted from -3 to -1, and RBS_calibrationQuadratic is fitted from -0.0001 to 0.0001: a calibration whose "
          "energy does not grow with the channel gives no spectrum; give the linear term a value above 0 keV per "
          "channel, or 0 with a quadratic term above 0."}},
        {"a linear calibration of 0 for the dummy simulator", "Dummy",
         {{"RBS_calibrationLinear", R"(["RBS_calibrationLinear", 0.0, 0.0, 3.0, "FIXED"])"}}, "[]",
         {"[Error] Analysis.Parameters: Parameter RBS_calibrationLinear, the linear calibration term of method RBS, is "
          "FIXED at 0, and RBS_calibrationQuadratic is FIXED at 0: a calibration whose energy does not grow with the "
          "channel gives no spectrum; give the linear term a value above 0 keV per channel, or 0 with a quadratic term "
          "above 0."}},
    };
    // Each case runs a Constant Si layer of one sublayer with no fit-start evaluation, so only the
    // check's findings are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(checked(c.simulator, "Si:1", "Constant", 0, 1, {silicon}, c.replaced, c.links), c.findings);
    }
}

}  // namespace dorvane::testing

namespace dorvane::testing {

// The state-file folder is judged where it is made: a name taken by a file
// or a dead link, there or above it, is found before anything is made, in
// the words of the step that makes it, and the one check refuses it at every
// door while state files are asked for.
TEST(ProjectCheck, WhatTakesTheStateFileFolderNameIsRefusedBeforeAFit) {
    namespace fs = std::filesystem;
    // The scratch folder holds every path the cases name, so what the test makes stays inside it.
    ScratchFolder scratch;
    const fs::path root = scratch.path();
    // Four names are set up: "dir", a real folder; "file", a regular file; "dead", a link to the
    // "nowhere" that does not exist; and "linked", a link to "dir".
    fs::create_directory(root / "dir");
    std::ofstream(root / "file") << "not a folder\n";
    fs::create_directory_symlink(root / "nowhere", root / "dead");
    fs::create_directory_symlink(root / "dir", root / "linked");
    const std::string cannot = "Cannot create the result folder ";
    const struct {
        std::string folder;
        // The reason text that follows the folder's name in the error. For a path below the
        // blocking name, the text names that file or link by its full path.
        std::string inTheWay;  // after the folder's name; empty when nothing is
    } cases[] = {
        {"dir", ""},
        {"dir/", ""},
        {"new/deeper", ""},
        {"linked", ""},
        {"file", ": a file of that name is in the way"},
        {"file/inside", ": a file " + (root / "file").string() + " is in the way"},
        {"dead", ": a link of that name leads to no folder"},
        {"dead/inside", ": a link " + (root / "dead").string() + " above it leads to no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Each folder is an absolute path under the scratch root, and both the expected text and
        // the calls use it as written, trailing "/" included.
        const std::string folder = (root / c.folder).string();
        // Empty when the folder can be made, which covers an existing folder, a new chain of
        // folders and a link that leads to a folder. Otherwise it is "Cannot create the result
        // folder <folder>" followed by the reason.
        const std::string expected = c.inTheWay.empty() ? std::string() : cannot + folder + c.inTheWay;
        // stateFileFolderInTheWay judges the path and returns the same words that the step making
        // the folder would report.
        EXPECT_EQ(stateFileFolderInTheWay(folder), expected);
        // createStateFileFolder is called only when the path is blocked, and it must refuse with
        // the very same text. A path that can be made is never created by this test.
        if (!expected.empty()) {
            EXPECT_EQ(createStateFileFolder(folder), expected);
        }
        // Neither the judgment nor the refused attempt to create may follow the dead link and make
        // its target.
        EXPECT_FALSE(fs::exists(root / "nowhere"));

        // Each folder is checked once with state files not asked for and once with them asked for,
        // in a config with nothing else set.
        for (const bool asked : {false, true}) {
            InputConfig config;
            config.analysis.set({{"Export_states", asked}, {"Result_dir", folder}}, false);
            // Only the lines are compared here. Other findings of this otherwise default config do
            // not matter, because the count below looks for one exact text.
            const std::vector<std::string> found = lines(checkProjectBeforeFit(config).findings());
            const std::string finding =
                "[Error] Analysis.Result_dir: " + expected + "; the state files Export_states asks for are written there.";
            // The Result_dir finding appears exactly once when Export_states asks for state files
            // and the folder is blocked, and never in any other combination.
            EXPECT_EQ(std::count(found.begin(), found.end(), finding), asked && !expected.empty() ? 1 : 0);
        }
    }
}

}  // namespace dorvane::testing
