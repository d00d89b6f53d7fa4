/*
 * Checks the text parsers for the engine's enumerations. Each parser accepts its listed spellings
 * in any letter case and returns a fixed fallback for empty or unlisted text. A table turns each
 * parser into a function from text to enumerator number and lists inputs with their expected
 * numbers. Other tests fix each parser's empty-text fallback, check that valueNames, enumName and
 * the parser agree for every value, and check that toLower lowers only ASCII capitals.
 */
#include "core/vorn/EnumText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;

namespace {

// Each parser as a function from text to the value's number, so that one
// table covers every enumeration.
template <typename Enum>
std::function<int(const std::string&)> numbered(Enum (*parse)(const std::string&)) {
    // static_cast gives the enumerator's number, so rows from different enumerations fit one type.
    return [parse](const std::string& text) { return static_cast<int>(parse(text)); };
}

// parser is only a label for failure messages; parse does the work.
struct ParseRow {
    const char* parser;
    std::function<int(const std::string&)> parse;
    std::string text;
    int expected;
};

std::vector<ParseRow> parseRows() {
    const auto detector = numbered(parseDetectorType);
    const auto compound = numbered(parseCompoundStragglingMode);
    const auto electronic = numbered(parseElectronicStoppingModel);
    const auto nuclear = numbered(parseNuclearStoppingModel);
    const auto shape = numbered(parseStragglingDistributionShape);
    const auto energyLoss = numbered(parseEnergyLossStragglingModel);
    const auto multiple = numbered(parseMultipleScatteringModel);
    const auto weighting = numbered(parseCrossSectionWeighting);
    const auto pileup = numbered(parsePileupModel);
    const auto screening = numbered(parseScreeningModel);
    const auto interpolation = numbered(parseStoppingInterpolationMode);
    const auto step = numbered(parseStepMode);
    const auto dimension = numbered(parseSubstrateRoughnessDimension);
    const auto roughness = numbered(parseRoughnessModel);
    const auto elastic = numbered(parseElasticMode);
    const auto match = numbered(parseEntryMatchMode);
    const auto kind = numbered(parseCrossSectionEntryKind);
    const auto representation = numbered(parseCrossSectionRepresentation);
    const auto reaction = numbered(parseReactionMode);
    const auto group = numbered(parseGroupHandling);
    const auto kinematics = numbered(parseKinematicsSolutionMode);
    // Rows whose number equals the parser's empty-text fallback are rejected spellings. "electro
    // static" gives 0 like SolidState, "zb-kkk" and "Fancy" give 2 like ZieglerBiersack, and "Fast
    // " with a trailing space gives 1, the Accurate fallback. "ZB_KKK" and "zb-kkk" give different
    // numbers, so an underscore and a hyphen are not treated alike.
    return {
        {"detector", detector, "solid_state", 0},
        {"detector", detector, "SOLIDSTATE", 0},
        {"detector", detector, "tOf", 1},
        {"detector", detector, "Electrostatic", 2},
        {"detector", detector, "electro static", 0},
        {"compound", compound, "SIMPLE", 0},
        {"compound", compound, "advanced", 2},
        {"compound", compound, "bragg_like", 1},
        {"electronic", electronic, "andersen_ziegler", 0},
        {"electronic", electronic, "AndersenZiegler", 0},
        {"electronic", electronic, "srim", 1},
        {"electronic", electronic, "DPASS", 3},
        {"electronic", electronic, "ZB_KKK", 4},
        {"electronic", electronic, "zb-kkk", 2},
        {"electronic", electronic, "User_Defined", 5},
        {"electronic", electronic, "Fancy", 2},
        {"nuclear", nuclear, "NONE", 0},
        {"nuclear", nuclear, "off", 1},
        {"shape", shape, "gaussian", 0},
        {"shape", shape, "asymmetric_gaussian", 1},
        {"energy loss", energyLoss, "Bohr", 0},
        {"energy loss", energyLoss, "Chu", 1},
        {"energy loss", energyLoss, "ChuYang", 2},
        {"energy loss", energyLoss, "yang", 2},
        {"multiple", multiple, "SZILAGYI", 0},
        {"multiple", multiple, "amsel", 1},
        {"weighting", weighting, "FAST", 0},
        {"weighting", weighting, "fast", 0},
        {"weighting", weighting, "Fast", 0},
        {"weighting", weighting, "Fast ", 1},
        {"pileup", pileup, "ACCURATE", 1},
        {"pileup", pileup, "Accurate ", 0},
        {"screening", screening, "none", 0},
        {"screening", screening, "LEcuyer", 1},
        {"screening", screening, "universal", 3},
        {"screening", screening, "l_ecuyer", 2},
        {"interpolation", interpolation, "LOG_LINEAR", 1},
        {"interpolation", interpolation, "LogLinear", 1},
        {"interpolation", interpolation, "log-linear", 0},
        {"step", step, "FIXED", 1},
        {"step", step, "fix", 0},
        {"dimension", dimension, "2D", 0},
        {"dimension", dimension, "2d", 0},
        {"dimension", dimension, "2.5D", 1},
        {"dimension", dimension, "3D", 1},
        {"roughness", roughness, "smooth_on_rough", 1},
        {"roughness", roughness, "SmoothOnRough", 1},
        {"roughness", roughness, "LATERAL_DISTRIBUTION", 2},
        {"roughness", roughness, "lateraldistribution", 2},
        {"elastic", elastic, "Rutherford", 1},
        {"elastic", elastic, "tabulated_only", 2},
        {"elastic", elastic, "TabulatedOnly", 2},
        {"elastic", elastic, "screened", 0},
        {"match", match, "explicit_only", 1},
        {"match", match, "ExplicitOnly", 1},
        {"kind", kind, "REACTION", 1},
        {"kind", kind, "reactions", 0},
        {"representation", representation, "total", 1},
        {"representation", representation, "TOTAL", 1},
        {"reaction", reaction, "elastic_recoil", 1},
        {"reaction", reaction, "ElasticRecoil", 1},
        {"reaction", reaction, "TwoBodyReaction", 2},
        {"reaction", reaction, "two_body_reaction", 2},
        {"reaction", reaction, "REACTION_PRODUCT", 2},
        {"reaction", reaction, "recoil", 0},
        {"group", group, "sum_all", 1},
        {"group", group, "SumAll", 1},
        {"kinematics", kinematics, "RELATIVISTIC", 1},
        {"kinematics", kinematics, "relativistic ", 0},
    };
}

}  // namespace

// The text is quoted in the failure message so that a trailing space in it stays visible.
TEST(VornEnumText, ParsersAcceptTheirSpellingsInAnyCaseAndFallBackOtherwise) {
    for (const auto& row : parseRows()) {
        EXPECT_EQ(row.parse(row.text), row.expected) << row.parser << " '" << row.text << "'";
    }
}

// These fallbacks are the values the table's rejected spellings must match.
TEST(VornEnumText, EmptyTextGivesEveryParsersFallback) {
    EXPECT_EQ(parseDetectorType(""), DetectorType::SolidState);
    EXPECT_EQ(parseCompoundStragglingMode(""), CompoundStragglingMode::BraggLike);
    EXPECT_EQ(parseElectronicStoppingModel(""), ElectronicStoppingModel::ZieglerBiersack);
    EXPECT_EQ(parseNuclearStoppingModel(""), NuclearStoppingModel::Universal);
    EXPECT_EQ(parseStragglingDistributionShape(""), StragglingDistributionShape::AsymmetricGaussian);
    EXPECT_EQ(parseEnergyLossStragglingModel(""), EnergyLossStragglingModel::ChuYang);
    EXPECT_EQ(parseMultipleScatteringModel(""), MultipleScatteringModel::Amsel);
    EXPECT_EQ(parseCrossSectionWeighting(""), CrossSectionWeighting::Accurate);
    EXPECT_EQ(parsePileupModel(""), PileupModel::Fast);
    EXPECT_EQ(parseScreeningModel(""), ScreeningModel::Andersen);
    EXPECT_EQ(parseStoppingInterpolationMode(""), StoppingInterpolationMode::Linear);
    EXPECT_EQ(parseStepMode(""), StepMode::Automatic);
    EXPECT_EQ(parseSubstrateRoughnessDimension(""), SubstrateRoughnessDimension::TwoAndHalfD);
    EXPECT_EQ(parseRoughnessModel(""), RoughnessModel::FilmOnSmooth);
    EXPECT_EQ(parseElasticMode(""), ElasticMode::ScreenedRutherford);
    EXPECT_EQ(parseEntryMatchMode(""), EntryMatchMode::BestPriority);
    EXPECT_EQ(parseCrossSectionEntryKind(""), CrossSectionEntryKind::Elastic);
    EXPECT_EQ(parseCrossSectionRepresentation(""), CrossSectionRepresentation::Differential);
    EXPECT_EQ(parseReactionMode(""), ReactionMode::ElasticProjectile);
    EXPECT_EQ(parseGroupHandling(""), GroupHandling::Single);
    EXPECT_EQ(parseKinematicsSolutionMode(""), KinematicsSolutionMode::NonRelativistic);
}

namespace {

// Every value name must parse back to its own value, or the writer and the
// reader would disagree about a stored setting.
template <typename Enum>
void expectNamesParseBack(Enum (*parse)(const std::string&)) {
    // Position i in valueNames is taken as the enumerator numbered i. The check holds only while
    // enumerators run from 0 without gaps, in name order.
    const auto& names = valueNames<Enum>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto value = static_cast<Enum>(i);
        // enumName must return the same text as the list, so the writer and the parser use one
        // spelling.
        EXPECT_EQ(enumName(value), names[i]);
        EXPECT_EQ(parse(names[i]), value) << names[i];
        // The lowered name must parse as well, which covers case-insensitive reading for every
        // value.
        EXPECT_EQ(parse(toLower(names[i])), value) << names[i];
    }
}

// For an enumeration read through another enumeration's parser: both name lists must be equal.
// Parsing name i must then give position i.
template <typename Enum, typename Parsed>
void expectSharedNamesParseBack(Parsed (*parse)(const std::string&)) {
    const auto& names = valueNames<Enum>();
    // ASSERT in a void helper returns from the helper only, so the calling test goes on with its
    // other checks.
    ASSERT_EQ(names, valueNames<Parsed>());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(parse(names[i])), i);
}

}  // namespace

TEST(VornEnumText, EveryValueNameParsesBackToItsValue) {
    expectNamesParseBack(parseDetectorType);
    expectNamesParseBack(parseCompoundStragglingMode);
    expectNamesParseBack(parseElectronicStoppingModel);
    expectNamesParseBack(parseNuclearStoppingModel);
    expectNamesParseBack(parseStragglingDistributionShape);
    expectNamesParseBack(parseEnergyLossStragglingModel);
    expectNamesParseBack(parseMultipleScatteringModel);
    expectNamesParseBack(parseCrossSectionWeighting);
    expectNamesParseBack(parsePileupModel);
    expectNamesParseBack(parseScreeningModel);
    expectNamesParseBack(parseStoppingInterpolationMode);
    expectNamesParseBack(parseStepMode);
    expectNamesParseBack(parseSubstrateRoughnessDimension);
    expectNamesParseBack(parseRoughnessModel);
    expectNamesParseBack(parseElasticMode);
    expectNamesParseBack(parseEntryMatchMode);
    expectNamesParseBack(parseCrossSectionEntryKind);
    expectNamesParseBack(parseCrossSectionRepresentation);
    expectNamesParseBack(parseReactionMode);
    expectNamesParseBack(parseGroupHandling);
    expectNamesParseBack(parseKinematicsSolutionMode);
    // BrickDepositionMode is read through the CrossSectionWeighting parser, and
    // DualScatteringRoughnessMode through the PileupModel parser.
    expectSharedNamesParseBack<BrickDepositionMode>(parseCrossSectionWeighting);
    expectSharedNamesParseBack<DualScatteringRoughnessMode>(parsePileupModel);
    // These names start with a digit, unlike the other value names. "2.5D" is the default text the
    // config layout test expects.
    EXPECT_EQ(enumName(ThicknessUnit::Atoms1e15PerCm2), "1e15at_per_cm2");
    EXPECT_EQ(enumName(SubstrateRoughnessDimension::TwoAndHalfD), "2.5D");
}

TEST(VornEnumText, ToLowerChangesOnlyAsciiCapitals) {
    EXPECT_EQ(toLower("ZB_KKK 2.5D"), "zb_kkk 2.5d");
    // Bytes outside ASCII pass through unchanged, even where they begin a non-ASCII capital.
    EXPECT_EQ(toLower("\xC3\x84rger"), "\xC3\x84rger");
    // Empty text stays empty.
    EXPECT_EQ(toLower(""), "");
}
