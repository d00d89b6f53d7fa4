/*
 * Converts engine enums to and from their configuration texts. Each parse function lowercases its
 * input, looks it up in a short list of accepted spellings (often with an underscore variant), and
 * returns a per-enum fallback when nothing matches, so parsing never fails. valueNames<Enum>()
 * returns the canonical texts in enum order from a function-local static list, which the config
 * rule tables use as their choices. In several enums the fallback stands in for a canonical text
 * that has no spelling of its own, so changing a fallback changes what that text parses to.
 */
#include "core/vorn/EnumText.h"

#include <cctype>
#include <initializer_list>
#include <utility>

namespace vorn {

namespace {

// Searches the spellings in order, and the first match wins; spellings must be all lowercase,
// since only the input is lowered.
template <typename Enum>
Enum parseWith(const std::string& text, std::initializer_list<std::pair<const char*, Enum>> spellings,
               Enum fallback) {
    const std::string lowered = toLower(text);
    for (const auto& [spelling, value] : spellings) {
        if (lowered == spelling) return value;
    }
    // Unknown, empty or misspelled text ends up here without any report.
    return fallback;
}

}  // namespace

// Takes the text by value so the loop can lower the copy in place; the cast to unsigned char keeps
// std::tolower's argument in its defined range where char is signed.
std::string toLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts the canonical SolidState as well as solid_state; any unknown text also gives SolidState.
DetectorType parseDetectorType(const std::string& text) {
    return parseWith(text,
                     {{"solidstate", DetectorType::SolidState},
                      {"solid_state", DetectorType::SolidState},
                      {"tof", DetectorType::ToF},
                      {"electrostatic", DetectorType::Electrostatic}},
                     DetectorType::SolidState);
}

// BraggLike has no spelling of its own: "BraggLike" lowers to "bragglike", misses both entries and
// reaches the fallback, as does any unknown text.
CompoundStragglingMode parseCompoundStragglingMode(const std::string& text) {
    return parseWith(text,
                     {{"simple", CompoundStragglingMode::Simple}, {"advanced", CompoundStragglingMode::Advanced}},
                     CompoundStragglingMode::BraggLike);
}

// ZieglerBiersack is reached only through the fallback; "SRIM", by contrast, lowers to "srim" and
// matches directly.
ElectronicStoppingModel parseElectronicStoppingModel(const std::string& text) {
    return parseWith(text,
                     {{"andersenziegler", ElectronicStoppingModel::AndersenZiegler},
                      {"andersen_ziegler", ElectronicStoppingModel::AndersenZiegler},
                      {"srim", ElectronicStoppingModel::SRIM},
                      {"dpass", ElectronicStoppingModel::DPASS},
                      {"zbkkk", ElectronicStoppingModel::ZBKKK},
                      {"zb_kkk", ElectronicStoppingModel::ZBKKK},
                      {"userdefined", ElectronicStoppingModel::UserDefined},
                      {"user_defined", ElectronicStoppingModel::UserDefined}},
                     ElectronicStoppingModel::ZieglerBiersack);
}

// Any text other than none, in any letter case, gives Universal.
NuclearStoppingModel parseNuclearStoppingModel(const std::string& text) {
    return parseWith(text, {{"none", NuclearStoppingModel::None}}, NuclearStoppingModel::Universal);
}

StragglingDistributionShape parseStragglingDistributionShape(const std::string& text) {
    return parseWith(text, {{"gaussian", StragglingDistributionShape::Gaussian}},
                     StragglingDistributionShape::AsymmetricGaussian);
}

EnergyLossStragglingModel parseEnergyLossStragglingModel(const std::string& text) {
    return parseWith(text, {{"bohr", EnergyLossStragglingModel::Bohr}, {"chu", EnergyLossStragglingModel::Chu}},
                     EnergyLossStragglingModel::ChuYang);
}

MultipleScatteringModel parseMultipleScatteringModel(const std::string& text) {
    return parseWith(text, {{"szilagyi", MultipleScatteringModel::Szilagyi}}, MultipleScatteringModel::Amsel);
}

CrossSectionWeighting parseCrossSectionWeighting(const std::string& text) {
    return parseWith(text, {{"fast", CrossSectionWeighting::Fast}}, CrossSectionWeighting::Accurate);
}

// Here the fallback is Fast, the value 0, so only "accurate" selects Accurate.
PileupModel parsePileupModel(const std::string& text) {
    return parseWith(text, {{"accurate", PileupModel::Accurate}}, PileupModel::Fast);
}

// Andersen is reached through the fallback; "LEcuyer" lowers to "lecuyer", which matches directly.
ScreeningModel parseScreeningModel(const std::string& text) {
    return parseWith(text,
                     {{"none", ScreeningModel::None},
                      {"lecuyer", ScreeningModel::LEcuyer},
                      {"universal", ScreeningModel::Universal}},
                     ScreeningModel::Andersen);
}

StoppingInterpolationMode parseStoppingInterpolationMode(const std::string& text) {
    return parseWith(text,
                     {{"loglinear", StoppingInterpolationMode::LogLinear},
                      {"log_linear", StoppingInterpolationMode::LogLinear}},
                     StoppingInterpolationMode::Linear);
}

StepMode parseStepMode(const std::string& text) {
    return parseWith(text, {{"fixed", StepMode::Fixed}}, StepMode::Automatic);
}

// "2.5D" lowers to "2.5d", matches nothing and so gives TwoAndHalfD; only "2d" gives TwoD.
SubstrateRoughnessDimension parseSubstrateRoughnessDimension(const std::string& text) {
    return parseWith(text, {{"2d", SubstrateRoughnessDimension::TwoD}}, SubstrateRoughnessDimension::TwoAndHalfD);
}

RoughnessModel parseRoughnessModel(const std::string& text) {
    return parseWith(text,
                     {{"smoothonrough", RoughnessModel::SmoothOnRough},
                      {"smooth_on_rough", RoughnessModel::SmoothOnRough},
                      {"lateraldistribution", RoughnessModel::LateralDistribution},
                      {"lateral_distribution", RoughnessModel::LateralDistribution}},
                     RoughnessModel::FilmOnSmooth);
}

// ScreenedRutherford is the fallback; both TabulatedOnly spellings map to the same value.
ElasticMode parseElasticMode(const std::string& text) {
    return parseWith(text,
                     {{"rutherford", ElasticMode::Rutherford},
                      {"tabulatedonly", ElasticMode::TabulatedOnly},
                      {"tabulated_only", ElasticMode::TabulatedOnly}},
                     ElasticMode::ScreenedRutherford);
}

EntryMatchMode parseEntryMatchMode(const std::string& text) {
    return parseWith(text,
                     {{"explicitonly", EntryMatchMode::ExplicitOnly}, {"explicit_only", EntryMatchMode::ExplicitOnly}},
                     EntryMatchMode::BestPriority);
}

CrossSectionEntryKind parseCrossSectionEntryKind(const std::string& text) {
    return parseWith(text, {{"reaction", CrossSectionEntryKind::Reaction}}, CrossSectionEntryKind::Elastic);
}

CrossSectionRepresentation parseCrossSectionRepresentation(const std::string& text) {
    return parseWith(text, {{"total", CrossSectionRepresentation::Total}}, CrossSectionRepresentation::Differential);
}

// reaction_product is a third accepted spelling for TwoBodyReaction, besides its two canonical
// forms.
ReactionMode parseReactionMode(const std::string& text) {
    return parseWith(text,
                     {{"elasticrecoil", ReactionMode::ElasticRecoil},
                      {"elastic_recoil", ReactionMode::ElasticRecoil},
                      {"twobodyreaction", ReactionMode::TwoBodyReaction},
                      {"two_body_reaction", ReactionMode::TwoBodyReaction},
                      {"reaction_product", ReactionMode::TwoBodyReaction}},
                     ReactionMode::ElasticProjectile);
}

GroupHandling parseGroupHandling(const std::string& text) {
    return parseWith(text, {{"sumall", GroupHandling::SumAll}, {"sum_all", GroupHandling::SumAll}},
                     GroupHandling::Single);
}

// Only relativistic selects Relativistic; any other text gives NonRelativistic.
KinematicsSolutionMode parseKinematicsSolutionMode(const std::string& text) {
    return parseWith(text, {{"relativistic", KinematicsSolutionMode::Relativistic}},
                     KinematicsSolutionMode::NonRelativistic);
}

// Each use defines one explicit specialisation of valueNames. The list is built once, on the first
// call, and then returned by reference; initialisation of a function-local static is thread-safe
// in C++11 and later.
#define VORN_VALUE_NAMES(Enum, ...)                                   \
    template <>                                                       \
    const std::vector<std::string>& valueNames<Enum>() {              \
        static const std::vector<std::string> names{__VA_ARGS__};     \
        return names;                                                 \
    }

// The texts follow the order of each enum's values, 0 first. The parse functions above keep their
// own lowercase spellings, so a renamed text here also needs its spelling changed there, or it
// falls to the fallback.
VORN_VALUE_NAMES(DetectorType, "SolidState", "ToF", "Electrostatic")
VORN_VALUE_NAMES(CompoundStragglingMode, "Simple", "BraggLike", "Advanced")
VORN_VALUE_NAMES(ElectronicStoppingModel, "AndersenZiegler", "SRIM", "ZieglerBiersack", "DPASS", "ZBKKK",
                 "UserDefined")
VORN_VALUE_NAMES(NuclearStoppingModel, "None", "Universal")
VORN_VALUE_NAMES(StragglingDistributionShape, "Gaussian", "AsymmetricGaussian")
VORN_VALUE_NAMES(EnergyLossStragglingModel, "Bohr", "Chu", "ChuYang")
VORN_VALUE_NAMES(MultipleScatteringModel, "Szilagyi", "Amsel")
VORN_VALUE_NAMES(CrossSectionWeighting, "Fast", "Accurate")
VORN_VALUE_NAMES(BrickDepositionMode, "Fast", "Accurate")
VORN_VALUE_NAMES(PileupModel, "Fast", "Accurate")
VORN_VALUE_NAMES(DualScatteringRoughnessMode, "Fast", "Accurate")
VORN_VALUE_NAMES(ScreeningModel, "None", "LEcuyer", "Andersen", "Universal")
VORN_VALUE_NAMES(StoppingInterpolationMode, "Linear", "LogLinear")
VORN_VALUE_NAMES(StepMode, "Automatic", "Fixed")
VORN_VALUE_NAMES(SubstrateRoughnessDimension, "2D", "2.5D")
VORN_VALUE_NAMES(RoughnessModel, "FilmOnSmooth", "SmoothOnRough", "LateralDistribution")
VORN_VALUE_NAMES(ElasticMode, "ScreenedRutherford", "Rutherford", "TabulatedOnly")
VORN_VALUE_NAMES(EntryMatchMode, "BestPriority", "ExplicitOnly")
VORN_VALUE_NAMES(CrossSectionEntryKind, "Elastic", "Reaction")
VORN_VALUE_NAMES(CrossSectionRepresentation, "Differential", "Total")
VORN_VALUE_NAMES(ReactionMode, "ElasticProjectile", "ElasticRecoil", "TwoBodyReaction")
VORN_VALUE_NAMES(GroupHandling, "Single", "SumAll")
VORN_VALUE_NAMES(KinematicsSolutionMode, "NonRelativistic", "Relativistic")
VORN_VALUE_NAMES(ThicknessUnit, "1e15at_per_cm2")

#undef VORN_VALUE_NAMES

}  // namespace vorn
