/*
 * Computes ion stopping in an element or a layer. stopping_element rejects out-of-range pairs and
 * sends the Tabulated mode to curve lookup. In every other mode it adds the mode's electronic
 * stopping, times a per-target user scale, to the universal nuclear stopping. Electronic stopping
 * starts from the proton formula at the energy per mass (keV/u); helium and heavier ions scale it
 * by an effective charge squared, and the Andersen-Ziegler and ZBKKK modes multiply Gaussian bumps
 * onto those results. stopping_layer weights element values by isotope shares and evaluates
 * electronic stopping once per run of same-Z isotopes.
 */
#include "core/vorn/kernel/StoppingCalculator.h"

#include "core/vorn/kernel/ProtonStopping.h"
#include "core/vorn/kernel/StoppingCurveSet.h"

#include <algorithm>
#include <cmath>

namespace vorn::kernel {
namespace {

// Highest projectile and target Z the formulas accept; higher Z gives 0 stopping.
constexpr int kLastElement = 92;

// The proton formulas read the built-in table under this mode; the
// Andersen-Ziegler variant always evaluates them this way.
const StoppingOptions& builtInTableOptions() {
  // The plain ZieglerBiersack mode makes electronic_H_ZB ignore user proton coefficients. The
  // static is built once, and C++ makes that first initialisation thread-safe.
  static const StoppingOptions options{StoppingMode::ZieglerBiersack, 0, StoppingIndex::Electronic, {}, nullptr};
  return options;
}

// Z 0 has no coefficients (the formulas would divide by zero), so it counts
// as out of range like Z above 92.
bool isPairInRange(const Projectile& projectile, int z2, double m2) {
  // Non-positive masses count as out of range too, so stopping_element returns 0 for them.
  return projectile.z >= 1 && projectile.z <= kLastElement && z2 >= 1 && z2 <= kLastElement &&
         projectile.massAmu > 0.0 && m2 > 0.0;
}

// Equals 1 at the centre and exp(-1) ≈ 0.368 one width away; the bump corrections below scale it
// by a small amplitude.
double gaussBump(double x, double centre, double width) {
  const double u = (x - centre) / width;
  return std::exp(-u * u);
}

// The floor turns zero or negative energy-per-mass values into -6 rather than -inf or NaN.
double log10Floored(double v) { return std::log10(std::max(v, 0.000001)); }

// Any index other than Electronic or Nuclear asks the curves for the total.
StoppingComponent componentFor(StoppingIndex index) {
  switch (index) {
    case StoppingIndex::Electronic:
      return StoppingComponent::Electronic;
    case StoppingIndex::Nuclear:
      return StoppingComponent::Nuclear;
    default:
      return StoppingComponent::Total;
  }
}

}  // namespace

StoppingCalculator::StoppingCalculator(const StoppingTable& table, const StoppingParams* params)
    : m_table(table), m_params(params) {}

// e is in keV/u. Below 10 keV/u the 10 keV/u value is scaled by (e/10)^0.35 for targets up to Z 6,
// else (e/10)^0.45. For e = 2.5 that gives 0.25^0.35 ≈ 0.62 or 0.25^0.45 ≈ 0.54. From 10 to 10000
// keV/u the middle form applies, and above it the high form.
double StoppingCalculator::electronic_H_ZB(int z2, double e, const StoppingOptions& options) const {
  if (z2 < 1 || z2 > kLastElement || !(e > 0.0)) return 0.0;
  // User proton coefficients replace the table's except under the plain
  // ZieglerBiersack mode; without them every mode falls back to the table,
  // so no formula mode ever loses its electronic stopping.
  const StoppingParamsRecord* record = nullptr;
  if (options.mode != StoppingMode::ZieglerBiersack && m_params != nullptr) {
    const StoppingParamsRecord* candidate = m_params->forTarget(z2);
    if (candidate != nullptr && candidate->kind == StoppingParamsRecord::kProtonForm) record = candidate;
  }
  const auto row = static_cast<std::size_t>(z2);
  // A user record supplies the twelve form coefficients from its index 2 on; its indices 0 and 1
  // feed only the extra low-energy term below.
  const double* a =
      record != nullptr ? &record->coefficients[2] : m_table.row(row) + StoppingTable::kProtonFirstColumn;

  if (e < 10.0) {
    // Without user coefficients the table supplies its own 10 keV/u value.
    const double at10 = record != nullptr ? protonStoppingMiddleRange(a, 10.0) : m_table.protonStoppingAt10(row);
    const double exponent = z2 <= 6 ? 0.35 : 0.45;
    double s = at10 * std::pow(e / 10.0, exponent);
    // User records add coefficients[0] / e^coefficients[1] to the scaled value.
    if (record != nullptr) s += record->coefficients[0] / std::pow(e, record->coefficients[1]);
    return s;
  }
  if (e < 10000.0) return protonStoppingMiddleRange(a, e);
  return protonStoppingHighRange(a, e);
}

// Helium: S = 4·gamma·f²·S_H(e) with e = E/m1 in keV/u and the 4 being Z1². L is floored at 0, so
// below 1 keV/u gamma stays at 1 - exp(-0.2865) ≈ 0.25. f adds a bump centred at ln e = 7.6 (about
// 2000 keV/u) that grows with the target Z.
double StoppingCalculator::electronic_He_ZB(double m1, int z2, double E, const StoppingOptions& options) const {
  const double e = E / m1;
  const double L = std::log(std::max(e, 1.0));
  const double L2 = L * L;
  const double s = 0.2865 + 0.1266 * L - 0.001429 * L2 + 0.02402 * L2 * L - 0.01135 * L2 * L2 + 0.001475 * L2 * L2 * L;
  const double gamma = 1.0 - std::exp(-std::min(s, 30.0));
  const double f = 1.0 + (0.007 + 0.00005 * z2) * gaussBump(L, 7.6, 1.0);
  double S = 4.0 * gamma * f * f * electronic_H_ZB(z2, e, options);
  // Below 1 keV/u the result falls further as sqrt(e): e = 0.25 halves it, on top of the drop of
  // S_H itself.
  if (e <= 1.0) S *= std::sqrt(std::max(e, 0.0));
  return S;
}

// Linear interpolation of the target's factor over the grid row's correction columns. The search
// stops one short of the last column, so x beyond either end extrapolates from the outermost
// interval. Callers cap x at 9999 keV/u.
double StoppingCalculator::heavyIonCorrection(int z2, double x) const {
  const double* grid = m_table.row(StoppingTable::kGridRow);
  const double* factors = m_table.row(static_cast<std::size_t>(z2));
  std::size_t i = StoppingTable::kCorrectionFirstColumn;
  while (i + 1 < StoppingTable::kCorrectionLastColumn && x >= grid[i + 1]) ++i;
  return factors[i] + (x - grid[i]) * (factors[i + 1] - factors[i]) / (grid[i + 1] - grid[i]);
}

// Heavy ions: S = (Z1·zeta)²·S_H(e)·correction. The projectile's reduced velocity yr sets q; q
// picks the screening length lambda from the projectile's row, and lambda gives the
// effective-charge fraction zeta.
double StoppingCalculator::electronic_heavy_ZB(int z1, double m1, int z2, double E,
                                               const StoppingOptions& options) const {
  const auto z1Row = static_cast<std::size_t>(z1);
  const double* grid = m_table.row(StoppingTable::kGridRow);
  const double* projectileRow = m_table.row(z1Row);

  const double e = E / m1;
  const double vF = m_table.row(static_cast<std::size_t>(z2))[StoppingTable::kFermiVelocityColumn];
  const double y = std::sqrt(e / 25.0) / vF;
  const double y2 = y * y;
  // Relative velocity to the target electrons, in two forms meeting at y = 1: 0.75·vF·(1 + 0.667 -
  // 1/15) ≈ 1.2002·vF against 1.2·vF.
  const double vr = y < 1.0 ? 0.75 * vF * (1.0 + 0.667 * y2 - y2 * y2 / 15.0) : y * vF * (1.0 + 1.0 / (5.0 * y2));

  const double z1Pow = m_table.zPow06667(z1Row);
  const double yrMin = std::max(0.13, 1.0 / z1Pow);
  // yr is floored at yrMin, so yr equals yrMin exactly when the floor applies; the branch at the
  // end takes that case.
  const double yr = std::max(vr / z1Pow, yrMin);

  const double a = 1.3167 * std::pow(yr, 0.6) - 0.803 * std::pow(yr, 0.3) + 0.38157 * yr + 0.008983 * yr * yr;
  // a is capped at 50 before the exponential, and q stays within 0..1 for the grid search.
  const double q = std::clamp(1.0 - std::exp(-std::min(a, 50.0)), 0.0, 1.0);

  std::size_t i = StoppingTable::kScreeningFirstColumn;
  // Finds the first screening grid value above q and interpolates from the interval just below it;
  // the clamp keeps i and i+1 inside the screening columns.
  for (std::size_t k = StoppingTable::kScreeningFirstColumn; k <= StoppingTable::kScreeningLastColumn; ++k) {
    if (grid[k] > q) {
      i = std::clamp(k - 1, StoppingTable::kScreeningFirstColumn, StoppingTable::kScreeningLastColumn - 1);
      break;
    }
  }
  const double lambda =
      projectileRow[i] + (q - grid[i]) * (projectileRow[i + 1] - projectileRow[i]) / (grid[i + 1] - grid[i]);

  const double screening = 4.0 * lambda * vF / (1.919 * m_table.zPow033333(z1Row));
  const double zeta0 = q + (1.0 - q) / (2.0 * vF * vF) * std::log(1.0 + screening * screening);
  const double z1d = static_cast<double>(z1);
  // A bump at ln e = 7.6 whose height (0.08 + 0.0015·Z2)/Z1² shrinks fast for heavier projectiles;
  // the log is floored at 0.
  const double zeta =
      zeta0 * (1.0 + (0.08 + 0.0015 * z2) / (z1d * z1d) * gaussBump(std::max(0.0, std::log(e)), 7.6, 1.0));
  const double effectiveCharge2 = (z1d * zeta) * (z1d * zeta);

  // Above the floor the proton stopping is taken at the actual e.
  if (yr > yrMin) {
    return effectiveCharge2 * electronic_H_ZB(z2, e, options) * heavyIonCorrection(z2, std::min(e, 9999.0));
  }
  // Below the velocity where the effective-charge picture holds, scale down
  // from the lowest energy where it still does.
  const double vMin = std::max(1.0, 0.13 * z1Pow);
  const double v = (vMin + std::sqrt(std::max(0.0, vMin * vMin - 0.8 * vF * vF))) / 2.0;
  const double eMin = 25.0 * v * v;
  // Exponent 0.55 for lithium projectiles, 0.375 for targets below Z 7 or for projectiles below Z
  // 18 in Si or Ge, else 0.47. With 0.47, e = eMin/4 gives 0.25^0.47 ≈ 0.52.
  double exponent = 0.47;
  if (z1 == 3) {
    exponent = 0.55;
  } else if (z2 < 7 || (z1 < 18 && (z2 == 14 || z2 == 32))) {
    exponent = 0.375;
  }
  return effectiveCharge2 * electronic_H_ZB(z2, eMin, options) * heavyIonCorrection(z2, std::min(eMin, 9999.0)) *
         std::pow(e / eMin, exponent);
}

// A user two-term fit for the target replaces the formulas for every projectile. x is in MeV/u,
// and 2.7183 makes each log start near 1 at x = 0. Only modes that come through here
// (ZieglerBiersack, ZBKKK) use the fit.
double StoppingCalculator::electronic_ZB(int z1, double m1, int z2, double E, const StoppingOptions& options) const {
  if (m_params != nullptr) {
    const StoppingParamsRecord* record = m_params->forTarget(z2);
    if (record != nullptr && record->kind == StoppingParamsRecord::kTwoTermFit) {
      const auto& c = record->coefficients;
      const double x = E / (1000.0 * m1);
      const double first = c[13] * std::pow(x, c[7]) * std::log(c[8] * x + 2.7183) /
                           (c[9] + c[10] * std::pow(x, 0.25) + c[11] * std::sqrt(x) + c[12] * std::pow(x, c[7] + 1.0));
      const double second = c[6] * std::pow(x, c[0]) * std::log(c[1] * x + 2.7183) /
                            (c[2] + c[3] * std::pow(x, 0.25) + c[4] * std::sqrt(x) + c[5] * std::pow(x, c[0] + 1.0));
      return first + second;
    }
  }
  if (z1 == 1) return electronic_H_ZB(z2, E / m1, options);
  if (z1 == 2) return electronic_He_ZB(m1, z2, E, options);
  return electronic_heavy_ZB(z1, m1, z2, E, options);
}

// Multiplies S_H by about +10% near log10 e = -0.25 (about 0.56 keV/u) and about -3% near log10 e
// = 1.4 (about 25 keV/u). The built-in options keep user proton coefficients out.
double StoppingCalculator::electronic_H_AZ(int z2, double e) const {
  if (e <= 0.0) return 0.0;
  const double x = log10Floored(e);
  const double factor = (1.0 + 0.1 * gaussBump(x, -0.25, 0.6)) * (1.0 - 0.03 * gaussBump(x, 1.4, 0.8));
  return electronic_H_ZB(z2, e, builtInTableOptions()) * factor;
}

double StoppingCalculator::electronic_He_AZ(double m1, int z2, double E) const {
  const double x = log10Floored(E / std::max(m1, 1e-12));
  // +6% peak near log10(E/m1) = 0.2, about 1.6 keV/u.
  return electronic_He_ZB(m1, z2, E, builtInTableOptions()) * (1.0 + 0.06 * gaussBump(x, 0.2, 0.7));
}

double StoppingCalculator::electronic_heavy_AZ(int z1, double m1, int z2, double E) const {
  const double x = log10Floored(E / std::max(m1, 1e-12));
  // +4% peak near log10(E/m1) = 0.5, about 3.2 keV/u.
  return electronic_heavy_ZB(z1, m1, z2, E, builtInTableOptions()) * (1.0 + 0.04 * gaussBump(x, 0.5, 0.9));
}

// The options are not read, so user coefficients and fits never reach this mode. The mass floor
// guards the division.
double StoppingCalculator::electronic_AZ(int z1, double m1, int z2, double E, const StoppingOptions&) const {
  if (z1 == 1) return electronic_H_AZ(z2, E / std::max(m1, 1e-12));
  if (z1 == 2) return electronic_He_AZ(m1, z2, E);
  return electronic_heavy_AZ(z1, m1, z2, E);
}

double StoppingCalculator::electronic_KKK(int z1, double m1, int z2, double E, const StoppingOptions& options) const {
  double S = electronic_ZB(z1, m1, z2, E, options);
  // Only H and He in C or Si are corrected. k is 0.18 for C or 0.14 for Si, times 0.85 for He; He
  // in C thus gains 15.3% at log10(E/m1) = -0.05.
  if ((z1 == 1 || z1 == 2) && (z2 == 6 || z2 == 14)) {
    const double x = log10Floored(E / std::max(m1, 1e-12));
    const double k = (z2 == 6 ? 0.18 : 0.14) * (z1 == 1 ? 1.0 : 0.85);
    S *= 1.0 + k * gaussBump(x, -0.05, 0.55);
  }
  return S;
}

// Universal nuclear stopping from the reduced energy eps. Its two forms switch at eps = 30, where
// they give about 0.0572 and 0.0567. Non-positive or NaN inputs give 0.
double StoppingCalculator::nuclear_ZB(int z1, double m1, int z2, double m2, double E) const {
  if (z1 <= 0 || z2 <= 0 || !(m1 > 0.0) || !(m2 > 0.0) || !(E > 0.0)) return 0.0;
  const double u = m_table.zPow023(static_cast<std::size_t>(z1)) + m_table.zPow023(static_cast<std::size_t>(z2));
  const double z1z2 = static_cast<double>(z1) * static_cast<double>(z2);
  const double eps = 32.53 * m2 * E / (z1z2 * (m1 + m2) * u);
  const double s = eps <= 30.0
                       ? std::log(1.0 + 1.1383 * eps) /
                             (2.0 * (eps + 0.01321 * std::pow(eps, 0.21226) + 0.19593 * std::sqrt(eps)))
                       : std::log(eps) / (2.0 * eps);
  return 8.462 * z1z2 * m1 * s / ((m1 + m2) * u);
}

double StoppingCalculator::lookup_table_stopping(const Projectile& projectile, int z2, double m2,
                                                 const StoppingOptions& options, StoppingIndex index) const {
  // With no curves every component is 0.
  if (options.curves == nullptr) return 0.0;
  const StoppingCurveSet& curves = *options.curves;
  const int z1 = projectile.z;
  const double m1 = projectile.massAmu;
  const double E = projectile.energyKeV;
  // The exact component wins. Otherwise Total falls back to electronic plus nuclear, a missing
  // part counting 0, Electronic falls back to the Total curve, and Nuclear has no fallback.
  if (auto value = curves.lookup(z1, m1, z2, m2, E, componentFor(index))) return *value;
  if (index == StoppingIndex::Total) {
    const auto electronic = curves.lookup(z1, m1, z2, m2, E, StoppingComponent::Electronic);
    const auto nuclear = curves.lookup(z1, m1, z2, m2, E, StoppingComponent::Nuclear);
    return electronic.value_or(0.0) + nuclear.value_or(0.0);
  }
  if (index == StoppingIndex::Electronic) {
    return curves.lookup(z1, m1, z2, m2, E, StoppingComponent::Total).value_or(0.0);
  }
  return 0.0;
}

double StoppingCalculator::electronicByMode(int z1, double m1, int z2, double E, const StoppingOptions& options) const {
  // Non-positive or NaN energies give 0. Every mode other than the two named uses the
  // Ziegler-Biersack formulas.
  if (!(E > 0.0)) return 0.0;
  switch (options.mode) {
    case StoppingMode::AndersenZiegler:
      return electronic_AZ(z1, m1, z2, E, options);
    case StoppingMode::ZBKKK:
      return electronic_KKK(z1, m1, z2, E, options);
    default:
      return electronic_ZB(z1, m1, z2, E, options);
  }
}

// The user's per-target factor on electronic stopping; 1 without params or a record for the
// target.
double StoppingCalculator::userElectronicScale(int z2) const {
  if (m_params == nullptr) return 1.0;
  const StoppingParamsRecord* record = m_params->forTarget(z2);
  return record != nullptr ? record->electronicScale : 1.0;
}

double StoppingCalculator::stopping_element(const Projectile& projectile, int z2, double m2,
                                            const StoppingOptions& options, StoppingIndex index) const {
  if (!isPairInRange(projectile, z2, m2)) return 0.0;
  if (options.mode == StoppingMode::Tabulated) return lookup_table_stopping(projectile, z2, m2, options, index);

  const double m1 = projectile.massAmu;
  const double E = projectile.energyKeV;
  const double electronic = electronicByMode(projectile.z, m1, z2, E, options) * userElectronicScale(z2);
  const double nuclear = nuclear_ZB(projectile.z, m1, z2, m2, E);
  switch (index) {
    case StoppingIndex::Electronic:
      return electronic;
    case StoppingIndex::Nuclear:
      return nuclear;
    default:
      return electronic + nuclear;
  }
}

// The batch options are not read; entries are computed one by one in order.
void StoppingCalculator::stopping_elements(const std::vector<Projectile>& projectiles, const std::vector<int>& z2,
                                           const std::vector<double>& m2, const StoppingOptions& options,
                                           StoppingIndex index, std::vector<double>& out, const BatchOptions*) const {
  out.resize(projectiles.size());
  for (std::size_t i = 0; i < projectiles.size(); ++i) {
    out[i] = stopping_element(projectiles[i], z2[i], m2[i], options, index);
  }
}

// The sum is divided by the total share, so shares need not add up to 1: shares 2 and 1 weigh 2/3
// and 1/3. Out-of-range isotopes add 0 but keep their share in the divisor.
double StoppingCalculator::stopping_layer(const Projectile& projectile, const Layer& layer,
                                          const StoppingOptions& options, StoppingIndex index) const {
  double totalShare = 0.0;
  for (const IsotopeFraction& isotope : layer.isotopes) totalShare += isotope.fraction;
  if (layer.isotopes.empty() || !(totalShare > 0.0)) return 0.0;

  double sum = 0.0;
  if (options.mode == StoppingMode::Tabulated) {
    for (const IsotopeFraction& isotope : layer.isotopes) {
      sum += stopping_element(projectile, isotope.z, isotope.massAmu, options, index) * isotope.fraction;
    }
  } else {
    // The formulas' electronic stopping depends on the target's Z alone, so
    // the isotopes of one element (listed one after another) share one evaluation.
    const bool wantElectronic = index != StoppingIndex::Nuclear;
    const bool wantNuclear = index != StoppingIndex::Electronic;
    // No in-range isotope has Z 0, so the first one always evaluates. Only consecutive isotopes of
    // one Z reuse the value; a Z that reappears later is evaluated again.
    int cachedZ = 0;
    double cachedElectronic = 0.0;
    for (const IsotopeFraction& isotope : layer.isotopes) {
      if (!isPairInRange(projectile, isotope.z, isotope.massAmu)) continue;
      double value = 0.0;
      if (wantElectronic) {
        if (isotope.z != cachedZ) {
          cachedZ = isotope.z;
          cachedElectronic = electronicByMode(projectile.z, projectile.massAmu, isotope.z, projectile.energyKeV,
                                              options) *
                             userElectronicScale(isotope.z);
        }
        value += cachedElectronic;
      }
      if (wantNuclear) value += nuclear_ZB(projectile.z, projectile.massAmu, isotope.z, isotope.massAmu, projectile.energyKeV);
      sum += value * isotope.fraction;
    }
  }
  double S = sum / totalShare;
  // Applied only when the option equals 1; a negative layer correction is floored at 0, giving 0
  // stopping.
  if (options.useCompoundCorrection == 1) S *= std::max(layer.stoppingCorrection, 0.0);
  return S;
}

// Layers are indexed in step with projectiles; the batch options are not read.
void StoppingCalculator::stopping_layers(const std::vector<Projectile>& projectiles, const std::vector<Layer>& layers,
                                         const StoppingOptions& options, StoppingIndex index,
                                         std::vector<double>& out, const BatchOptions*) const {
  out.resize(projectiles.size());
  for (std::size_t i = 0; i < projectiles.size(); ++i) {
    out[i] = stopping_layer(projectiles[i], layers[i], options, index);
  }
}

}  // namespace vorn::kernel
