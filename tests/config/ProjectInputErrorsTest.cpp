// Projects that a hostile or unlucky user may hand over: every one must end in
// a finding that names what is wrong, never in defaults taken without a word.
#include "config/InputConfig.h"
#include "config/TomlConversion.h"

#include "tests/config/ScratchFolder.h"
#include "tests/config/SettingValueEquality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sys/stat.h>
#include <utility>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

// True when some diagnostic has this level, section and key. As these tests read levels, 0 is a
// warning, which leaves hasErrors false, and 1 is an error.
bool hasFinding(const ValidationReport& report, int level, const std::string& section, const std::string& key) {
    for (const auto& d : report.diagnostics) {
        if (d.level == level && d.section == section && d.key == key) return true;
    }
    return false;
}

// A TOML value alone in a table, to compare with another.
toml::table wrapped(const toml::node& value) {
    toml::table table;
    table.insert_or_assign("value", value);
    return table;
}

// One line per diagnostic, as section.key: message, in report order. It serves both as failure
// output and for comparing two reports whole, as after a save and a reload.
std::string describe(const ValidationReport& report) {
    std::string text;
    for (const auto& d : report.diagnostics) text += d.section + "." + d.key + ": " + d.message + "\n";
    return text;
}

// Each test runs with TMPDIR and APPDATA pointing into its own scratch folder, so temporary files
// and the user folder that a load or precheck reads stay inside it.
class ProjectInputErrors : public ::testing::Test {
protected:
    // Declared before the two environment members, which are built from its path.
    ScratchFolder scratch;
    ScopedEnvironment tmpdir{"TMPDIR", scratch.path().string()};
    ScopedEnvironment appData{"APPDATA", scratch.path().string()};
    // Creates the program's folder under the scratch folder that stands as the user folder. The
    // precheck tests write format definitions into its formats subfolder.
    void SetUp() override { fs::create_directories(scratch.path() / "Dorvane"); }

    // Loading prints to standard output; capturing and dropping that output keeps the test log to
    // the findings. The report is returned as loadConfig gave it.
    ValidationReport load(InputConfig& config, const fs::path& path) {
        ::testing::internal::CaptureStdout();
        auto report = config.loadConfig(path.string());
        ::testing::internal::GetCapturedStdout();
        return report;
    }
    // Writes the text to the named file in the scratch folder, then loads that file.
    ValidationReport load(InputConfig& config, const std::string& name, const std::string& text) {
        return load(config, scratch.write(name, text));
    }
};

}  // namespace

TEST_F(ProjectInputErrors, EmptyProjectIsAWarningNamingTheFile) {
    // Three texts that set nothing: no text at all, a comment alone, and an empty Config table.
    for (const std::string text : {"", "# only a comment\n", "[Config]\n"}) {
        InputConfig config;
        const auto file = scratch.write("empty.toml", text);
        const auto report = load(config, file);
        ASSERT_TRUE(hasFinding(report, 0, "InputConfig", "empty_file")) << describe(report);
        // The warning is expected to come first and to carry the file's full path.
        EXPECT_NE(report.diagnostics.front().message.find(file.string()), std::string::npos);
        EXPECT_FALSE(report.hasErrors()) << describe(report);
    }
}

TEST_F(ProjectInputErrors, SomethingOtherThanARegularFileIsRefused) {
    const fs::path fifo = scratch.path() / "project.fifo";
    // A named pipe. Opening one for reading waits for a writer, so the loader must refuse it by
    // its kind before it reads.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<fs::path, std::string> cases[] = {
        {scratch.path(), "A folder, not a file: "},
        {fifo, "Not a regular file: "},
    };
    // Each refusal is an error under toml_file_error whose message begins with the reason; rfind
    // at 0 tests that prefix.
    for (const auto& [path, reason] : cases) {
        InputConfig config;
        const auto report = load(config, path);
        EXPECT_TRUE(hasFinding(report, 1, "InputConfig", "toml_file_error")) << path << "\n" << describe(report);
        EXPECT_EQ(report.diagnostics.front().message.rfind(reason, 0), 0u) << describe(report);
    }
}

TEST_F(ProjectInputErrors, SectionThatIsNoTableIsAnErrorNamingIt) {
    struct Case {
        std::string text;
        std::string key;
    };
    // Config itself, two subsections under Config, and Analysis set outside Config: each is a
    // plain value where a table is read, and the error is keyed by that name under InputConfig.
    const std::vector<Case> cases{
        {"Config = 5\n", "Config"},
        {"[Config]\nLayers = [1, 2]\n", "Layers"},
        {"[Config]\nFit = \"x\"\n", "Fit"},
        {"Analysis = 3\n", "Analysis"},
    };
    for (const auto& c : cases) {
        InputConfig config;
        const auto report = load(config, "wrong.toml", c.text);
        EXPECT_TRUE(hasFinding(report, 1, "InputConfig", c.key)) << c.text << describe(report);
    }
}

TEST_F(ProjectInputErrors, WrongKindOfValueNamesKeyAndIsNeverStored) {
    struct Case {
        std::string section;
        std::string key;
        std::string value;
    };
    // Each value has the wrong TOML kind for its key: a string where a count, a list or an integer
    // is read, or an integer where a list is read.
    const std::vector<Case> cases{
        {"Layers", "NumberOfLayers", "\"2\""},
        {"Layers", "ThicknessPerLayer", "\"1000\""},
        {"Fit", "Pipeline", "\"ARRDE\""},
        {"Fit", "MaxEvals", "4000"},
        {"Analysis", "Sample_list", "\"A\""},
    };
    for (const auto& c : cases) {
        // The other values of the section are sound, so only the cross-checks
        // against the refused value can keep them out.
        std::map<std::string, std::string> lines;
        // Layers gets a sound two-layer section so that only the case's value is wrong; the other
        // sections hold the case's line alone.
        if (c.section == "Layers") {
            lines = {{"NumberOfLayers", "2"},
                     {"ThicknessPerLayer", "[1000, 2000]"},
                     {"ElementsPerLayer", "[\"Si:1\", \"O:1\"]"}};
        }
        // For Layers this replaces the sound value of the same key. The map sorts its keys, so the
        // lines follow key order.
        lines[c.key] = c.value;
        std::string text = "[Config." + c.section + "]\n";
        for (const auto& [key, value] : lines) text += key + " = " + value + "\n";
        InputConfig config;
        const auto report = load(config, "kind.toml", text);
        const std::string context = c.key + " = " + c.value + "\n" + describe(report);
        // Becomes true once an error keyed by the case's key also names that key in its message.
        bool named = false;
        for (const auto& d : report.diagnostics) {
            // No finding may be keyed "<exception>"; the wrong value must be reported under its
            // own key.
            EXPECT_EQ(d.key.find("<exception>"), std::string::npos) << context;
            named = named || (d.level == 1 && d.key == c.key && d.message.find(c.key) != std::string::npos);
        }
        EXPECT_TRUE(named) << context;
        // The section the case wrote, as the loaded config holds it, seen through ConfigBase so
        // that one get call serves all three.
        const ConfigBase& section = c.section == "Layers" ? static_cast<const ConfigBase&>(config.layers)
                                    : c.section == "Fit"  ? static_cast<const ConfigBase&>(config.fit)
                                                          : static_cast<const ConfigBase&>(config.analysis);
        InputConfig fresh;
        const ConfigBase& defaults = c.section == "Layers" ? static_cast<const ConfigBase&>(fresh.layers)
                                     : c.section == "Fit"  ? static_cast<const ConfigBase&>(fresh.fit)
                                                           : static_cast<const ConfigBase&>(fresh.analysis);
        // The refused key must hold exactly what a fresh config holds, so the wrong value was
        // stored in no form.
        EXPECT_TRUE(sameValue(section.get(c.key), defaults.get(c.key))) << context;
    }
}

// A project whose optimiser settings hold one value a fit cannot use opens
// with that value refused by name and every other optimiser setting as the
// file holds it; saving then writes them as the file has them, the refused
// value too, where defaults for every algorithm would have overwritten the
// user's settings, and the saved project opens as the file did.
TEST_F(ProjectInputErrors, OneBadOptimizerValueIsNamedAndTheRestKept) {
    // Settings for three methods, each within its rules; all of them must come back unchanged.
    const std::string sound = "[Config.Optimizer.Methods.JADE]\npopulation_size = 40\nc = 0.25\n"
                              "[Config.Optimizer.Methods.DA]\nuse_local_search = true\ninitial_temp = 6000.0\n"
                              "[Config.Optimizer.Methods.L-BFGS-B]\nmax_iterations = 900\n";
    const std::string arrde = "[Config.Optimizer.Methods.ARRDE]\nbound_strategy = \"clip\"\n";
    InputConfig config;
    // The appended line falls in the ARRDE table, whose header comes just before it, so ARRDE gets
    // population_size = 100000000.
    const auto report = load(config, "optimizer.toml", sound + arrde + "population_size = 100000000\n");
    // Exactly one finding: an error in Optimizer keyed by the method, with the setting's path and
    // the limit in its message.
    ASSERT_EQ(report.diagnostics.size(), 1u) << describe(report);
    EXPECT_EQ(report.diagnostics[0].level, 1);
    EXPECT_EQ(report.diagnostics[0].section, "Optimizer");
    EXPECT_EQ(report.diagnostics[0].key, "ARRDE");
    EXPECT_EQ(report.diagnostics[0].message,
              "Methods.ARRDE.population_size: 100000000 is above 100000, the largest population a fit holds in "
              "memory.");

    // The same project without the refused value: the population keeps its default.
    InputConfig expected;
    // Loaded without the refused line, this is the config the first one must equal, its default
    // population included.
    ASSERT_FALSE(load(expected, "expected.toml", sound + arrde).hasErrors());
    // Every optimiser value matches, so bound_strategy and the other three methods' values were
    // kept beside the refusal.
    EXPECT_TRUE(sameValues(config.optimizer.all(), expected.optimizer.all()));

    const fs::path saved = scratch.path() / "saved.toml";
    ASSERT_TRUE(config.save(saved.string()));
    InputConfig reloaded;
    const auto reloadReport = load(reloaded, saved);
    // The saved file reloads with the same findings, which shows the refused population was
    // written back as the file had it.
    EXPECT_EQ(describe(reloadReport), describe(report));
    EXPECT_TRUE(sameValues(reloaded.optimizer.all(), expected.optimizer.all()));
}

TEST_F(ProjectInputErrors, NaNSatisfiesNoNumericRule) {
    struct Case {
        std::string section;
        std::string line;
        std::string key;
    };
    // TOML admits nan as a float. Each case puts it where a number is checked: a scalar, a list
    // element, a parameter's value or bound, and a link's ratio.
    const std::vector<Case> cases{
        {"Layers", "Density = nan", "Density"},
        {"Layers", "N_sublayers = [nan]", "N_sublayers"},
        {"Analysis", "Parameters = [[\"p\", nan, 0, 1, \"FREE\"]]", "Parameters"},
        {"Analysis", "Parameters = [[\"p\", 0.5, nan, 1, \"FREE\"]]", "Parameters"},
        {"Analysis", "Parameter_constraints = [[\"L\", [\"a\"], [nan], 1, \"FREE\", 0, 2]]", "Parameter_constraints"},
    };
    for (const auto& c : cases) {
        InputConfig config;
        const auto report = load(config, "nan.toml", "[Config." + c.section + "]\n" + c.line + "\n");
        // The error is keyed by the section and by the key that holds the nan.
        EXPECT_TRUE(hasFinding(report, 1, c.section, c.key)) << c.line << "\n" << describe(report);
    }
}

TEST_F(ProjectInputErrors, CompositionStringsAreCheckedWhereTheyAreRead) {
    struct Case {
        std::string composition;
        bool sound;
    };
    // Empty pieces are passed over, so a sound text may hold blanks and end in a comma. "O:0,5"
    // splits at its comma into O:0 and 5, and 5 has no amount, so a comma written as a decimal
    // mark is refused.
    const std::vector<Case> cases{
        {"Si:1", true},
        {"Ti:0.3, O:0.6", true},
        {"SiO2:0.5,D:0.2,", true},
        {"O:abc", false},
        {"O:0.3x", false},
        {"O:0,5", false},
        {"Si", false},
        {":0.3", false},
        {"O:", false},
        {"O:-0.1", false},
        {"O:nan", false},
        {"O:inf", false},
    };
    for (const auto& c : cases) {
        InputConfig config;
        const auto report = load(config, "composition.toml",
                                 "[Config.Layers]\nElementsPerLayer = [\"" + c.composition + "\"]\n");
        // An error under Layers.ElementsPerLayer is expected for exactly the unsound texts.
        EXPECT_EQ(hasFinding(report, 1, "Layers", "ElementsPerLayer"), !c.sound) << c.composition << describe(report);
        if (!c.sound) {
            InputConfig fresh;
            // For an unsound text the key holds what a fresh config holds, so the refused
            // composition is kept nowhere.
            EXPECT_TRUE(sameValue(config.layers.get("ElementsPerLayer"), fresh.layers.get("ElementsPerLayer")))
                << c.composition;
        }
    }
}

// One entry of a list that a file gives wrong costs that entry only, with an
// error that names it: a sample, parameter, link or selection rule is left
// out, a layer's entry (its composition too) becomes the entry a layer has by
// default, a stage's limit the default limit, and a stage whose optimiser is
// named wrong is left out with its limit, as the file writes that limit.
// Entries sound alone that clash are taken in file order while the list stays
// sound. However many entries are bad, every one of them is named and costs
// only itself, also when none is left. Where entries cannot stand apart (a
// pipeline and limits of different lengths, layer entries not as many as the
// layers) the list is refused whole, naming each bad entry and the lengths,
// and what is kept is as long as its partner or its count. What is kept
// stands in the list's place; the project saves the list as the file gives
// it, and the saved file opens with the same findings.
TEST_F(ProjectInputErrors, AnUnreadableListEntryCostsOnlyItself) {
    struct Case {
        std::string section;
        std::string lines;
        std::string key;
        std::string saved;  // the key's list as the section keeps it in its place, in TOML
        // Errors keyed by the case's key, in the order the report gives them.
        std::vector<std::string> errors;
        std::map<std::string, std::string> alsoSaved = {};  // other keys of the section as kept, in TOML
        std::map<std::string, std::vector<std::string>> otherErrors = {};  // errors on other keys, by key
    };
    // The composition a layer takes when its entry is refused, written as TOML writes it.
    const std::string defaultComposition = "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"";
    // When Pipeline and MaxEvals differ in length, both errors begin with this text, and the next
    // two strings end them with the defaults shown.
    const std::string lengths = "Pipeline and MaxEvals must have the same length.";
    const std::string pipelineShown = " Until it is changed, the settings show Pipeline = [\"ARRDE\", \"L-BFGS-B\"] in its place.";
    const std::string limitsShown = " Until it is changed, the settings show MaxEvals = [4000, 2000] in its place.";
    // The same text LayerComposition gives for a piece that is no entry.
    const std::string entryIs = "a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.";
    // Two sound layers; a case replaces one of their lists.
    const std::map<std::string, std::string> twoLayers{
        {"NumberOfLayers", "2"},           {"ElementsPerLayer", R"(["Si:1", "O:1"])"},
        {"ThicknessPerLayer", "[1000, 2000]"}, {"N_sublayers", "[1, 1]"},
        {"Discretization_scaling", R"(["Log", "Log"])"}, {"Parameterization", R"(["Constant", "Constant"])"},
        {"Parameterization_Degree", "[0, 0]"}, {"UseLayerRoughness", "[false, false]"},
        {"UseLayerPorosity", "[false, false]"}};
    // Worked examples. ThicknessPerLayer = [1200, 2.5] keeps [1200, 5000]: 2.5 is no integer, so
    // layer 2 takes 5000, while the saved file still writes [1200, 2.5]. Pipeline ["ARRDE",
    // "LBFGSB", "CMAES"] with MaxEvals [4000, 2000, 1500] drops stage 2 together with its limit,
    // keeping ["ARRDE", "CMAES"] and [4000, 1500]. Number_of_samples 3 with one bad name of three
    // is kept as 2, without a second error.
    const std::vector<Case> cases{
        {"Analysis", "Sample_list = [\"A_1_X_1_Y\", true, \"B_1_X_2_Y\"]", "Sample_list",
         R"(["A_1_X_1_Y", "B_1_X_2_Y"])", {"Entry 2, true, is left out: A sample name is written in quotes, as \"true\"."}},
        // The count of the file's names counted the one left out: it is not
        // named as a second fault.
        {"Analysis", "Number_of_samples = 3\nSample_list = [\"A_1_X_1_Y\", \"B_1_X_2_Y\", 42]", "Sample_list",
         R"(["A_1_X_1_Y", "B_1_X_2_Y"])", {"Entry 3, 42, is left out: A sample name is written in quotes, as \"42\"."},
         {{"Number_of_samples", "2"}}},
        {"Analysis", R"(Parameters = [["a", 1, 0, 2, "FREE"], ["b", 1.5, 2, 0, "FREE"], ["c", "1", 0, 2, "FIXED"]])",
         "Parameters", R"([["a", 1.0, 0.0, 2.0, "FREE"]])",
         {R"(Entry 2, ["b", 1.5, 2, 0, "FREE"], is left out: Parameter b lower > upper.)",
          R"(Entry 3, ["c", "1", 0, 2, "FIXED"], is left out: Expected parameter list for key 'Parameters'.)"}},
        {"Analysis",
         R"(Parameter_constraints = [["L", ["a"], [1.0], 1.0, "FREE", 0.0, 2.0], ["L", ["b"], [1.0], 1.0, "FREE", 0.0, 2.0], )"
         R"(["M", ["a", "c"], [1.0, 0.5], 1.0, "FIXED", 0.0, 2.0], ["N", ["d"], [1.0], 1.0, "FREE", 3.0, 2.0]])",
         "Parameter_constraints", R"([["L", ["a"], [1.0], 1.0, "FREE", 0.0, 2.0]])",
         {R"(Entry 2, ["L", ["b"], [1.0], 1.0, "FREE", 0.0, 2.0], is left out: Duplicate constraint name: L)",
          R"(Entry 3, ["M", ["a", "c"], [1.0, 0.5], 1.0, "FIXED", 0.0, 2.0], is left out: Parameter a appears in )"
          "multiple constraints.",
          R"(Entry 4, ["N", ["d"], [1.0], 1.0, "FREE", 3.0, 2.0], is left out: Constraint N lower > upper.)"}},
        {"Analysis", R"(Sample_selection_method = [["Chi2", "Maximum", 7.5], ["Chi2", "Most", 1]])",
         "Sample_selection_method", R"([["Chi2", "Maximum", 7.5]])",
         {R"(Entry 2, ["Chi2", "Most", 1], is left out: Selection method must be Minimum or Maximum.)"}},
        {"Layers", "Parameterization = [\"Constant\", \"linear\"]", "Parameterization",
         R"(["Constant", "Erf-polynomial"])",
         {"Entry 2, \"linear\", cannot be used: List contains invalid choice. Layer 2 takes the default, "
          "\"Erf-polynomial\"."}},
        {"Layers", "N_sublayers = [0, 4]", "N_sublayers", "[1, 4]",
         {"Entry 1, 0, cannot be used: List element out of range. Layer 1 takes the default, 1."}},
        {"Layers", "ThicknessPerLayer = [1200, 2.5]", "ThicknessPerLayer", "[1200, 5000]",
         {"Entry 2, 2.5, cannot be used: Expected int list for key 'ThicknessPerLayer'. Layer 2 takes the "
          "default, 5000."}},
        {"Layers", R"(ElementsPerLayer = ["Au:1", "GaN"])", "ElementsPerLayer", R"(["Au:1", )" + defaultComposition + "]",
         {"Entry 2, \"GaN\", cannot be used: Layer 2: 'GaN' has no amount; " + entryIs + " Layer 2 takes the default, " +
          defaultComposition + "."}},
        {"Layers", R"(ElementsPerLayer = [5, "Si:1"])", "ElementsPerLayer", "[" + defaultComposition + R"(, "Si:1"])",
         {"Entry 1, 5, cannot be used: A layer's composition is written in quotes, as \"5\". Layer 1 takes the "
          "default, " + defaultComposition + "."}},
        {"Layers", R"(ElementsPerLayer = ["O:1", " , "])", "ElementsPerLayer", R"(["O:1", )" + defaultComposition + "]",
         {"Entry 2, \" , \", cannot be used: Layer 2 has no species; " + entryIs + " Layer 2 takes the default, " +
          defaultComposition + "."}},
        {"Fit", "Pipeline = [\"ARRDE\", \"L-BFGS-B\", \"CMAES\"]\nMaxEvals = [4000, -1, 1500]", "MaxEvals",
         "[4000, 4000, 1500]",
         {"Entry 2, -1, cannot be used: List element out of range. Stage 2 takes the default, 4000."},
         {{"Pipeline", R"(["ARRDE", "L-BFGS-B", "CMAES"])"}}},
        {"Fit", "Pipeline = [\"ARRDE\", \"LBFGSB\", \"CMAES\"]\nMaxEvals = [4000, 2000, 1500]", "Pipeline",
         R"(["ARRDE", "CMAES"])",
         {"Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its MaxEvals, 2000, is left out with it."},
         {{"MaxEvals", "[4000, 1500]"}}},
        {"Fit", "Pipeline = [\"ARRDE\", 7, \"CMAES\"]\nMaxEvals = [4000, 2000, 1500]", "Pipeline",
         R"(["ARRDE", "CMAES"])",
         {"Entry 2, 7, is left out: An optimiser's name is written in quotes, as \"7\". Its MaxEvals, 2000, is left "
          "out with it."},
         {{"MaxEvals", "[4000, 1500]"}}},
        {"Analysis", R"(Sample_selection_method = [["Chi2", "Middle", 1.0]])", "Sample_selection_method", "[]",
         {R"(Entry 1, ["Chi2", "Middle", 1.0], is left out: Selection method must be Minimum or Maximum.)"}},
        // Every entry bad.
        {"Layers", "ThicknessPerLayer = [-1, -5]", "ThicknessPerLayer", "[5000, 5000]",
         {"Entry 1, -1, cannot be used: List element out of range. Layer 1 takes the default, 5000.",
          "Entry 2, -5, cannot be used: List element out of range. Layer 2 takes the default, 5000."}},
        {"Layers", "ThicknessPerLayer = [[1000], [2000]]", "ThicknessPerLayer", "[5000, 5000]",
         {"Entry 1, [1000], cannot be used: Expected int list for key 'ThicknessPerLayer'. Layer 1 takes the "
          "default, 5000.",
          "Entry 2, [2000], cannot be used: Expected int list for key 'ThicknessPerLayer'. Layer 2 takes the "
          "default, 5000."}},
        {"Layers", "UseLayerRoughness = [1, 0]", "UseLayerRoughness", "[false, false]",
         {"Entry 1, 1, cannot be used: Expected bool list for key 'UseLayerRoughness'. Layer 1 takes the default, "
          "false.",
          "Entry 2, 0, cannot be used: Expected bool list for key 'UseLayerRoughness'. Layer 2 takes the default, "
          "false."}},
        {"Layers", R"(ElementsPerLayer = ["Ti", "Si"])", "ElementsPerLayer",
         "[" + defaultComposition + ", " + defaultComposition + "]",
         {"Entry 1, \"Ti\", cannot be used: Layer 1: 'Ti' has no amount; " + entryIs + " Layer 1 takes the default, " +
              defaultComposition + ".",
          "Entry 2, \"Si\", cannot be used: Layer 2: 'Si' has no amount; " + entryIs + " Layer 2 takes the default, " +
              defaultComposition + "."}},
        {"Fit", "MaxEvals = [-1, -2]", "MaxEvals", "[4000, 4000]",
         {"Entry 1, -1, cannot be used: List element out of range. Stage 1 takes the default, 4000.",
          "Entry 2, -2, cannot be used: List element out of range. Stage 2 takes the default, 4000."},
         {{"Pipeline", R"(["ARRDE", "L-BFGS-B"])"}}},
        {"Fit", "MaxEvals = [[4000], [2000]]", "MaxEvals", "[4000, 4000]",
         {"Entry 1, [4000], cannot be used: Expected int list for key 'MaxEvals'. Stage 1 takes the default, 4000.",
          "Entry 2, [2000], cannot be used: Expected int list for key 'MaxEvals'. Stage 2 takes the default, 4000."}},
        {"Fit", "Pipeline = [\"X1\", \"X2\"]\nMaxEvals = [600, 200]", "Pipeline", "[]",
         {"Entry 1, \"X1\", is left out: List contains invalid choice. Its MaxEvals, 600, is left out with it.",
          "Entry 2, \"X2\", is left out: List contains invalid choice. Its MaxEvals, 200, is left out with it."},
         {{"MaxEvals", "[]"}}},
        {"Analysis", "Number_of_samples = 1\nSample_list = [5]", "Sample_list", "[]",
         {"Entry 1, 5, is left out: A sample name is written in quotes, as \"5\"."}, {{"Number_of_samples", "0"}}},
        {"Analysis", R"(Parameter_constraints = [["L", ["a"], [1.0], "abc", "FREE", 0.0, 2.0]])",
         "Parameter_constraints", "[]",
         {R"(Entry 1, ["L", ["a"], [1.0], "abc", "FREE", 0.0, 2.0], is left out: Expected parameter constraint list )"
          "for key 'Parameter_constraints'."}},
        // A stage left out takes its limit as the file writes it, also when
        // that limit is refused itself.
        {"Fit", "Pipeline = [\"ARRDE\", \"LBFGSB\"]\nMaxEvals = [600, -1]", "Pipeline", R"(["ARRDE"])",
         {"Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its MaxEvals, -1, is left out with it."},
         {{"MaxEvals", "[600]"}},
         {{"MaxEvals", {"Entry 2, -1, cannot be used: List element out of range. Stage 2 takes the default, 4000."}}}},
        // Limits are never paired with other stages than the file gives
        // them: both lists show their defaults, which the findings say.
        {"Fit", "Pipeline = [\"ARRDE\", \"LBFGSB\", \"CMAES\"]\nMaxEvals = [40, 20]", "Pipeline",
         R"(["ARRDE", "L-BFGS-B"])",
         {"Entry 2, \"LBFGSB\", cannot be used: List contains invalid choice.",
          lengths + pipelineShown},
         {{"MaxEvals", "[4000, 2000]"}},
         {{"MaxEvals", {lengths + limitsShown}}}},
        {"Fit", "Pipeline = [\"ARRDE\", \"L-BFGS-B\", \"CMAES\"]\nMaxEvals = [40, 20]", "Pipeline",
         R"(["ARRDE", "L-BFGS-B"])", {lengths + pipelineShown},
         {{"MaxEvals", "[4000, 2000]"}}, {{"MaxEvals", {lengths + limitsShown}}}},
        {"Fit", "Pipeline = [\"ARRDE\", \"X\"]\nMaxEvals = [40, 20, 10]", "Pipeline", R"(["ARRDE", "L-BFGS-B"])",
         {"Entry 2, \"X\", cannot be used: List contains invalid choice.",
          lengths + pipelineShown},
         {{"MaxEvals", "[4000, 2000]"}}, {{"MaxEvals", {lengths + limitsShown}}}},
        // A per-layer list of another length than the count of layers gives
        // each layer the default entry, its bad entries named.
        {"Layers", "ThicknessPerLayer = [-1, 2000, 3000]", "ThicknessPerLayer", "[5000, 5000]",
         {"Entry 1, -1, cannot be used: List element out of range.",
          "Length must match NumberOfLayers. Every layer takes the default, 5000."}},
        {"Layers", R"(ElementsPerLayer = ["Si:1"])", "ElementsPerLayer",
         "[" + defaultComposition + ", " + defaultComposition + "]",
         {"Length must match NumberOfLayers. Every layer takes the default, " + defaultComposition + "."}},
    };
    for (const auto& c : cases) {
        // The case's own lines come first under the section header.
        std::string text = "[Config." + c.section + "]\n" + c.lines + "\n";
        if (c.section == "Layers") {
            // For Layers, every sound two-layer line whose key the case does not set follows, so
            // only the case's list is wrong and there are two layers.
            for (const auto& [key, value] : twoLayers) {
                if (key != c.key) text += key + " = " + value + "\n";
            }
        }
        InputConfig config;
        const auto report = load(config, "entries.toml", text);
        const std::string context = text + describe(report);
        std::vector<std::string> errors;
        std::map<std::string, std::vector<std::string>> otherErrors;
        // Errors on the case's key and errors on other keys are collected apart, each in report
        // order; warnings are not compared.
        for (const auto& d : report.diagnostics) {
            if (d.level != 1) continue;
            (d.key == c.key ? errors : otherErrors[d.key]).push_back(d.message);
        }
        EXPECT_EQ(errors, c.errors) << context;
        EXPECT_EQ(otherErrors, c.otherErrors) << context;

        const ConfigBase& section = c.section == "Layers" ? static_cast<const ConfigBase&>(config.layers)
                                    : c.section == "Fit"  ? static_cast<const ConfigBase&>(config.fit)
                                                          : static_cast<const ConfigBase&>(config.analysis);
        // Converts the value the section holds for a key into TOML under "value", so the
        // comparison is by TOML kind and value. The kept Parameters entry is expected with floats,
        // 1.0 where the file wrote 1. An absent key gives an empty table, which no expectation
        // equals.
        const auto keptAs = [&section](const std::string& key) {
            toml::table kept;
            if (const SettingValue* value = section.getPtr(key)) settingValueToToml(kept, "value", *value);
            return kept;
        };
        // The kept list must equal the case's saved text, which stands in the list's place until
        // it is changed.
        EXPECT_TRUE(keptAs(c.key) == toml::parse("value = " + c.saved)) << context << keptAs(c.key);
        // Keys that a case changes beside its own, such as MaxEvals when a stage is left out with
        // its limit, or Number_of_samples lowered along with a dropped name.
        for (const auto& [key, value] : c.alsoSaved) {
            EXPECT_TRUE(keptAs(key) == toml::parse("value = " + value)) << context << key << "\n" << keptAs(key);
        }

        // Saves after the partial load. The file must still hold every key the case gave, exactly
        // as given, refused entries included.
        const fs::path saved = scratch.path() / "saved.toml";
        ASSERT_TRUE(config.save(saved.string()));
        const toml::table file = toml::parse_file(saved.string());
        const toml::table given = toml::parse(text);
        // The given text has the section under Config, while the saved file is read with the
        // section at its top level.
        for (const auto& [key, value] : *given["Config"][c.section].as_table()) {
            const toml::node* written = file[c.section][key].node();
            ASSERT_NE(written, nullptr) << context << key;
            // Compared through wrapped, since a refused value may be of any kind.
            EXPECT_TRUE(wrapped(*written) == wrapped(value))
                << context << key << "\n" << readWholeFile(saved);
        }
        InputConfig reloaded;
        // Loading the saved file must give the same findings, message for message, as the first
        // load.
        const auto reloadReport = load(reloaded, saved);
        EXPECT_EQ(describe(reloadReport), describe(report)) << context;
    }
}

TEST_F(ProjectInputErrors, PrecheckReportsAProjectThatCannotBeFitted) {
    // A one-line file of two numbers that the method names as its Reference_file.
    const std::string reference = scratch.write("reference.txt", "1 2\n").string();
    const std::string method = "[Config.IBA.Methods.RBS]\nFile_Suffix = \"RBS.txt\"\nFile_type = \"two\"\n"
                               "Simulator = \"Dummy\"\nReference_file = \"" + reference + "\"\n"
                               "ROIs = [[1, 10, 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n";
    // The method's File_type names a definition with id two. It is written to the scratch user
    // folder, which the fixture's APPDATA makes the first folder searched.
    scratch.write("Dorvane/formats/two.toml", "id = \"two\"\n[data]\nlayout = \"pairs\"\n");
    const std::string freeParameter = "[Config.Analysis]\nParameters = [[\"RBS_fwhm\", 20, 10, 30, \"FREE\"]]\n";
    const std::string fixedParameter = "[Config.Analysis]\nParameters = [[\"RBS_fwhm\", 20, 10, 30, \"FIXED\"]]\n";
    // The only free parameter is held by a link that is FIXED, so nothing is left to fit.
    const std::string linkedParameter =
        "[Config.Analysis]\nParameters = [[\"RBS_fwhm\", 20, 10, 30, \"FREE\"]]\n"
        "Parameter_constraints = [[\"L\", [\"RBS_fwhm\"], [1.0], 20, \"FIXED\", 10, 30]]\n";
    struct Case {
        std::string text;
        bool methodsMissing;
        bool freeMissing;
    };
    // A project needs at least one method and one free parameter. An empty text misses both, and a
    // fixed parameter, or a free one under a fixed link, counts as no free parameter.
    const std::vector<Case> cases{
        {method + freeParameter, false, false},
        {"", true, true},
        {freeParameter, true, false},
        {method, false, true},
        {method + fixedParameter, false, true},
        {method + linkedParameter, false, true},
    };
    for (const auto& c : cases) {
        InputConfig config;
        // The load's own findings are not checked; precheck gives a report of its own.
        load(config, "project.toml", c.text);
        const auto report = config.precheck();
        EXPECT_EQ(hasFinding(report, 1, "IBA", "Methods"), c.methodsMissing) << c.text << describe(report);
        EXPECT_EQ(hasFinding(report, 1, "Analysis", "Parameters"), c.freeMissing) << c.text << describe(report);
        // When nothing is missing, precheck must find no error at all.
        if (!c.methodsMissing && !c.freeMissing) {
            EXPECT_FALSE(report.hasErrors()) << describe(report);
        }
    }
}

// A layer cannot be thinner than nothing, nor infinite: a thickness the fit
// may reach (a fixed value, a fitted value and its bounds, a link's value and
// bounds times its ratio) below 0 or not finite is refused by its name; a
// fixed value never reaches its bounds, and a parameter a link holds takes
// the link's values, not its own. 0 is a thickness. Alike, any value a
// link's ratio makes infinite is refused; other parameters may be negative
// here. (A concentration below 0 is the project check's, which knows the
// depth profiles: tests/core/ProjectCheckTest.cpp.)
TEST_F(ProjectInputErrors, PrecheckRefusesALayerThicknessBelowZeroOrNotFinite) {
    const std::string reference = scratch.write("reference.txt", "1 2\n").string();
    const std::string method = "[Config.IBA.Methods.RBS]\nFile_Suffix = \"RBS.txt\"\nFile_type = \"two\"\n"
                               "Simulator = \"Dummy\"\nReference_file = \"" + reference + "\"\n"
                               "ROIs = [[1, 10, 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n"
                               "[Config.Analysis]\n";
    scratch.write("Dorvane/formats/two.toml", "id = \"two\"\n[data]\nlayout = \"pairs\"\n");
    // Message openings for a fitted thickness, a fixed thickness and a thickness reached through a
    // link; each case adds the ending.
    const auto fitted = [](const std::string& layer) {
        return "Parameter Thickness_" + layer + " is a layer thickness: its value and bounds must ";
    };
    const auto fixed = [](const std::string& layer) {
        return "Parameter Thickness_" + layer + " is a layer thickness: its value must ";
    };
    const auto throughLink = [](const std::string& link, const std::string& layer, const std::string& what) {
        return "Constraint " + link + ": the layer thickness Thickness_" + layer + " (the link's " + what +
               " times its ratio) must ";
    };
    // A free parameter added where a case has none of its own, so the project has something to fit
    // and the thickness finding is the only one.
    const std::string fittedSetup = R"(["RBS_fwhm", 20, 10, 30, "FREE"])";
    struct Case {
        std::string parameters;
        std::string links;
        std::string key;      // empty when nothing is refused
        std::string message;
    };
    // Worked links. Ratios [1.0, -1.0] with value -10 and bounds -20 to 0 give Thickness_3 the
    // values 10, 20 and 0, none below zero, so nothing is refused. Ratio 2 with lower bound -5
    // gives Thickness_1 -10, which is refused. Ratio 1e308 times the FIXED value 0.5 stays finite,
    // but times the FREE bound 3.0 it gives 3e308, which overflows to infinity and is refused. As
    // the cases show, Thickness_0, Thickness_1b and thickness_1 are not taken as thicknesses.
    const std::vector<Case> cases{
        {R"([["Thickness_1", -100.0, -1000.0, -10.0, "FREE"]])", "[]", "Parameters", fitted("1") + "not be negative."},
        {R"([["Thickness_1", 100.0, -1.0, 200.0, "FREE"]])", "[]", "Parameters", fitted("1") + "not be negative."},
        {R"([["Thickness_12", -1.0, -2.0, 0.0, "FIXED"], )" + fittedSetup + "]", "[]", "Parameters",
         fixed("12") + "not be negative."},
        {R"([["Thickness_1", 0.0, 0.0, 200.0, "FREE"]])", "[]", "", ""},
        {R"([["Thickness_0", -5.0, -10.0, 0.0, "FIXED"], ["Thickness_1b", -5.0, -10.0, 0.0, "FIXED"],
             ["thickness_1", -5.0, -10.0, 0.0, "FIXED"], ["RBS_calibrationOffset", -10.0, -50.0, 50.0, "FREE"]])",
         "[]", "", ""},
        // A fixed value is all the fit takes.
        {R"([["Thickness_2", 5000.0, -1.0, 10000.0, "FIXED"], )" + fittedSetup + "]", "[]", "", ""},
        {R"([["Thickness_2", 5000.0, -inf, inf, "FIXED"], )" + fittedSetup + "]", "[]", "", ""},
        {R"([["Thickness_2", inf, 500.0, inf, "FIXED"], )" + fittedSetup + "]", "[]", "Parameters",
         fixed("2") + "be a finite number."},
        {R"([["Thickness_2", 5000.0, 500.0, inf, "FREE"]])", "[]", "Parameters", fitted("2") + "be finite numbers."},
        // A finite thickness of any size is a layer: a substrate may be given as 1e308 thick.
        {R"([["Thickness_2", 1e308, 0.0, 1.7e308, "FREE"]])", "[]", "", ""},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_1"], [2.0], 10.0, "FREE", -5.0, 20.0]])",
         "Parameter_constraints", throughLink("L", "1", "value and bounds") + "not be negative."},
        {"[" + fittedSetup + "]",
         R"([["L", ["RBS_calibrationOffset", "Thickness_3"], [1.0, -1.0], -10.0, "FREE", -20.0, 0.0]])", "", ""},
        // Concentrations are left to the project check; values links give
        // other parameters are not.
        {R"([["Cons_1_Si", -0.5, -1.0, 1.0, "FIXED"], )" + fittedSetup + "]", "[]", "", ""},
        {R"([["Cons_12_SiO2", 0.5, -0.1, 1.0, "FREE"]])", "[]", "", ""},
        {R"([["Cons_1_Si", 0.5, -1.0, 1.0, "FIXED"], ["Cons_1", -1.0, -2.0, 0.0, "FIXED"], )"
         R"(["Poly_1_Si_0", -1.0, -2.0, 0.0, "FIXED"], )" + fittedSetup + "]", "[]", "", ""},
        {"[" + fittedSetup + "]", R"([["Neg", ["Cons_2_Si"], [-2.0], 2.0, "FIXED", 1.0, 3.0]])", "", ""},
        {"[" + fittedSetup + "]", R"([["Big", ["Cons_2_Si"], [1e308], 2.0, "FIXED", 1.0, 3.0]])",
         "Parameter_constraints",
         "Constraint Big: the concentration Cons_2_Si (the link's value times its ratio) must be finite."},
        {"[" + fittedSetup + "]", R"([["Big", ["RBS_beamEnergy"], [1e308], 0.5, "FREE", 0.1, 3.0]])",
         "Parameter_constraints",
         "Constraint Big: the parameter RBS_beamEnergy (the link's value and bounds times its ratio) must be "
         "finite."},
        {"[" + fittedSetup + "]", R"([["Big", ["RBS_beamEnergy"], [1e308], 0.5, "FIXED", 0.1, 3.0]])", "", ""},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_2"], [-1.0], 5.0, "FREE", 1.0, 10.0]])",
         "Parameter_constraints", throughLink("L", "2", "value and bounds") + "not be negative."},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_2"], [1.0], 5000.0, "FIXED", -1.0, 10000.0]])", "", ""},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_2"], [2.0], 1e308, "FIXED", 0.0, 1e308]])",
         "Parameter_constraints", throughLink("L", "2", "value") + "be finite."},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_2"], [inf], 5000.0, "FIXED", 0.0, 10000.0]])",
         "Parameter_constraints", throughLink("L", "2", "value") + "be finite."},
        {"[" + fittedSetup + "]", R"([["L", ["Thickness_2"], [1.0], 5000.0, "FREE", 500.0, inf]])",
         "Parameter_constraints", throughLink("L", "2", "value and bounds") + "be finite."},
        // The entry of a thickness a link holds is never used: the link's values are checked.
        {R"([["Thickness_2", -5.0, -10.0, inf, "FREE"], )" + fittedSetup + "]",
         R"([["L", ["Thickness_2"], [1.0], 5000.0, "FIXED", 0.0, 10000.0]])", "", ""},
    };
    for (const auto& c : cases) {
        InputConfig config;
        // Both keys go into the Analysis table, with an empty link list where a case has no links.
        const std::string text =
            method + "Parameters = " + c.parameters + "\nParameter_constraints = " + c.links + "\n";
        load(config, "project.toml", text);
        const auto report = config.precheck();
        // A case with no key expects no error, though warnings may still be given.
        if (c.key.empty()) {
            EXPECT_FALSE(report.hasErrors()) << text << describe(report);
            continue;
        }
        // Otherwise exactly one finding is expected: an error under Analysis keyed Parameters or
        // Parameter_constraints, with the full message.
        ASSERT_EQ(report.diagnostics.size(), 1u) << text << describe(report);
        EXPECT_EQ(report.diagnostics[0].level, 1);
        EXPECT_EQ(report.diagnostics[0].section, "Analysis");
        EXPECT_EQ(report.diagnostics[0].key, c.key);
        EXPECT_EQ(report.diagnostics[0].message, c.message);
    }
}
