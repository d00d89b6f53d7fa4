#pragma once

#include <cstdint>

// Enumerated settings of the Vorn engine. The value names double as their texts
// in the engine configuration, so their order and spelling are part of the file
// format; the first value of each enumeration is the one stored as 0.
namespace vorn {

enum class DetectorType : std::int32_t { SolidState = 0, ToF = 1, Electrostatic = 2 };

enum class CompoundStragglingMode : std::int32_t { Simple = 0, BraggLike = 1, Advanced = 2 };

enum class ElectronicStoppingModel : std::int32_t {
  AndersenZiegler = 0,
  SRIM = 1,
  ZieglerBiersack = 2,
  DPASS = 3,
  ZBKKK = 4,
  UserDefined = 5
};

enum class NuclearStoppingModel : std::int32_t { None = 0, Universal = 1 };

enum class StragglingDistributionShape : std::int32_t { Gaussian = 0, AsymmetricGaussian = 1 };

enum class EnergyLossStragglingModel : std::int32_t { Bohr = 0, Chu = 1, ChuYang = 2 };

enum class MultipleScatteringModel : std::int32_t { Szilagyi = 0, Amsel = 1 };

enum class CrossSectionWeighting : std::int32_t { Fast = 0, Accurate = 1 };

enum class BrickDepositionMode : std::int32_t { Fast = 0, Accurate = 1 };

enum class PileupModel : std::int32_t { Fast = 0, Accurate = 1 };

enum class DualScatteringRoughnessMode : std::int32_t { Fast = 0, Accurate = 1 };

enum class ScreeningModel : std::int32_t { None = 0, LEcuyer = 1, Andersen = 2, Universal = 3 };

enum class StoppingInterpolationMode : std::int32_t { Linear = 0, LogLinear = 1 };

enum class StepMode : std::int32_t { Automatic = 0, Fixed = 1 };

// Texts "2D" and "2.5D".
enum class SubstrateRoughnessDimension : std::int32_t { TwoD = 0, TwoAndHalfD = 1 };

enum class RoughnessModel : std::int32_t { FilmOnSmooth = 0, SmoothOnRough = 1, LateralDistribution = 2 };

enum class ElasticMode : std::int32_t { ScreenedRutherford = 0, Rutherford = 1, TabulatedOnly = 2 };

enum class EntryMatchMode : std::int32_t { BestPriority = 0, ExplicitOnly = 1 };

enum class CrossSectionEntryKind : std::int32_t { Elastic = 0, Reaction = 1 };

enum class CrossSectionRepresentation : std::int32_t { Differential = 0, Total = 1 };

enum class ReactionMode : std::int32_t { ElasticProjectile = 0, ElasticRecoil = 1, TwoBodyReaction = 2 };

enum class GroupHandling : std::int32_t { Single = 0, SumAll = 1 };

enum class KinematicsSolutionMode : std::int32_t { NonRelativistic = 0, Relativistic = 1 };

// Text "1e15at_per_cm2".
enum class ThicknessUnit : std::int32_t { Atoms1e15PerCm2 = 0 };

}  // namespace vorn
