#pragma once

#include "core/vorn/EngineEnums.h"

#include <string>
#include <vector>

// Texts of the engine's enumerations. The parsers are lenient: they accept the
// value names in any letter case and a few snake_case spellings, and map every
// other text to a fixed fallback value instead of failing, so that a file
// written by hand never stops a simulation over a spelling. The section rules,
// in contrast, admit only the exact value names.
namespace vorn {

// ASCII capitals become small letters; every other byte stays as it is.
std::string toLower(std::string text);

DetectorType parseDetectorType(const std::string& text);
CompoundStragglingMode parseCompoundStragglingMode(const std::string& text);
ElectronicStoppingModel parseElectronicStoppingModel(const std::string& text);
NuclearStoppingModel parseNuclearStoppingModel(const std::string& text);
StragglingDistributionShape parseStragglingDistributionShape(const std::string& text);
EnergyLossStragglingModel parseEnergyLossStragglingModel(const std::string& text);
MultipleScatteringModel parseMultipleScatteringModel(const std::string& text);
// Also reads BrickDepositionMode texts: both fall back to Accurate.
CrossSectionWeighting parseCrossSectionWeighting(const std::string& text);
// Also reads DualScatteringRoughnessMode texts: both fall back to Fast.
PileupModel parsePileupModel(const std::string& text);
ScreeningModel parseScreeningModel(const std::string& text);
StoppingInterpolationMode parseStoppingInterpolationMode(const std::string& text);
StepMode parseStepMode(const std::string& text);
SubstrateRoughnessDimension parseSubstrateRoughnessDimension(const std::string& text);
RoughnessModel parseRoughnessModel(const std::string& text);
ElasticMode parseElasticMode(const std::string& text);
EntryMatchMode parseEntryMatchMode(const std::string& text);
CrossSectionEntryKind parseCrossSectionEntryKind(const std::string& text);
CrossSectionRepresentation parseCrossSectionRepresentation(const std::string& text);
ReactionMode parseReactionMode(const std::string& text);
GroupHandling parseGroupHandling(const std::string& text);
KinematicsSolutionMode parseKinematicsSolutionMode(const std::string& text);

// The value names of an enumeration in value order: the allowed texts of its
// rules and the canonical texts of its values.
template <typename Enum>
const std::vector<std::string>& valueNames();

template <>
const std::vector<std::string>& valueNames<DetectorType>();
template <>
const std::vector<std::string>& valueNames<CompoundStragglingMode>();
template <>
const std::vector<std::string>& valueNames<ElectronicStoppingModel>();
template <>
const std::vector<std::string>& valueNames<NuclearStoppingModel>();
template <>
const std::vector<std::string>& valueNames<StragglingDistributionShape>();
template <>
const std::vector<std::string>& valueNames<EnergyLossStragglingModel>();
template <>
const std::vector<std::string>& valueNames<MultipleScatteringModel>();
template <>
const std::vector<std::string>& valueNames<CrossSectionWeighting>();
template <>
const std::vector<std::string>& valueNames<BrickDepositionMode>();
template <>
const std::vector<std::string>& valueNames<PileupModel>();
template <>
const std::vector<std::string>& valueNames<DualScatteringRoughnessMode>();
template <>
const std::vector<std::string>& valueNames<ScreeningModel>();
template <>
const std::vector<std::string>& valueNames<StoppingInterpolationMode>();
template <>
const std::vector<std::string>& valueNames<StepMode>();
template <>
const std::vector<std::string>& valueNames<SubstrateRoughnessDimension>();
template <>
const std::vector<std::string>& valueNames<RoughnessModel>();
template <>
const std::vector<std::string>& valueNames<ElasticMode>();
template <>
const std::vector<std::string>& valueNames<EntryMatchMode>();
template <>
const std::vector<std::string>& valueNames<CrossSectionEntryKind>();
template <>
const std::vector<std::string>& valueNames<CrossSectionRepresentation>();
template <>
const std::vector<std::string>& valueNames<ReactionMode>();
template <>
const std::vector<std::string>& valueNames<GroupHandling>();
template <>
const std::vector<std::string>& valueNames<KinematicsSolutionMode>();
template <>
const std::vector<std::string>& valueNames<ThicknessUnit>();

// The canonical text of a value (its name, "2D" and "2.5D" for the roughness
// dimension).
template <typename Enum>
const std::string& enumName(Enum value) {
    const auto& names = valueNames<Enum>();
    const auto index = static_cast<std::size_t>(value);
    // Values only come from the parsers; an integer cast outside the
    // enumeration gets the first name rather than reading past the table.
    return index < names.size() ? names[index] : names.front();
}

}  // namespace vorn
