// The settings dialog's rules that need no widget: key paths, number and
// list texts, regions of interest, ratio lists, sample names, default bounds,
// species symbols, value equality and which changes move a project's spectra
// (its folder, its list, the files its methods read).

#include "config/InputConfig.h"
#include "config/SettingTable.h"
#include "gui/settings/ParameterBounds.h"
#include "gui/settings/SampleListRules.h"
#include "config/SettingValueEquality.h"
#include "gui/settings/SettingsChanges.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/SpeciesSymbolCheck.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dorvane {
namespace {

TEST(KeyPaths, JoinSplitAndContainment) {
    EXPECT_EQ(joinKeyPath("Fit", "Nthreads"), "Fit.Nthreads");
    EXPECT_EQ(joinKeyPath("", "Nthreads"), "Nthreads");
    EXPECT_EQ(joinKeyPath("IBA.Methods.", "RBS"), "IBA.Methods.RBS");
    EXPECT_EQ(splitLastKeyPart("IBA.Methods.RBS.ROIs"), std::make_pair(std::string("IBA.Methods.RBS"), std::string("ROIs")));
    EXPECT_EQ(splitLastKeyPart("ROIs"), std::make_pair(std::string(), std::string()));
    EXPECT_TRUE(isKeyPathWithin("IBA.Methods.RBS.ROIs", "IBA.Methods.RBS"));
    EXPECT_TRUE(isKeyPathWithin("IBA.Methods.RBS", "IBA.Methods.RBS"));
    EXPECT_FALSE(isKeyPathWithin("IBA.Methods.RBS2.ROIs", "IBA.Methods.RBS"));
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(NumberText, ShortestTextReadsBackBitForBit) {
    const double values[] = {0.1 + 0.2, 1e-8, 2.6, 1e11, -0.0, 123456789.0, 5e-324, 1.7976931348623157e308,
                             0.123456789012345678};
    for (double value : values) {
        const std::string text = shortestNumberText(value);
        const auto back = parseNumberText(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_TRUE(sameBits(*back, value)) << text;
    }
    EXPECT_EQ(shortestNumberText(2.5), "2.5");
    EXPECT_EQ(shortestNumberText(5000.0), "5000");
}

TEST(NumberText, RejectsWhatIsNotANumber) {
    for (const char* text : {"", "abc", "1,5", "12x", "--1", " "}) EXPECT_FALSE(parseNumberText(text).has_value()) << text;
    EXPECT_EQ(parseNumberText(" +2.5 "), 2.5);
}

TEST(NumberText, IntegersStayExactAndWholeNumbersOnly) {
    EXPECT_EQ(parseIntegerText("9007199254740993"), 9007199254740993LL);
    EXPECT_EQ(parseIntegerText("-42"), -42);
    EXPECT_EQ(parseIntegerText("1e3"), 1000);
    EXPECT_EQ(parseIntegerText("2000.0"), 2000);
    EXPECT_FALSE(parseIntegerText("2.9").has_value());
    EXPECT_FALSE(parseIntegerText("ten").has_value());
    EXPECT_FALSE(parseIntegerText("1e30").has_value());
}

TEST(ListText, SplitsAtCommasAndTrims) {
    EXPECT_EQ(splitListText("a, b ,c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitListText("1,,2"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(splitListText("1, ,2"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_TRUE(splitListText(",,").empty());
    EXPECT_EQ(joinListText({"a", "b"}), "a, b");
}

TEST(RegionsOfInterest, FormatsCompleteTriplesOnly) {
    EXPECT_EQ(formatRoiList({250, 2200, 1}), "[[250, 2200, 1]]");
    EXPECT_EQ(formatRoiList({0.5, 1000000, 2, 7}), "[[0.5, 1e+06, 2]]");
    EXPECT_EQ(formatRoiList({1, 2}), "[ ]");
    EXPECT_EQ(roiRows({1, 2, 3, 4, 5}), (std::vector<std::vector<double>>{{1, 2, 3}}));
    EXPECT_EQ(scanNumbers("[[20, 380, 1.0], [5e2, 6, 0.5]]"), (std::vector<double>{20, 380, 1, 500, 6, 0.5}));
}

TEST(RatioLists, RoundTripAndIgnoreMalformedParts) {
    const RatioList ratios{{"p2", 1.0}, {"p3", 0.5}};
    EXPECT_EQ(formatRatioList(ratios), "p2=1;p3=0.5");
    EXPECT_EQ(parseRatioList(formatRatioList(ratios)), ratios);
    EXPECT_EQ(parseRatioList("a;b=1=2;c==3; d =x"), (RatioList{{"c", 3.0}, {"d", 0.0}}));
    EXPECT_EQ(formatRatioDisplay(ratios), "[\"p2\" : 1, \"p3\" : 0.5]");
    EXPECT_EQ(formatRatioDisplay({}), "[ ]");
    // Ratios keep every digit through the text.
    const double third = 1.0 / 3.0;
    EXPECT_EQ(parseRatioList(formatRatioList({{"x", third}})).front().second, third);
}

TEST(UniqueNames, CountFromTwo) {
    EXPECT_EQ(uniqueName("IBA", {}), "IBA");
    EXPECT_EQ(uniqueName("IBA", {"IBA"}), "IBA_2");
    EXPECT_EQ(uniqueName("IBA", {"IBA", "IBA_3"}), "IBA_2");
    EXPECT_EQ(uniqueName("IBA", {"IBA", "IBA_2", "IBA_3"}), "IBA_4");
}

TEST(ScanNames, FourthAndSecondFieldFromTheEndAreNumbers) {
    struct Case {
        const char* name;
        bool scan;
    };
    const Case cases[] = {{"Map_0_X_500_Y", true}, {"A_1.5_B_2_C", true}, {"A_B_C", false},
                          {"Map_a_X_500_Y", false}, {"Map_0_X_b_Y", false}, {"S_12abc_X_3_Y", true},
                          {"S_inf_X_nan_Y", true}, {"S_1e999_X_1_Y", false}};
    for (const auto& c : cases) EXPECT_EQ(isScanSampleName(c.name), c.scan) << c.name;
}

TEST(SampleFiles, OneFilePerMethodAndScanNamingChecked) {
    const std::vector<std::string> files{"P_0_X_0_Y_RBS.dat", "P_0_X_0_Y_ERDA.dat", "P_1_X_0_Y_RBS.dat",
                                         "Bad_RBS.dat",       "Bad_ERDA.dat",       "notes.txt"};
    const SampleScan scan = scanSampleFiles(files, {"RBS.dat", "ERDA.dat"}, true);
    EXPECT_EQ(scan.samples, (std::vector<std::string>{"P_0_X_0_Y"}));
    EXPECT_EQ(scan.ignoredFiles, (std::vector<std::string>{"Bad_RBS.dat", "Bad_ERDA.dat"}));

    const SampleScan batch = scanSampleFiles(files, {"RBS.dat", "ERDA.dat"}, false);
    EXPECT_EQ(batch.samples, (std::vector<std::string>{"Bad", "P_0_X_0_Y"}));
    EXPECT_TRUE(batch.ignoredFiles.empty());
}

// A name whose characters cannot be kept is refused before the scan naming
// is looked at, in both positioning modes, and named once for all its files.
TEST(SampleFiles, NamesThatCannotBeKeptAreRefusedOnce) {
    const std::vector<std::string> files{"P_0_X_0_Y_RBS.dat", "P_0_X_0_Y_ERDA.dat", "\xEF\xBB\xBFP_0_X_0_Y_RBS.dat",
                                         "\xEF\xBB\xBFP_0_X_0_Y_ERDA.dat", "Q\x1F_RBS.dat"};
    for (const bool scanCheck : {true, false}) {
        const SampleScan scan = scanSampleFiles(files, {"RBS.dat", "ERDA.dat"}, scanCheck);
        EXPECT_EQ(scan.samples, (std::vector<std::string>{"P_0_X_0_Y"}));
        EXPECT_TRUE(scan.ignoredFiles.empty());
        EXPECT_EQ(scan.refusedNames,
                  (std::vector<std::string>{"Sample name 'Q\\u001F' refused: it contains the control character U+001F",
                                            "Sample name '\\uFEFFP_0_X_0_Y' refused: it starts with the invisible "
                                            "character U+FEFF (byte-order mark), which would be dropped from the name"}));
    }
}

TEST(SampleFingerprint, EmptyIsZeroAndOrderCounts) {
    EXPECT_EQ(sampleListFingerprint({}), (SampleListFingerprint{0, 0}));
    const auto ab = sampleListFingerprint({"a", "b"});
    EXPECT_EQ(ab.count, 2u);
    EXPECT_NE(ab, sampleListFingerprint({"b", "a"}));
    EXPECT_EQ(ab, sampleListFingerprint({"a", "b"}));
}

TEST(DefaultBounds, RulesPerSetupParameterAndNeverUpsideDown) {
    EXPECT_EQ(setupParameterBounds("particlesSr", 1e11), std::make_pair(0.9 * 1e11, 1.1 * 1e11));
    EXPECT_EQ(setupParameterBounds("calibrationOffset", 3.0), std::make_pair(-20.0, 20.0));
    EXPECT_EQ(setupParameterBounds("fwhm", 25.0), std::make_pair(5.0, 50.0));
    for (const char* name : {"particlesSr", "calibrationLinear", "beamEnergy"}) {
        for (double value : {0.0, -2.6, 2950.0}) {
            const auto [lower, upper] = setupParameterBounds(name, value);
            EXPECT_LT(lower, upper) << name << " " << value;
            EXPECT_LE(lower, value);
            EXPECT_GE(upper, value);
        }
    }
}

TEST(DefaultBounds, MethodsFirstThenLayerModel) {
    InputConfig config;
    auto methods = std::make_shared<SettingTable>();
    methods->map["RBS"] = std::make_shared<SettingTable>();
    methods->map["ERDA"] = std::make_shared<SettingTable>();
    config.iba.set({{"Methods", methods}}, false);
    const auto bounds = get_parameter_bounds(config);
    ASSERT_GE(bounds.size(), 14u);
    EXPECT_EQ(bounds[0].name, "ERDA_particlesSr");
    EXPECT_DOUBLE_EQ(bounds[0].lower, 9e10);
    EXPECT_EQ(bounds[7].name, "RBS_particlesSr");
    EXPECT_EQ(bounds[9].name, "RBS_calibrationLinear");
    EXPECT_DOUBLE_EQ(bounds[9].lower, 0.9 * 2.6);
    bool thickness = false;
    for (std::size_t i = 14; i < bounds.size(); ++i) thickness = thickness || bounds[i].name == "Thickness_1";
    EXPECT_TRUE(thickness);
}

TEST(SpeciesSymbols, ElementModeCompoundModeAndUnknowns) {
    struct Case {
        std::string symbol;
        bool compound;
        std::string message;
    };
    const std::string nines(400, '9');
    const std::string tooLarge = "' has the count " + nines + ", which is too large to be read as a number.";
    const Case cases[] = {
        {"Si", false, ""},
        {"C-12", false, ""},
        {"D", false, ""},
        {"SiO2", true, ""},
        {"  ", false, "Symbol cannot be empty."},
        {"O2", false, "Element mode only accepts single elements or isotopes."},
        {"SiO2", false, "Element mode only accepts single elements or isotopes."},
        {"Xx", false, "Unknown element symbol: Xx"},
        {"C-99", false, "Unknown isotope: C-99"},
        // A compound written without counts is read as the engine reads it.
        {"GaN", true, ""},
        {"CsI", true, ""},
        {"GaN", false, "Element mode only accepts single elements or isotopes."},
        {"CO", false, ""},  // cobalt, as the registry reads it
        {"Gan", true, "Unknown element symbol: Gan"},
        // A mass number after the symbol names the isotope the tables hold, in
        // either mode; any other number is a count; H2 and H3 read both ways.
        {"C13", false, ""},
        {"Li6", true, ""},
        {"C60", false, "Element mode only accepts single elements or isotopes."},
        {"C60", true, ""},  // carbon: the tables hold no carbon-60
        {"C-60", true, "Unknown isotope: C-60"},
        {"H2", false, "'H2' may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium."},
        {"H3", true, "'H3' may mean hydrogen or tritium: write H for hydrogen, or T, 3H or H-3 for tritium."},
        {"2H", false, ""},
        {"N2", true, ""},
        // A count beyond the range of a number is named with its formula, in either mode.
        {"O" + nines, false, "'O" + nines + tooLarge},
        {" SiO" + nines + " ", true, "'SiO" + nines + tooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(checkSpeciesSymbol(c.symbol, c.compound), c.message) << c.symbol;
}

TEST(ValueEquality, ComparesContentsNotAddresses) {
    auto a = std::make_shared<SettingTable>();
    auto b = std::make_shared<SettingTable>();
    a->map["x"] = 1e-8;
    b->map["x"] = 1e-8;
    EXPECT_TRUE(sameSettingValue(SettingValue(a), SettingValue(b)));
    b->map["x"] = 2e-8;
    EXPECT_FALSE(sameSettingValue(SettingValue(a), SettingValue(b)));
    EXPECT_FALSE(sameSettingValue(SettingValue(std::int64_t{1}), SettingValue(1.0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(sameSettingValue(SettingValue(nan), SettingValue(nan)));
    const std::vector<ParameterEntry> p{{"a", 1, 0, 2, "FREE"}};
    std::vector<ParameterEntry> q = p;
    EXPECT_TRUE(sameSettingValue(SettingValue(p), SettingValue(q)));
    q[0].status = "free";
    EXPECT_FALSE(sameSettingValue(SettingValue(p), SettingValue(q)));
}

// Another spectrum folder or another sample list moves the project to other
// spectra, and the words say which of them changed; no other change does,
// the sample count included.
TEST(SettingsChanges, SpectraMoveWithTheFolderOrTheSampleList) {
    InputConfig before;
    const auto edited = [&before](const SettingMap& analysis) {
        InputConfig config;
        config.copyFrom(before);
        config.analysis.set(analysis, false);
        return sampleFilesChange(changedSettings(before, config), before);
    };
    const SettingMap otherList{{"Sample_list", std::vector<std::string>{"P1"}}, {"Number_of_samples", std::int64_t{1}}};
    SettingMap both = otherList;
    both["Spectrum_dir"] = std::string("elsewhere");
    EXPECT_EQ(edited({}), "");
    EXPECT_EQ(edited({{"Spectrum_dir", std::string("elsewhere")}}), "change the spectrum folder");
    EXPECT_EQ(edited(otherList), "change the sample list");
    EXPECT_EQ(edited(both), "change the spectrum folder and the sample list");
    EXPECT_EQ(edited({{"Number_of_samples", std::int64_t{7}}}), "");
    EXPECT_EQ(edited({{"Result_dir", std::string("elsewhere")}, {"Restart_mode", std::string("New")}}), "");
    InputConfig otherFit;
    otherFit.copyFrom(before);
    otherFit.fit.set({{"Nthreads", std::int64_t{7}}}, false);
    EXPECT_EQ(sampleFilesChange(changedSettings(before, otherFit), before), "");
}

SettingIBAMethod methodReading(const std::string& suffix, const std::string& simulator = "Dummy",
                               double regionEnd = 380.0) {
    SettingIBAMethod method;
    method.map["File_Suffix"] = suffix;
    method.map["Simulator"] = simulator;
    method.map["ROIs"] = std::vector<std::vector<double>>{{20.0, regionEnd, 1.0}};
    return method;
}

SettingValue methodTable(const std::map<std::string, SettingIBAMethod>& methods) {
    auto table = std::make_shared<SettingTable>();
    for (const auto& [name, method] : methods) table->map[name] = method;
    return table;
}

// A point is the files that end in the methods' suffixes: a change of them
// (a suffix, a method added or deleted) makes other files the points, and
// the words say which; a method's name, regions or simulator leave every
// point's files as they are, and so do two methods that trade their
// suffixes.
TEST(SettingsChanges, SpectraMoveWithTheMethodsFileSuffixes) {
    const std::map<std::string, SettingIBAMethod> project{{"NRA", methodReading("NRA.txt")},
                                                          {"RBS", methodReading("RBS.txt")}};
    struct Case {
        const char* edit;
        std::map<std::string, SettingIBAMethod> methods;
        std::string moved;
    };
    const Case cases[] = {
        {"none", project, ""},
        {"a suffix changed",
         {{"NRA", methodReading("NRA.dat")}, {"RBS", methodReading("RBS.txt")}},
         "change a measurement method's File_Suffix"},
        {"a method added",
         {{"NRA", methodReading("NRA.txt")}, {"RBS", methodReading("RBS.txt")}, {"IBA", methodReading("IBA.txt")}},
         "add a measurement method"},
        {"a method deleted", {{"RBS", methodReading("RBS.txt")}}, "delete a measurement method"},
        {"a method renamed", {{"NRA", methodReading("NRA.txt")}, {"Alpha", methodReading("RBS.txt")}}, ""},
        {"regions changed", {{"NRA", methodReading("NRA.txt", "Dummy", 300.0)}, {"RBS", methodReading("RBS.txt")}},
         ""},
        {"simulator changed", {{"NRA", methodReading("NRA.txt", "SIMNRA")}, {"RBS", methodReading("RBS.txt")}}, ""},
        {"suffixes traded", {{"NRA", methodReading("RBS.txt")}, {"RBS", methodReading("NRA.txt")}}, ""},
    };
    InputConfig before;
    before.iba.set({{"Methods", methodTable(project)}}, false);
    for (const Case& c : cases) {
        InputConfig edited;
        edited.copyFrom(before);
        edited.iba.set({{"Methods", methodTable(c.methods)}}, false);
        EXPECT_EQ(sampleFilesChange(changedSettings(before, edited), before), c.moved) << c.edit;
    }
    // With the folder, both are said.
    InputConfig elsewhere;
    elsewhere.copyFrom(before);
    elsewhere.analysis.set({{"Spectrum_dir", std::string("elsewhere")}}, false);
    elsewhere.iba.set({{"Methods", methodTable({{"NRA", methodReading("NRA.txt")}})}}, false);
    EXPECT_EQ(sampleFilesChange(changedSettings(before, elsewhere), before),
              "change the spectrum folder and delete a measurement method");

    // Compared with the project as it is at Save, not as it was loaded: the
    // suffixes it holds now are the ones the folder is read by.
    InputConfig loaded;
    loaded.copyFrom(before);
    InputConfig edited;
    edited.copyFrom(before);
    edited.iba.set({{"Methods", methodTable({{"NRA", methodReading("NRA.dat")}, {"RBS", methodReading("RBS.txt")}})}},
                   false);
    InputConfig meanwhile;
    meanwhile.copyFrom(edited);
    EXPECT_EQ(sampleFilesChange(changedSettings(loaded, edited), meanwhile), "");
}

// A folder is the same folder written another way: a trailing slash, a "."
// step, a symbolic link, a relative path from the current folder. The file
// system decides, also for ".." after a link; a folder that does not exist,
// or cannot be examined, is the same only as its own text.
TEST(SettingsChanges, TheSameFolderIsFoundOnDisk) {
    namespace fs = std::filesystem;
    const testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    fs::create_directories(root / "live");
    fs::create_directories(root / "other");
    fs::create_directories(root / "deep" / "inner");
    fs::create_directory_symlink(root / "live", root / "link");
    fs::create_directory_symlink(root / "deep" / "inner", root / "innerLink");
    const std::string live = (root / "live").string();
    struct Case {
        std::string typed;
        bool same;
    };
    const Case cases[] = {
        {live, true},
        {live + "/", true},
        {(root / "." / "live").string(), true},
        {live + "/.", true},
        {(root / "link").string(), true},
        {(root / "link").string() + "/", true},
        {"live", true},
        {"./live/", true},
        {"link", true},
        {"other/../live", true},
        {(root / "other").string(), false},
        {"other", false},
        {"missing", false},
        {live + "/missing/..", false},
        // The link leads into deep/inner, whose parent holds no "live".
        {"innerLink/../live", false},
        {std::string(5000, 'x'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesSameFolder(c.typed, live, root), c.same) << c.typed;
        EXPECT_EQ(namesSameFolder(live, c.typed, root), c.same) << c.typed;
    }
    // A folder that is gone is its own text still, and no other.
    fs::remove(root / "link");
    fs::remove(root / "live");
    EXPECT_TRUE(namesSameFolder(live, live, root));
    EXPECT_FALSE(namesSameFolder(live + "/", live, root));
}

// The spectrum folder written another way leaves the changes, so the
// project goes on naming its folder as it does; the other changes stay, and
// another folder stays a change.
TEST(SettingsChanges, TheSpectrumFolderWrittenAnotherWayIsNoChange) {
    namespace fs = std::filesystem;
    const testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    fs::create_directories(root / "live");
    fs::create_directories(root / "other");
    InputConfig project;
    project.analysis.set({{"Spectrum_dir", (root / "live").string()}}, false);
    const auto edited = [&project, &root](const std::string& folder) {
        InputConfig config;
        config.copyFrom(project);
        config.analysis.set({{"Spectrum_dir", folder}, {"Restart_mode", std::string("New")}}, false);
        return withoutSameSpectrumFolder(changedSettings(project, config), project, root);
    };
    const ChangedSettings same = edited("live/");
    EXPECT_EQ(same.at("Analysis").count("Spectrum_dir"), 0U);
    EXPECT_EQ(std::get<std::string>(same.at("Analysis").at("Restart_mode")), "New");
    EXPECT_EQ(sampleFilesChange(same, project), "");
    InputConfig saved;
    saved.copyFrom(project);
    EXPECT_TRUE(writeChangedSettings(same, saved).empty());
    EXPECT_EQ(std::get<std::string>(saved.analysis.get("Spectrum_dir")), (root / "live").string());

    const ChangedSettings other = edited("other");
    EXPECT_EQ(std::get<std::string>(other.at("Analysis").at("Spectrum_dir")), "other");
    EXPECT_EQ(sampleFilesChange(other, project), "change the spectrum folder");

    // Nothing else changed: no Analysis changes are left at all.
    InputConfig folderOnly;
    folderOnly.copyFrom(project);
    folderOnly.analysis.set({{"Spectrum_dir", (root / "." / "live").string()}}, false);
    EXPECT_TRUE(withoutSameSpectrumFolder(changedSettings(project, folderOnly), project, root).empty());
}

}  // namespace
}  // namespace dorvane
