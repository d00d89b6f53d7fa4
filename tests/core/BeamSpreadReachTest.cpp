// The beam spread a fit may hand the "SIMNRA" simulator, held to what the
// engine simulates at the beam energy the fit may hand it with, on the
// SIMNRA example map with its Parameters edited.
#include "config/InputConfig.h"
#include "core/ProjectCheck.h"
#include "tests/config/ScratchFolder.h"
#include "tests/examples/BundledExampleCopy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::testing {
namespace {

const std::string kLimitReason =
    " keV there. The cross section is averaged over the spread at energies two standard deviations around the beam "
    "energy, which must stay within a quarter of it.";

// The finding for a spread that reaches past what the energy allows.
std::string tooWide(const std::string& method, const std::string& spread, const std::string& spreadSource,
                    const std::string& energy, const std::string& energySource, const std::string& limit) {
    // Builds the full finding text. Each number is given as the printed text the check produces,
    // for example "588.75" and not a double, so formatting is checked too.
    return "Method " + method + ": the beam spread " + method + "_beamSpread may reach " + spread + " keV (" +
           spreadSource + "), wider than the \"SIMNRA\" simulator simulates at the beam energy " + method +
           "_beamEnergy may take, " + energy + " keV (" + energySource + "): at most " + limit + kLimitReason;
}

// The finding for a model parameter that no Parameters row or link supplies.
std::string missing(const std::string& parameter) {
    return "Missing parameter '" + parameter +
           "': the model has this parameter, and neither a row of Parameters nor a link gives its value.";
}

// Reads the file as raw bytes, so line endings stay as they are in the example.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with each line that starts with a key of `edits` replaced by its
// value (removed when the value is empty).
std::string edited(const std::string& text, const std::vector<std::pair<std::string, std::string>>& edits) {
    // A prefix test through rfind at position 0. Edits are applied in order, so a replacement may
    // itself be matched by a later edit.
    std::istringstream lines(text);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [start, replacement] : edits) {
            if (line.rfind(start, 0) == 0) line = replacement;
        }
        // Every empty line is dropped, including blank lines already in the example, not only the
        // removed rows. A replacement holding "\n" becomes two lines.
        if (!line.empty()) result += line + "\n";
    }
    return result;
}

}  // namespace

TEST(BeamSpreadReach, ASpreadPastWhatTheEngineSimulatesIsRefusedByName) {
    const BundledExampleCopy example(kSimnraMapExample);
    // The example is copied to a scratch folder and made the current folder, so relative paths
    // such as edited.toml resolve inside the copy.
    ScopedCurrentFolder inExample(example.path());
    const std::string project = readText("simnra_map.toml");
    const std::string spread165 = "    [\"RBS165_beamSpread\"";
    const std::string energy165 = "    [\"RBS165_beamEnergy\"";
    const std::string spread135 = "    [\"RBS135_beamSpread\"";
    // In the link case, link Spread may reach its upper bound of 300. RBS165 gets 300 × 1.0 = 300,
    // within 588.75. RBS135 gets 300 × 2.0 = 600, past the limit, so it is the only finding. In
    // the case where both methods are past the limit, RBS135 is listed before RBS165, and since
    // the lists are compared in order, that order is checked as well.
    const struct {
        const char* title;
        std::vector<std::pair<std::string, std::string>> edits;
        std::vector<std::pair<std::string, std::string>> findings;  // key, message
    } cases[] = {
        {"the map as it ships", {}, {}},
        {"a free spread's upper bound past the limit at 2 MeV",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"],"}},
         {{"Parameters", tooWide("RBS165", "700", "its upper bound", "2000", "its value", "588.75")}}},
        {"a free spread within it", {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 580.0, \"FREE\"],"}}, {}},
        {"a fixed spread past it",
         {{spread165, "    [\"RBS165_beamSpread\", 700.0, 0.0, 800.0, \"FIXED\"],"}},
         {{"Parameters", tooWide("RBS165", "700", "its value", "2000", "its value", "588.75")}}},
        {"a fixed spread whose bound lies past it, never reached",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 800.0, \"FIXED\"],"}},
         {}},
        {"a free energy whose lower bound narrows the limit",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 580.0, \"FREE\"],"},
          {energy165, "    [\"RBS165_beamEnergy\", 2000.0, 1600.0, 2100.0, \"FREE\"],"}},
         {{"Parameters", tooWide("RBS165", "580", "its upper bound", "1600", "its lower bound", "471")}}},
        // A project without the rows is refused for them too, once nothing
        // else refuses it; the reach is judged on the values a fit would take.
        {"an energy left out: the reference file's",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"],"}, {energy165, ""}},
         {{"Parameters", tooWide("RBS165", "700", "its upper bound", "2000", "the reference file's", "588.75")}}},
        {"a spread left out: the reference file's 0",
         {{spread165, ""}, {energy165, ""}},
         {{"Parameters", missing("RBS165_beamEnergy")}, {"Parameters", missing("RBS165_beamSpread")}}},
        {"a spread of 0 at any energy",
         {{spread165, "    [\"RBS165_beamSpread\", 0.0, 0.0, 10.0, \"FIXED\"],"},
          {energy165, "    [\"RBS165_beamEnergy\", 2000.0, 10.0, 2100.0, \"FREE\"],"}},
         {}},
        {"spreads set by a link",
         {{"Parameters = [", "Parameter_constraints = [[\"Spread\", [\"RBS165_beamSpread\", \"RBS135_beamSpread\"], "
                             "[1.0, 2.0], 100.0, \"FREE\", 0.0, 300.0]]\nParameters = ["}},
         {{"Parameter_constraints",
           tooWide("RBS135", "600", "the upper bound of link Spread times its ratio", "2000", "its value",
                   "588.75")}}},
        {"a method of the Dummy simulator, which has no such limit",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"],"},
          {"Simulator = \"SIMNRA\"", "Simulator = \"Dummy\""}},
         {}},
        {"both methods past it",
         {{spread165, "    [\"RBS165_beamSpread\", 5.0, 0.0, 700.0, \"FREE\"],"},
          {spread135, "    [\"RBS135_beamSpread\", 600.0, 0.0, 700.0, \"FIXED\"],"}},
         {{"Parameters", tooWide("RBS135", "600", "its value", "2000", "its value", "588.75")},
          {"Parameters", tooWide("RBS165", "700", "its upper bound", "2000", "its value", "588.75")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from the unedited project text, so edits never accumulate across cases.
        std::ofstream("edited.toml", std::ios::binary | std::ios::trunc) << edited(project, c.edits);
        InputConfig config;
        // Loading must succeed, so any finding comes from the pre-fit check, not from reading the
        // file.
        ASSERT_FALSE(config.loadConfig("edited.toml").hasErrors());
        std::vector<std::pair<std::string, std::string>> findings;
        // Every finding must be a level 1 diagnostic in the Analysis section. The key and message
        // are compared as an ordered list.
        for (const Diagnostic& d : checkProjectBeforeFit(config).findings()) {
            EXPECT_EQ(d.level, 1);
            EXPECT_EQ(d.section, "Analysis");
            findings.emplace_back(d.key, d.message);
        }
        EXPECT_EQ(findings, c.findings);
    }
}

}  // namespace dorvane::testing
