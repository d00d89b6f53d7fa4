/*
 * Tests the checks that each section runs across several keys after every key's own rule.
 * LayerModelConfig compares its per-layer lists with NumberOfLayers and requires species in each
 * composition. FitConfig compares Pipeline with MaxEvals and bounds Nparallels x Nthreads.
 * AnalysisConfig checks the sample list, its folders, parameter bounds and constraints. A key
 * absent from a set is checked as stored. A value refused by its own rule or by a cross-check is
 * not stored, and warnings never block storing.
 */
#include "config/AnalysisConfig.h"
#include "config/FitConfig.h"
#include "config/LayerModelConfig.h"

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

using Ints = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;
using Bools = std::vector<bool>;

std::vector<std::string> keysOf(const ValidationReport& report) {
    std::vector<std::string> keys;
    for (const auto& d : report.diagnostics) keys.push_back(d.key);
    return keys;
}

std::vector<std::string> messagesOf(const ValidationReport& report) {
    std::vector<std::string> messages;
    for (const auto& d : report.diagnostics) messages.push_back(d.message);
    return messages;
}

// Builds the eight per-layer lists, each with n consistent entries, so that a test can spoil
// exactly one of them. NumberOfLayers is added by the caller.
SettingMap layerLists(std::size_t n) {
    return {{"ThicknessPerLayer", Ints(n, 100)},      {"ElementsPerLayer", Strings(n, "Si:1")},
            {"N_sublayers", Ints(n, 1)},              {"Discretization_scaling", Strings(n, "Log")},
            {"Parameterization", Strings(n, "Constant")}, {"Parameterization_Degree", Ints(n, 0)},
            {"UseLayerRoughness", Bools(n, false)},   {"UseLayerPorosity", Bools(n, false)}};
}

// The order in which the layer cross-check reports lists; the expected key sequences below depend
// on it.
const std::vector<std::string> kLayerListOrder{"ThicknessPerLayer",      "ElementsPerLayer", "N_sublayers",
                                               "Discretization_scaling", "Parameterization", "Parameterization_Degree",
                                               "UseLayerRoughness",      "UseLayerPorosity"};

}  // namespace

TEST(LayersCrossCheck, EveryListMustHaveOneEntryPerLayer) {
    LayerModelConfig layers;
    // The count's own rule rejects 0, so the cross-check compares the empty
    // lists with the stored count and keeps them out as well.
    SettingMap none = layerLists(0);
    none["NumberOfLayers"] = std::int64_t{0};
    const auto empty = layers.set(none, false);
    std::vector<std::string> expected{"NumberOfLayers"};
    expected.insert(expected.end(), kLayerListOrder.begin(), kLayerListOrder.end());
    EXPECT_EQ(keysOf(empty), expected);
    EXPECT_EQ(std::get<Ints>(layers.get("ThicknessPerLayer")), Ints{5000});

    LayerModelConfig twoLayers;
    SettingMap two = layerLists(2);
    two["NumberOfLayers"] = std::int64_t{2};
    two["ThicknessPerLayer"] = Ints{1, 2, 3};
    two["UseLayerPorosity"] = Bools{true};
    // With two layers, only the three-entry thickness list and the one-entry porosity list are
    // reported. The other lists pass and are stored, as N_sublayers {1, 1} shows.
    const auto report = twoLayers.set(two, false);
    EXPECT_EQ(keysOf(report), (std::vector<std::string>{"ThicknessPerLayer", "UseLayerPorosity"}));
    for (const auto& message : messagesOf(report)) EXPECT_EQ(message, "Length must match NumberOfLayers.");
    EXPECT_EQ(std::get<Ints>(twoLayers.get("ThicknessPerLayer")), Ints{5000}) << "a list with an error is not stored";
    EXPECT_EQ(std::get<Ints>(twoLayers.get("N_sublayers")), (Ints{1, 1}));
}

TEST(LayersCrossCheck, ChangingOnlyTheCountChecksTheStoredLists) {
    LayerModelConfig layers;
    // The stored one-entry lists are measured against the new count of 3, so all eight are
    // reported. The count itself passed, so a lenient set stores it, while a strict one keeps the
    // default 1.
    const auto report = layers.set({{"NumberOfLayers", std::int64_t{3}}}, false);
    EXPECT_EQ(keysOf(report), kLayerListOrder);
    EXPECT_EQ(std::get<std::int64_t>(layers.get("NumberOfLayers")), 3);

    LayerModelConfig strict;
    strict.set({{"NumberOfLayers", std::int64_t{3}}}, true);
    EXPECT_EQ(std::get<std::int64_t>(strict.get("NumberOfLayers")), 1);
}

TEST(LayersCrossCheck, AListOfTheWrongKindIsNotCheckedAsTheStoredList) {
    LayerModelConfig layers;
    // Parameterization gets only its kind error. The stored one-entry list that takes its place is
    // not blamed for failing to match the count of 2.
    const auto report =
        layers.set({{"NumberOfLayers", std::int64_t{2}}, {"Parameterization", Ints{1, 2}}}, false);
    // The own-rule error of Parameterization, then every other stored
    // one-layer list against the new count; never an exception.
    std::vector<std::string> expected{"Parameterization"};
    for (const auto& key : kLayerListOrder) {
        if (key != "Parameterization") expected.push_back(key);
    }
    EXPECT_EQ(keysOf(report), expected);
    EXPECT_EQ(report.diagnostics[0].message, "Expected string list for key 'Parameterization'.");
    EXPECT_EQ(std::get<Strings>(layers.get("Parameterization")), Strings{"Erf-polynomial"});
}

// A list its own rule refuses gets that one error: the stored list the
// count check would see instead is not what was given, and "Length must match
// NumberOfLayers" would blame a list of the right length.
TEST(LayersCrossCheck, ARefusedListGetsOnlyItsOwnError) {
    const struct {
        const char* key;
        SettingValue value;
        const char* message;
    } cases[] = {
        {"ThicknessPerLayer", std::string("100, 200"), "Expected int list for key 'ThicknessPerLayer'."},
        {"ThicknessPerLayer", Strings{"100", "200"}, "Expected int list for key 'ThicknessPerLayer'."},
        {"ThicknessPerLayer", Ints{100, -1}, "List element out of range."},
        {"ElementsPerLayer", 3.5, "Expected string list for key 'ElementsPerLayer'."},
        {"Discretization_scaling", Strings{"Log", "Cubic"}, "List contains invalid choice."},
        {"UseLayerPorosity", Ints{0, 1}, "Expected bool list for key 'UseLayerPorosity'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        LayerModelConfig layers;
        SettingMap two = layerLists(2);
        two["NumberOfLayers"] = std::int64_t{2};
        // Each case replaces one list in an otherwise consistent two-layer set. The cases cover a
        // string in place of a list, text where integers belong, a negative thickness, a float, an
        // unknown choice, and integers where booleans belong. The count of 2 is still stored.
        two[c.key] = c.value;
        const auto report = layers.set(two, false);
        ASSERT_EQ(report.diagnostics.size(), 1u) << report.diagnostics.back().key << ": "
                                                 << report.diagnostics.back().message;
        EXPECT_EQ(report.diagnostics[0].key, c.key);
        EXPECT_EQ(report.diagnostics[0].message, c.message);
        EXPECT_EQ(std::get<std::int64_t>(layers.get("NumberOfLayers")), 2);
    }
}

// A layer whose composition names no species has nothing to simulate, and
// every point of a fit would fail on it: the compositions are refused with
// one finding that names every such layer.
TEST(LayersCrossCheck, ALayerWithoutSpeciesIsRefusedNamingIt) {
    // Blank entries and lone commas count as naming no species. Layers are numbered from 1. A run
    // of consecutive layers is written with "to" and the last two items are joined with "and", as
    // "2 and 4 to 7". The refused compositions leave the default list in place.
    const std::string entryIs = "; a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.";
    const struct {
        Strings compositions;
        std::string message;
    } cases[] = {
        {{"Si:1", ""}, "Layer 2 has no species" + entryIs},
        {{" ", "O:1", ",", ""}, "Layers 1, 3 and 4 have no species" + entryIs},
        {{"Si:1", "", "O:1", " , ", "", "", "", "Au:1"}, "Layers 2 and 4 to 7 have no species" + entryIs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LayerModelConfig layers;
        SettingMap values = layerLists(c.compositions.size());
        values["NumberOfLayers"] = static_cast<std::int64_t>(c.compositions.size());
        values["ElementsPerLayer"] = c.compositions;
        const auto report = layers.set(values, false);
        EXPECT_EQ(keysOf(report), std::vector<std::string>{"ElementsPerLayer"});
        EXPECT_EQ(messagesOf(report), std::vector<std::string>{c.message});
        EXPECT_EQ(std::get<Strings>(layers.get("ElementsPerLayer")), Strings{"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2"});
    }
}

TEST(FitCrossCheck, PipelineAndMaxEvalsMustMatch) {
    FitConfig fit;
    // Three Pipeline stages against two MaxEvals entries give one error, filed under Pipeline.
    // MaxEvals is still stored, while Pipeline keeps its default.
    const auto report =
        fit.set({{"Pipeline", Strings{"JADE", "DA", "CMAES"}}, {"MaxEvals", Ints{10, 20}}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].key, "Pipeline");
    EXPECT_EQ(report.diagnostics[0].message, "Pipeline and MaxEvals must have the same length.");
    EXPECT_EQ(std::get<Ints>(fit.get("MaxEvals")), (Ints{10, 20}));
    EXPECT_EQ(std::get<Strings>(fit.get("Pipeline")), (Strings{"ARRDE", "L-BFGS-B"}));

    // Two empty lists have equal length and are accepted.
    EXPECT_TRUE(fit.set({{"Pipeline", Strings{}}, {"MaxEvals", Ints{}}}, false).diagnostics.empty());
}

// Every solver worker simulates each method on Nthreads threads of its own; a
// batch that asks for more threads than a system gives cannot start.
TEST(FitCrossCheck, SimulatorThreadsPerMethodAreBounded) {
    // errorKeys lists the keys that are refused. The product uses Nparallels capped at 64, so
    // 100000 x 16 counts as 64 x 16 = 1024 and passes. 3 x 342 = 1026 blames both keys. When
    // Nthreads alone exceeds 1024, as with 1025, only Nthreads is blamed.
    struct Case {
        std::int64_t parallels;
        std::int64_t threads;
        Strings errorKeys;  // empty: accepted
        std::string message;
    };
    const std::string bound = " simulator threads per measurement method; at most 1024 can be started "
                              "(Nparallels counts up to 64).";
    const Case cases[] = {
        {4, 10, {}, ""},
        {64, 16, {}, ""},
        {1, 1024, {}, ""},
        {100000, 16, {}, ""},  // the batch caps the solvers at 64
        {3, 342, {"Nthreads", "Nparallels"}, "Nparallels x Nthreads = 3 x 342" + bound},
        {64, 300, {"Nthreads", "Nparallels"}, "Nparallels x Nthreads = 64 x 300" + bound},
        {100000, 100000, {"Nthreads"}, "Nparallels x Nthreads = 64 x 100000" + bound},
        {1, 1025, {"Nthreads"}, "Nparallels x Nthreads = 1 x 1025" + bound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parallels) + " x " + std::to_string(c.threads));
        FitConfig fit;
        const auto report = fit.set({{"Nparallels", c.parallels}, {"Nthreads", c.threads}}, false);
        EXPECT_EQ(keysOf(report), c.errorKeys);
        for (const std::string& message : messagesOf(report)) EXPECT_EQ(message, c.message);
        const bool accepted = c.errorKeys.empty();
        // 10 and 4 are the defaults that a refused key falls back to.
        EXPECT_EQ(std::get<std::int64_t>(fit.get("Nthreads")), accepted ? c.threads : 10);
        const bool parallelsKept = accepted || c.errorKeys.size() == 1;
        EXPECT_EQ(std::get<std::int64_t>(fit.get("Nparallels")), parallelsKept ? c.parallels : 4);
    }
}

// A set that changes only one of the two keys is checked against the other
// as stored, and the changed one is kept out.
TEST(FitCrossCheck, RaisingEitherKeyAloneIsCheckedAgainstTheOther) {
    FitConfig fit;
    // 1 x 1000 fits. Raising Nparallels alone to 2 gives 2 x 1000 > 1024, so it stays at 1. After
    // 64 x 10 = 640 is accepted, Nthreads 17 gives 64 x 17 = 1088 and is refused.
    ASSERT_FALSE(fit.set({{"Nparallels", std::int64_t{1}}, {"Nthreads", std::int64_t{1000}}}, false).hasErrors());
    EXPECT_TRUE(fit.set({{"Nparallels", std::int64_t{2}}}, false).hasErrors());
    EXPECT_EQ(std::get<std::int64_t>(fit.get("Nparallels")), 1);
    ASSERT_FALSE(fit.set({{"Nthreads", std::int64_t{10}}, {"Nparallels", std::int64_t{64}}}, false).hasErrors());
    EXPECT_TRUE(fit.set({{"Nthreads", std::int64_t{17}}}, false).hasErrors());
    EXPECT_EQ(std::get<std::int64_t>(fit.get("Nthreads")), 10);
}

// The members are initialised in order: scratch must exist before TMPDIR and the fallback path are
// derived from it. The fallback is the Dorvane folder inside the temporary folder.
class AnalysisCrossCheck : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Point the temporary folder into the scratch folder so that the fallback
    // folder's presence is under the test's control.
    ScopedEnvironment tmpdir{"TMPDIR", scratch.path().string()};
    std::string fallback = (scratch.path() / "Dorvane").string();

    // Both folders point at an existing folder, so the folder checks add nothing to the findings
    // of other keys.
    SettingMap existingFolders() const {
        return {{"Spectrum_dir", scratch.path().string()}, {"Result_dir", scratch.path().string()}};
    }
};

TEST_F(AnalysisCrossCheck, SampleListAgainstCount) {
    AnalysisConfig analysis;
    SettingMap batch = existingFolders();
    batch["Sample_list"] = Strings{};
    batch["Number_of_samples"] = std::int64_t{5};
    // An empty Sample_list is not compared with the count. Three names against a count of 2 give
    // only a warning, filed under Sample_list.
    EXPECT_TRUE(analysis.set(batch, false).diagnostics.empty());

    batch["Sample_list"] = Strings{"a", "b", "c"};
    batch["Number_of_samples"] = std::int64_t{2};
    const auto report = analysis.set(batch, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].key, "Sample_list");
    EXPECT_EQ(report.diagnostics[0].message, "Sample_list size does not match Number_of_samples.");
}

TEST_F(AnalysisCrossCheck, UnsetFolderFallsBackWithAWarningWhenTheFallbackIsMissing) {
    AnalysisConfig analysis;
    ::testing::internal::CaptureStdout();
    // An empty Spectrum_dir falls back to the fallback folder. While that folder is missing, a
    // line is printed and a warning is given, yet the fallback is still stored. Once the folder
    // exists, the same set is silent.
    const auto report = analysis.set({{"Spectrum_dir", std::string()}, {"Result_dir", scratch.path().string()}}, false);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "[AnalysisConfig] Path check failed for Spectrum_dir: " + fallback + "\n");
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].key, "Spectrum_dir");
    EXPECT_EQ(report.diagnostics[0].message, "Path invalid or not set; using " + fallback);
    EXPECT_EQ(std::get<std::string>(analysis.get("Spectrum_dir")), fallback);

    fs::create_directories(fallback);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(analysis.set({{"Spectrum_dir", std::string()}}, false).diagnostics.empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::get<std::string>(analysis.get("Spectrum_dir")), fallback);
}

TEST_F(AnalysisCrossCheck, ConfiguredFolderIsKeptEvenWhenMissing) {
    AnalysisConfig analysis;
    const std::string missing = (scratch.path() / "not-yet").string();
    const std::string folder = scratch.path().string();
    // A configured folder that does not exist yet gives no finding and is stored as given.
    EXPECT_TRUE(analysis.set({{"Result_dir", missing}, {"Spectrum_dir", folder}}, false).diagnostics.empty());
    EXPECT_EQ(std::get<std::string>(analysis.get("Result_dir")), missing);
}

// A folder that cannot be examined is said so in a warning naming the key,
// and its value is stored as for a missing folder: an error would keep the
// project's folder out and the next save would lose it. The other checks of
// the section still run.
TEST_F(AnalysisCrossCheck, AFolderThatCannotBeExaminedIsKeptWithAWarning) {
    AnalysisConfig analysis;
    // A 300-character name exceeds the file name limit, so examining the folder fails with the
    // system's "File name too long" text.
    const std::string tooLong = (scratch.path() / std::string(300, 'd')).string();
    SettingMap batch = existingFolders();
    batch["Spectrum_dir"] = tooLong;
    // An out-of-bounds parameter is added to show that the remaining checks still run: its warning
    // comes second.
    batch["Parameters"] = std::vector<ParameterEntry>{{"high", 3, 0, 2, "FREE"}};
    const auto report = analysis.set(batch, false);
    ASSERT_EQ(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].key, "Spectrum_dir");
    EXPECT_EQ(report.diagnostics[0].message, "The folder cannot be examined (File name too long): " + tooLong);
    EXPECT_EQ(report.diagnostics[1].message, "Value out of bounds for high");
    EXPECT_EQ(std::get<std::string>(analysis.get("Spectrum_dir")), tooLong);
}

// TMPDIR naming no folder leaves the system's own temporary folder.
TEST(AnalysisDefaults, ATemporaryFolderThatIsNoFolderLeavesTheSystemOne) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("not-a-folder", "x");
    // The defaults fall back to /tmp, with Result_dir in its Dorvane folder.
    ScopedEnvironment tmpdir{"TMPDIR", file.string()};
    const AnalysisConfig analysis;
    EXPECT_EQ(std::get<std::string>(analysis.get("Spectrum_dir")), "/tmp");
    EXPECT_EQ(std::get<std::string>(analysis.get("Result_dir")), "/tmp/Dorvane");
}

TEST_F(AnalysisCrossCheck, ParameterBoundsWarnPerParameter) {
    AnalysisConfig analysis;
    SettingMap batch = existingFolders();
    // The bounds include their ends: values equal to lower or upper give nothing, including the
    // FIXED one. Warnings follow list order, and all four entries are stored.
    batch["Parameters"] = std::vector<ParameterEntry>{
        {"atLower", 0, 0, 2, "FREE"}, {"low", -1, 0, 2, "FREE"}, {"atUpper", 2, 0, 2, "FIXED"}, {"high", 3, 0, 2, "FREE"}};
    const auto report = analysis.set(batch, false);
    EXPECT_EQ(messagesOf(report), (std::vector<std::string>{"Value out of bounds for low", "Value out of bounds for high"}));
    EXPECT_EQ(std::get<std::vector<ParameterEntry>>(analysis.get("Parameters")).size(), 4u) << "warnings do not block";
}

TEST_F(AnalysisCrossCheck, Constraints) {
    struct Case {
        std::vector<ParameterConstraint> constraints;
        std::vector<std::string> messages;
    };
    // The record check refuses L1's two names with one ratio, so the cross-check sees the stored
    // empty list. Further cases show that a repeated name counts within one constraint as well as
    // across two. Values of 5 and -1 fall outside [0, 2]. Every finding is filed under
    // Parameter_constraints.
    const std::vector<Case> cases{
        {{{"L1", {"a", "b"}, {1}, 1, 0, 2, "FREE"}, {"L2", {"c"}, {1}, 9, 0, 2, "FREE"}},
         // From the record check; the cross-check then sees the stored, empty list.
         {"Constraint L1 parameters/ratios size mismatch."}},
        {{{"L1", {"a"}, {1}, 1, 0, 2, "FREE"}, {"L1", {"b"}, {1}, 1, 0, 2, "FREE"}},
         {"Duplicate constraint name: L1"}},
        {{{"L1", {"a", "a"}, {1, 1}, 1, 0, 2, "FREE"}}, {"Parameter a appears in multiple constraints."}},
        {{{"L1", {"a"}, {1}, 1, 0, 2, "FREE"}, {"L2", {"b", "a"}, {1, 1}, 1, 0, 2, "FREE"}},
         {"Parameter a appears in multiple constraints."}},
        {{{"L1", {"a"}, {1}, 5, 0, 2, "FREE"}, {"L2", {"b"}, {1}, -1, 0, 2, "FREE"}},
         {"Value out of bounds for L1", "Value out of bounds for L2"}},
        // A record error earlier in the same call stops the bound warnings.
        {{{"L1", {"a"}, {1}, 5, 0, 2, "FREE"}, {"L2", {"b"}, {1}, 1, 0, 2, "open"}},
         {"Constraint L2 status must be FIXED or FREE."}},
    };
    for (const auto& c : cases) {
        AnalysisConfig analysis;
        SettingMap batch = existingFolders();
        batch["Parameter_constraints"] = c.constraints;
        const auto report = analysis.set(batch, false);
        EXPECT_EQ(messagesOf(report), c.messages);
        for (const auto& d : report.diagnostics) EXPECT_EQ(d.key, "Parameter_constraints");
    }
}
