/*
 * Computes laboratory differential cross sections and reads cross-section data files. For one pair
 * and angle, the PairCrossSection constructor chooses the source: a matching table, or screened
 * Rutherford, or for a two-body reaction the table or nothing. It also precomputes the
 * energy-independent parts, namely the Rutherford value at 1 keV and the screening constants. Each
 * free function builds a PairCrossSection for one evaluation. Data files pass a regular-file
 * check, are parsed line by line into an energy-sorted table, and in the cached loader are kept
 * under a mutex, keyed by path, size and modification time.
 */
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/PairCrossSection.h"
#include "core/vorn/EnumText.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vorn::kernel {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
constexpr double kElementaryCharge = 1.602176634e-19;    // C
constexpr double kJoulePerKeV = 1.602176634e-16;         // J
constexpr double kSixteenPiEpsilon0 = 4.450600221791482e-10;  // F/m
constexpr double kSquareMetreToCm2 = 1e4;
constexpr double kMillibarnToCm2 = 1e-27;
// Screening constants: 0.04873 keV in the Ecm corrections (L'Ecuyer, Andersen),
// 0.8853 a0 in angstrom and e^2 / (4 pi eps0) in eV angstrom for the universal
// screening length and reduced energy.
constexpr double kScreeningEnergyKeV = 0.04873;
constexpr double kUniversalScreeningLength = 0.4684805848124258;
constexpr double kCoulombEvAngstrom = 14.3996454784255;

// (z1 z2 e^2 / (4 pi eps0 4E))^2 in cm^2: the common prefactor of all Rutherford forms.
double rutherfordPrefactorCm2(int z1, int z2, double E) {
  // d is z1 z2 e^2 / (16 pi eps0 E) in metres. The product z1 * z2 is taken in int before the
  // conversion. Squaring d gives m^2, and 1e4 turns that into cm^2, so doubling E quarters the
  // result.
  const double d = static_cast<double>(z1 * z2) * kElementaryCharge * kElementaryCharge /
                   (kSixteenPiEpsilon0 * E * kJoulePerKeV);
  return d * d * kSquareMetreToCm2;
}

std::string trimmed(const std::string& text) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  const auto first = std::find_if(text.begin(), text.end(), notSpace);
  const auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
  // For an all-space string, first is end and last is begin, so the test yields an empty string.
  return first < last ? std::string(first, last) : std::string();
}

// Numbers separated by commas or white space, up to the first item that is not a number.
std::vector<double> numberList(std::string text) {
  // Commas become spaces so that "4, 12" and "4 12" read alike. Reading stops at the first
  // non-number, so "4 x 12" gives {4}.
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  std::vector<double> numbers;
  double value = 0.0;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

}  // namespace

PairCrossSection::PairCrossSection(int z1, double m1, int z2, double m2, double theta, ScreeningModel model,
                                   const CrossSectionTable* table, ReactionMode mode, double cutoffKeV)
    : m_cutoff(std::max(cutoffKeV, 0.0)) {
  if (mode == ReactionMode::TwoBodyReaction) {
    if (table == nullptr || !table->supportsReaction()) {
      throw std::invalid_argument(
          "A two-body reaction needs a tabulated cross section in mb/sr; set CrossSectionDataFile to one.");
    }
    // A usable table for other nuclides is not an error: the pair gets Source::Nothing and
    // contributes nothing.
    m_source = table->matchesReaction(z1, m1, z2, m2) ? Source::Table : Source::Nothing;
    m_table = table;
    // Converts mb/sr to cm2/sr, since 1 mb is 1e-27 cm2.
    m_tableScale = kMillibarnToCm2;
    return;
  }

  const bool recoil = mode == ReactionMode::ElasticRecoil;
  // Rutherford falls as 1/E^2 at a fixed angle: keep its value at 1 keV.
  m_rutherfordAt1KeV = recoil ? recoilRutherfordCm2PerSr(z1, m1, z2, m2, 1.0, theta)
                              : rutherfordLabCm2PerSr(z1, m1, z2, m2, 1.0, theta);

  if (table != nullptr && table->matchesElastic(z1, m1, z2, m2)) {
    m_source = Source::Table;
    m_table = table;
    // Any unit other than mb counts as a ratio. kUnusableUnit cannot reach this line because
    // matchesElastic rejects it.
    m_tableIsRatio = table->units != CrossSectionTable::kMillibarnPerSr;
    m_tableScale = m_tableIsRatio ? 1.0 : kMillibarnToCm2;
    return;
  }
  // Screening is prepared only on the Rutherford path; a tabulated elastic value is used without
  // it.
  m_source = Source::Rutherford;
  prepareScreening(z1, m1, z2, m2, theta, model, recoil);
}

double PairCrossSection::tableAt(double E) const {
  if (m_source != Source::Table) return 0.0;
  // A negative interpolated value is raised to 0 before scaling.
  const double v = std::max(m_table->interpolate(E), 0.0) * m_tableScale;
  return m_tableIsRatio ? v * (E > 0.0 ? m_rutherfordAt1KeV / (E * E) : 0.0) : v;
}

void PairCrossSection::prepareScreening(int z1, double m1, int z2, double m2, double theta, ScreeningModel model,
                                        bool recoil) {
  m_model = model;
  if (model == ScreeningModel::None) return;
  // Without a complete pair the screening correction does not apply.
  m_screeningApplies = z1 >= 1 && z2 >= 1 && m1 > 0.0 && m2 > 0.0;
  if (!m_screeningApplies) return;
  // Ecm per lab keV is m2/(m1+m2). For 4 u on 28 u this is 0.875, so 2000 keV in the lab is 1750
  // keV in the centre of mass.
  m_ecmPerKeV = m2 / (m1 + m2);
  const double zz1 = static_cast<double>(z1);
  const double zz2 = static_cast<double>(z2);
  const double thetaLab = theta * kDegree;
  switch (model) {
    case ScreeningModel::LEcuyer:
      // Gives F = 1 - C/Ecm. For z1 2 and z2 14, C is about 3.29 keV, so F is about 0.998 at an
      // Ecm of 1750 keV.
      m_screeningConstant = kScreeningEnergyKeV * zz1 * std::pow(zz2, 4.0 / 3.0);
      break;
    case ScreeningModel::Andersen: {
      m_screeningConstant =
          kScreeningEnergyKeV * zz1 * zz2 * std::sqrt(std::pow(zz1, 2.0 / 3.0) + std::pow(zz2, 2.0 / 3.0));
      double thetaCm = 0.0;
      if (recoil) {
        // A recoil at phi comes from a centre-of-mass deflection of pi - 2 phi.
        thetaCm = kPi - 2.0 * thetaLab;
      } else {
        // thetaCm = thetaLab + asin(m1/m2 sin thetaLab). The clamp keeps asin defined past the
        // limiting angle of a heavier projectile.
        const double ratio = std::clamp(std::sin(thetaLab) * m1 / std::max(m2, 1e-12), -1.0, 1.0);
        thetaCm = thetaLab + std::asin(ratio);
      }
      // The floor keeps the V / (2 sin) term of screeningFactorAt finite at a zero centre-of-mass
      // angle.
      m_halfAngleSine = std::max(std::sin(thetaCm / 2.0), 1e-12);
      m_andersenVTimesKeV = m_screeningConstant / m_ecmPerKeV;
      m_inverseTwoHalfAngleSine = 1.0 / (2.0 * m_halfAngleSine);
      break;
    }
    case ScreeningModel::Universal: {
      // Reduced energy with Ecm in eV, the unit of the screening length's
      // constants; that is what lets the correction fade at high energy.
      const double a = kUniversalScreeningLength / (std::pow(zz1, 0.23) + std::pow(zz2, 0.23));
      const double angle = recoil ? kPi - 2.0 * thetaLab : thetaLab;
      // The factor 1000 turns the keV Ecm that screeningFactorAt multiplies in into eV, matching
      // kCoulombEvAngstrom and the screening length in angstrom.
      m_screeningConstant = a * 1000.0 / (zz1 * zz2 * kCoulombEvAngstrom) * std::max(angle, 1e-6);
      break;
    }
    default:
      break;
  }
}

double PairCrossSection::screeningFactorAt(double E) const {
  // A non-positive or NaN energy, or a pair without screening, leaves the value unscreened.
  if (!m_screeningApplies || !(E > 0.0)) return 1.0;
  const double ecm = m_ecmPerKeV * E;
  if (ecm <= 1e-12) return 1.0;
  double F = 1.0;
  switch (m_model) {
    case ScreeningModel::LEcuyer:
      F = 1.0 - m_screeningConstant / ecm;
      break;
    case ScreeningModel::Andersen: {
      const double V = std::max(m_screeningConstant / ecm, 0.0);
      const double v2s = V / (2.0 * m_halfAngleSine);
      const double D = 1.0 + V + v2s * v2s;
      // F = (1 + V/2)^2 / (1 + V + (V / (2 sin(thetaCm/2)))^2)^2, where V = C / Ecm.
      F = (1.0 + V / 2.0) * (1.0 + V / 2.0) / std::max(D * D, 1e-24);
      break;
    }
    case ScreeningModel::Universal: {
      // The floor keeps phi / x finite at tiny energies.
      const double x = std::max(m_screeningConstant * ecm, 1e-9);
      const double phi = 0.1818 * std::exp(-3.2 * x) + 0.5099 * std::exp(-0.9423 * x) +
                         0.2802 * std::exp(-0.4029 * x) + 0.02817 * std::exp(-0.2016 * x);
      const double q = 1.0 + phi / x;
      // As x grows, phi / x vanishes and F approaches 1.
      F = 1.0 / (q * q);
      break;
    }
    default:
      break;
  }
  // The clamp keeps the factor within 0..1. L'Ecuyer below its constant, for example Ecm 2 keV
  // against C 3.29 keV, would otherwise give a negative F.
  return std::clamp(F, 0.0, 1.0);
}

double rutherfordBSXS(int z1, int z2, double E, double theta) {
  const double s = std::sin(theta * kDegree / 2.0);
  // sin(180 degrees) is not exactly 0 in floating point; 360 degrees is forward scattering.
  if (s <= 1e-12 || !(E > 0.0) || z1 < 1 || z2 < 1) return 0.0;
  const double s2 = s * s;
  return rutherfordPrefactorCm2(z1, z2, E) / (s2 * s2);
}

double rutherfordLabCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta) {
  if (!(m1 > 0.0) || !(m2 > 0.0)) return 0.0;
  const double halfSine = std::sin(theta * kDegree / 2.0);
  if (halfSine <= 1e-12 || !(E > 0.0) || z1 < 1 || z2 < 1) return 0.0;
  const double mu = m1 / m2;
  const double s = std::sin(theta * kDegree);
  const double c = std::cos(theta * kDegree);
  const double x = mu * s;
  // Past the limiting angle there is no scattered projectile. With mu 2 at 60 degrees, x is about
  // 1.73, so the result is 0.
  if (x > 1.0) return 0.0;
  const double r = std::sqrt(1.0 - x * x);
  double angular = 0.0;
  if (mu < 1.0) {
    // 4 (c + r)^2 / (s^4 r) rewritten without the 0/0 at 180 degrees.
    const double oneMinusMu2 = 1.0 - mu * mu;
    const double rMinusC = r - c;
    // Uses (c + r)(r - c) = s^2 (1 - mu^2). At 180 degrees, where c is -1, s is 0 and r is 1, this
    // gives (1 - mu^2)^2 instead of 0/0.
    angular = 4.0 * oneMinusMu2 * oneMinusMu2 / (rMinusC * rMinusC * r);
  } else {
    const double cPlusR = c + r;
    // When mu >= 1, c + r, r and s can reach zero, and each such case returns 0.
    if (cPlusR <= 0.0 || r <= 1e-12 || std::fabs(s) <= 1e-12) return 0.0;
    const double s2 = s * s;
    angular = 4.0 * cPlusR * cPlusR / (s2 * s2 * r);
  }
  return rutherfordPrefactorCm2(z1, z2, E) * angular;
}

double recoilRutherfordCm2PerSr(int z1, double m1, int z2, double m2, double E, double phi) {
  if (!(m1 > 0.0) || !(m2 > 0.0) || !(E > 0.0) || z1 < 1 || z2 < 1) return 0.0;
  const double c = std::cos(phi * kDegree);
  // A recoil cannot leave at 90 degrees or more, and cos^3 would vanish there.
  if (c <= 1e-12) return 0.0;
  const double massRatio = (m1 + m2) / m2;
  return 4.0 * rutherfordPrefactorCm2(z1, z2, E) * massRatio * massRatio / (c * c * c);
}

double screenedRutherfordCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta, ScreeningModel model,
                                  ReactionMode mode) {
  // Every mode other than ElasticRecoil, TwoBodyReaction included, is evaluated as the elastic
  // projectile. With no table, the constructor then takes the Rutherford path and does not throw.
  const ReactionMode elastic = mode == ReactionMode::ElasticRecoil ? mode : ReactionMode::ElasticProjectile;
  return PairCrossSection(z1, m1, z2, m2, theta, model, nullptr, elastic).at(E);
}

double differentialCrossSectionCm2PerSr(int z1, double m1, int z2, double m2, double E, double theta,
                                        ScreeningModel model, const CrossSectionTable* table, ReactionMode mode) {
  return PairCrossSection(z1, m1, z2, m2, theta, model, table, mode).at(E);
}

double spreadAveragedCm2PerSr(int z1, double m1, int z2, double m2, double E, double sigma, double theta,
                              ScreeningModel model, const CrossSectionTable* table, ReactionMode mode) {
  return PairCrossSection(z1, m1, z2, m2, theta, model, table, mode).spreadAverage(E, sigma);
}

double averageDifferentialCrossSectionCm2PerSr(int z1, double m1, int z2, double m2, double energyA, double energyB,
                                               double sigma, double theta, ScreeningModel model,
                                               CrossSectionWeighting weighting, const CrossSectionTable* table,
                                               ReactionMode mode) {
  // If both energies are at or below zero, or NaN, the result is 0 before any PairCrossSection is
  // built.
  if (!(std::max(energyA, energyB) > 0.0)) return 0.0;
  return PairCrossSection(z1, m1, z2, m2, theta, model, table, mode).average(energyA, energyB, sigma, weighting);
}

namespace {

// The data file through the regular-file check (a FIFO would block the
// reading simulation, and the cache's lock with it), in the engine's words;
// `shown` is the path as the configuration names it.
dorvane::RegularFile openDataFile(const std::string& path, const std::string& shown) {
  try {
    return dorvane::RegularFile(path);
  } catch (const dorvane::FileReadError& error) {
    // Only Missing and CannotOpen are reported with the configured path. Other failures carry the
    // reader's own message.
    if (error.reason() == dorvane::FileReadError::Reason::Missing ||
        error.reason() == dorvane::FileReadError::Reason::CannotOpen) {
      throw std::runtime_error("Unable to open cross-section data file: " + shown);
    }
    throw std::runtime_error("Unable to read cross-section data file: " + std::string(error.what()));
  }
}

std::string contentOf(dorvane::RegularFile& file) {
  try {
    return file.readAll();
  } catch (const dorvane::FileReadError& error) {
    throw std::runtime_error("Unable to read cross-section data file: " + std::string(error.what()));
  }
}

std::optional<CrossSectionTable> parseCrossSectionText(const std::string& text) {
  std::istringstream file(text);
  CrossSectionTable table;
  bool inData = false;
  std::string raw;
  // Header lines are "key: value" until a Data or NValues key. After that, every line is data
  // until one starting with EndData.
  while (std::getline(file, raw)) {
    const std::string line = trimmed(raw);
    if (line.empty()) continue;
    if (inData) {
      if (line.size() >= 7 && line.compare(0, 7, "EndData") == 0) {
        inData = false;
        continue;
      }
      std::istringstream in(line);
      double energy = 0.0, energyError = 0.0, value = 0.0, valueError = 0.0;
      // A data line needs four numbers: energy, energy error, value and value error. The errors
      // are read and dropped, and a shorter line is skipped.
      if (in >> energy >> energyError >> value >> valueError) {
        table.energies.push_back(energy);
        table.values.push_back(value);
      }
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Keys are compared in lower case, so "Masses:" and "masses:" are alike.
    const std::string key = vorn::toLower(trimmed(line.substr(0, colon)));
    const std::string value = trimmed(line.substr(colon + 1));
    if (key == "masses") {
      const auto numbers = numberList(value);
      if (numbers.size() >= 2) {
        table.projectileMassAmu = numbers[0];
        table.targetMassAmu = numbers[1];
      }
    } else if (key == "zeds") {
      const auto numbers = numberList(value);
      if (numbers.size() >= 2) {
        // Z values are rounded to the nearest integer, so 2.0 and 1.9999 both become 2.
        table.projectileZ = static_cast<std::int32_t>(std::lround(numbers[0]));
        table.targetZ = static_cast<std::int32_t>(std::lround(numbers[1]));
      }
    } else if (key == "qvalue") {
      const auto numbers = numberList(value);
      if (!numbers.empty()) table.qValue = numbers[0];
    } else if (key == "composition") {
      table.naturalComposition = vorn::toLower(value).find("natural") != std::string::npos;
    } else if (key == "units") {
      const std::string unit = vorn::toLower(value);
      // Any unit other than mb or rr, for example "barn", marks the table unusable.
      table.units = unit == "mb"   ? CrossSectionTable::kMillibarnPerSr
                    : unit == "rr" ? CrossSectionTable::kRatioToRutherford
                                   : CrossSectionTable::kUnusableUnit;
    } else if (key == "data" || key == "nvalues") {
      // Both keys open the data block; the count given after NValues is not used.
      inData = true;
    }
  }

  if (table.energies.empty() || table.values.empty()) return std::nullopt;
  // interpolate's lower_bound needs ascending energies. Sorting (energy, value) pairs keeps each
  // value with its energy, and equal energies end up ordered by value.
  if (!std::is_sorted(table.energies.begin(), table.energies.end())) {
    std::vector<std::pair<double, double>> points;
    points.reserve(table.energies.size());
    for (std::size_t i = 0; i < table.energies.size(); ++i) points.emplace_back(table.energies[i], table.values[i]);
    std::sort(points.begin(), points.end());
    for (std::size_t i = 0; i < points.size(); ++i) {
      table.energies[i] = points[i].first;
      table.values[i] = points[i].second;
    }
  }
  return table;
}

}  // namespace

std::optional<CrossSectionTable> loadCrossSectionTable(const std::string& path) {
  // An empty path returns nothing without touching the file system.
  if (path.empty()) return std::nullopt;
  dorvane::RegularFile file = openDataFile(path, path);
  return parseCrossSectionText(contentOf(file));
}

const CrossSectionTable* loadCrossSectionTableCached(const std::string& path) {
  if (path.empty()) return nullptr;
  std::error_code error;
  // weakly_canonical lets different spellings of one file share an entry. On error the path is
  // used as given.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  const std::string name = error ? path : canonical.string();
  // The version is that of the opened file, so the table read below is the
  // one the key names.
  dorvane::RegularFile file = openDataFile(name, path);
  const std::string key =
      name + '\n' + std::to_string(file.size()) + '\n' + std::to_string(file.modifiedNanoseconds());

  // Tables of earlier versions of a file stay: a running batch may still read them.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<const std::optional<CrossSectionTable>>> cache;
  // The lock is held across the parse, so two threads asking for the same new version parse it
  // only once.
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = cache.find(key);
  if (found == cache.end()) {
    // A file without data lines caches nullopt, so it is not parsed again either.
    auto table = std::make_unique<const std::optional<CrossSectionTable>>(parseCrossSectionText(contentOf(file)));
    found = cache.emplace(key, std::move(table)).first;
  }
  // A nullopt entry gives nullptr; otherwise the address of the heap-held table, which map
  // insertions never move.
  return *found->second ? &**found->second : nullptr;
}

}  // namespace vorn::kernel
