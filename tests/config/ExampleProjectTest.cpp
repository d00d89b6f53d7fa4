/*
 * Runs the shipped demo project through InputConfig. It must load and precheck without
 * diagnostics, have a spectrum file for each sample and method, and survive a save and reload both
 * as a plain file and under "Config" in a project document. It must also copy by value. The
 * fixture points APPDATA and TMPDIR at a scratch folder, installs the demo's parser definition
 * there, changes into a copy of the demo and loads demo.toml, so each test starts from config and
 * the report in loaded.
 */
#include "config/InputConfig.h"
#include "config/ParserDefinitions.h"

#include "tests/config/ScratchFolder.h"
#include "tests/config/SettingValueEquality.h"
#include "tests/examples/BundledExampleCopy.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;

// Joins the diagnostics one per line as section.key: message, for failure output.
std::string describe(const ValidationReport& report) {
    std::string text;
    for (const auto& d : report.diagnostics) text += d.section + "." + d.key + ": " + d.message + "\n";
    return text;
}

// Compares the five sections by value through sameValues; sourcePath is not compared here.
void expectSameConfig(const InputConfig& a, const InputConfig& b) {
    EXPECT_TRUE(sameValues(a.layers.all(), b.layers.all())) << "Layers";
    EXPECT_TRUE(sameValues(a.fit.all(), b.fit.all())) << "Fit";
    EXPECT_TRUE(sameValues(a.optimizer.all(), b.optimizer.all())) << "Optimizer";
    EXPECT_TRUE(sameValues(a.iba.all(), b.iba.all())) << "IBA";
    EXPECT_TRUE(sameValues(a.analysis.all(), b.analysis.all())) << "Analysis";
}

// The demo project as a user runs it: from its own folder (a copy of what
// it ships), with its parser definition installed in the user's folder.
class ExampleProject : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // SetUp installs the parser definition under APPDATA's Dorvane/formats; pointing APPDATA and
    // TMPDIR at the scratch folder keeps the user folder and temporary files inside it.
    ScopedEnvironment appData{"APPDATA", scratch.path().string()};
    ScopedEnvironment tmpdir{"TMPDIR", scratch.path().string()};
    const BundledExampleCopy demo{kDemoExample};
    std::optional<ScopedCurrentFolder> here;
    InputConfig config;

    void SetUp() override {
        fs::create_directories(scratch.path() / "Dorvane" / "formats");
        fs::copy_file(demo.path() / "parsers" / "demo-two-column.toml",
                      scratch.path() / "Dorvane" / "formats" / "demo-two-column.toml");
        // Emplaced only after the parser is installed; the optional keeps the folder change in
        // force until the fixture ends.
        here.emplace(demo.path());
        ::testing::internal::CaptureStdout();
        // The loader's printout to stdout is captured and discarded to keep it out of the test
        // log.
        loaded = config.loadConfig((demo.path() / "demo.toml").string());
        ::testing::internal::GetCapturedStdout();
    }

    ValidationReport loaded;
};

}  // namespace

TEST_F(ExampleProject, LoadsAndPrechecksClean) {
    EXPECT_TRUE(loaded.diagnostics.empty()) << describe(loaded);
    const ValidationReport checked = config.precheck();
    EXPECT_TRUE(checked.diagnostics.empty()) << describe(checked);

    EXPECT_EQ(std::get<std::int64_t>(config.layers.get("NumberOfLayers")), 2);
    const TablePtr& methods = std::get<TablePtr>(config.iba.get("Methods"));
    ASSERT_EQ(methods->map.size(), 2u);
    // Index 14 is the SettingIBAMethod alternative that EverySampleHasASpectrumPerMethod reads
    // each method as.
    for (const auto& [name, method] : methods->map) EXPECT_EQ(method.index(), 14u) << name;
    EXPECT_EQ(std::get<std::vector<ParameterConstraint>>(config.analysis.get("Parameter_constraints")).size(), 1u);
    EXPECT_EQ(std::get<std::vector<SelectionMethodEntry>>(config.analysis.get("Sample_selection_method")).size(), 2u);

    // The project overrides one ARRDE setting and keeps the others.
    const auto& arrde = std::get<TablePtr>(std::get<TablePtr>(config.optimizer.get("Methods"))->map.at("ARRDE"))->map;
    EXPECT_EQ(std::get<std::int64_t>(arrde.at("population_size")), 20);
    EXPECT_EQ(std::get<std::string>(arrde.at("bound_strategy")), "reflect-random");
}

TEST_F(ExampleProject, EverySampleHasASpectrumPerMethod) {
    const fs::path spectra = std::get<std::string>(config.analysis.get("Spectrum_dir"));
    const auto& samples = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
    // Number_of_samples must agree with the list; at least three samples make the loop below cover
    // several.
    EXPECT_EQ(static_cast<std::int64_t>(samples.size()), std::get<std::int64_t>(config.analysis.get("Number_of_samples")));
    ASSERT_GE(samples.size(), 3u);
    for (const auto& sample : samples) {
        for (const auto& [name, method] : std::get<TablePtr>(config.iba.get("Methods"))->map) {
            // A spectrum file is named sample + "_" + File_Suffix in Spectrum_dir, e.g. sample
            // "S1" with suffix "RBS.txt" needs "S1_RBS.txt".
            const auto& suffix = std::get<std::string>(std::get<SettingIBAMethod>(method).map.at("File_Suffix"));
            EXPECT_TRUE(fs::is_regular_file(spectra / (sample + "_" + suffix))) << sample << " " << name;
        }
    }
}

TEST_F(ExampleProject, SavesAndReloadsEqual) {
    const fs::path saved = scratch.path() / "saved.toml";
    ASSERT_TRUE(config.save(saved.string()));
    InputConfig reloaded;
    ::testing::internal::CaptureStdout();
    const auto report = reloaded.loadConfig(saved.string());
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(report.diagnostics.empty()) << describe(report);
    expectSameConfig(config, reloaded);

    // The desktop program's project form: the table under "Config", beside its results.
    const fs::path project = scratch.path() / "project.dorv";
    {
        toml::table document;
        document.insert_or_assign("Config", config.toTomlTable());
        document.insert_or_assign("BatchResults", toml::array{});
        // The inner scope closes the stream, so the document is flushed before loadConfig reads
        // it.
        std::ofstream(project) << document;
    }
    InputConfig fromProject;
    ::testing::internal::CaptureStdout();
    // loadConfig finds the settings under the "Config" table; the "BatchResults" array beside them
    // draws no diagnostic.
    EXPECT_TRUE(fromProject.loadConfig(project.string()).diagnostics.empty());
    ::testing::internal::GetCapturedStdout();
    expectSameConfig(config, fromProject);
}

TEST_F(ExampleProject, CopyIsEqualAndIndependent) {
    InputConfig copy;
    copy.copyFrom(config);
    expectSameConfig(config, copy);
    EXPECT_EQ(copy.sourcePath, config.sourcePath);
    // Emptying the original's methods and prechecking it leave the copy with both demo methods, so
    // copyFrom shares no table with the original.
    config.iba.set({{"Methods", std::make_shared<SettingTable>()}}, false);
    config.precheck();
    EXPECT_EQ(std::get<TablePtr>(copy.iba.get("Methods"))->map.size(), 2u);
}
