/*
 * Holds the shared state of one run: the box, the search and sampling intervals derived from it,
 * the bound-repair strategy, the random generator, the caller's settings over the defaults, the
 * evaluation count and the best point. The constructor checks the bounds and settings, picks the
 * strategy and seeds the generator before repairing the start points, because repair reads both.
 * evaluateColumns and evaluateOne go through evaluate, which caps every call at the remaining
 * budget, turns NaN into +infinity, tracks the best point and fires the callback. Setting getters
 * check the value's kind and fall back from the caller's settings to the defaults.
 */
#include "platform/vessik/Problem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vessik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The variant index order is 0 bool, 1 int, 2 double, 3 string; the index() tests below rely on
// it.
const char* kindName(const SettingValue& value) {
  switch (value.index()) {
    case 0: return "a bool";
    case 1: return "an integer";
    case 2: return "a double";
    default: return "a string";
  }
}

Problem::BoundStrategy parseBoundStrategy(const std::string& name) {
  if (name == "reflect-random") return Problem::BoundStrategy::ReflectRandom;
  if (name == "random") return Problem::BoundStrategy::Random;
  if (name == "periodic") return Problem::BoundStrategy::Periodic;
  if (name == "clip") return Problem::BoundStrategy::Clip;
  if (name == "reflect") return Problem::BoundStrategy::Reflect;
  if (name == "none") return Problem::BoundStrategy::None;
  throw std::invalid_argument("vessik: unknown bound_strategy '" + name +
                              "'; use one of reflect-random, random, periodic, clip, reflect, none");
}

// Folds x into [lo, hi] as a mirror would, however far outside it lies.
double reflectInto(double x, double lo, double hi) {
  const double width = hi - lo;
  if (!(width > 0)) return lo;
  // Mirroring repeats every two widths. Example with lo 0, hi 1: 2.3 gives t 0.3, so 0.3; 1.4
  // gives 2 - 1.4 = 0.6; -0.3 gives t 1.7, so 0.3.
  const double period = 2 * width;
  double t = std::fmod(x - lo, period);
  if (t < 0) t += period;
  return t <= width ? lo + t : lo + period - t;
}

}  // namespace

Problem::Problem(PopulationObjective objective, void* data, ResultCallback callback,
                 const std::vector<std::pair<double, double>>& bounds,
                 const std::vector<std::vector<double>>& startPoints, std::string algorithm, Settings defaults,
                 Settings settings, double relativeTolerance, std::uint64_t maxEvaluations, int seed,
                 const std::string& fallbackBoundStrategy)
    : objective_(std::move(objective)),
      data_(data),
      callback_(std::move(callback)),
      algorithm_(std::move(algorithm)),
      defaults_(std::move(defaults)),
      settings_(std::move(settings)),
      relativeTolerance_(relativeTolerance),
      maxEvaluations_(maxEvaluations),
      bestValue_(kInf) {
  if (!objective_) throw std::invalid_argument("vessik: the objective function is empty");
  // Written as a negated test so that NaN is rejected as well.
  if (!(relativeTolerance >= 0))
    throw std::invalid_argument("vessik: the relative tolerance must be a non-negative number");

  const std::size_t n = bounds.size();
  lower_.resize(n);
  upper_.resize(n);
  searchLower_.resize(n);
  searchUpper_.resize(n);
  samplingLower_.resize(n);
  samplingUpper_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double lo = bounds[i].first, hi = bounds[i].second;
    if (std::isnan(lo) || std::isnan(hi))
      throw std::invalid_argument("vessik: bound " + std::to_string(i) + " is NaN");
    if (lo > hi)
      throw std::invalid_argument("vessik: lower bound " + std::to_string(i) + " (" + std::to_string(lo) +
                                  ") exceeds the upper bound (" + std::to_string(hi) + ")");
    // A lower bound of +infinity or an upper bound of -infinity admits no finite value.
    if (lo == kInf || hi == -kInf)
      throw std::invalid_argument("vessik: bound " + std::to_string(i) + " leaves no finite value");
    lower_[i] = lo;
    upper_[i] = hi;
    // Both ends are finite but their difference overflows, e.g. -1e308 to 1e308. The search
    // interval is then treated as unbounded, so the sampling interval becomes [-1, 1] while lower_
    // and upper_ keep the real bounds.
    const bool tooWide = std::isfinite(lo) && std::isfinite(hi) && !std::isfinite(hi - lo);
    const double searchLo = tooWide ? -kInf : lo, searchHi = tooWide ? kInf : hi;
    searchLower_[i] = searchLo;
    searchUpper_[i] = searchHi;
    // An infinite side is replaced by an interval of a few units beyond the
    // finite one (or around zero) so that sampling stays possible.
    const double span = 1.0 + (std::isfinite(searchLo) ? std::abs(searchLo) : 0.0) +
                        (std::isfinite(searchHi) ? std::abs(searchHi) : 0.0);
    // Example: lo 5, hi +infinity gives span 6 and sampling [5, 17]; lo -infinity, hi -3 gives
    // span 4 and sampling [-11, -3].
    samplingLower_[i] = std::isfinite(searchLo) ? searchLo : (std::isfinite(searchHi) ? searchHi - 2 * span : -span);
    samplingUpper_[i] = std::isfinite(searchHi) ? searchHi : (std::isfinite(searchLo) ? searchLo + 2 * span : span);
  }

  // Every value the caller set for a known key must have the default's kind.
  for (const auto& [key, value] : settings_) {
    auto def = defaults_.find(key);
    if (def == defaults_.end() || def->second.index() == value.index()) continue;
    // An integer where the default is a double is accepted, since getDouble converts it.
    if (def->second.index() == 2 && value.index() == 1) continue;
    throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " must be " +
                                kindName(def->second) + ", not " + kindName(value));
  }
  // NaN passes every "at least" or "below" test of the algorithms' own checks
  // the wrong way, and no setting means anything at infinity.
  for (const auto& [key, value] : settings_) {
    // Only doubles need this test; integers are always finite.
    if (const double* number = std::get_if<double>(&value); number != nullptr && !std::isfinite(*number))
      throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " is not a finite number");
  }
  // The strategy may come from the caller's settings or the defaults. fallbackBoundStrategy is
  // used only when neither holds one, and an unknown name throws.
  if (hasSetting("bound_strategy")) {
    const SettingValue& v = lookup("bound_strategy");
    if (v.index() != 3)
      throw std::invalid_argument("vessik: setting 'bound_strategy' of " + algorithm_ + " must be a string");
    boundStrategy_ = parseBoundStrategy(std::get<std::string>(v));
  } else {
    boundStrategy_ = parseBoundStrategy(fallbackBoundStrategy);
  }

  if (seed == -1) {
    std::random_device device;
    // Two draws from the device are joined into a 64-bit seed.
    rng_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
  } else {
    // Passing through int64 sign-extends a negative seed, so -2 becomes 2^64 - 2 and stays
    // distinct from every positive seed.
    rng_.seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
  }

  for (std::size_t k = 0; k < startPoints.size(); ++k) {
    if (startPoints[k].size() != n)
      throw std::invalid_argument("vessik: start point " + std::to_string(k) + " has " +
                                  std::to_string(startPoints[k].size()) + " values for " + std::to_string(n) +
                                  " variables");
    std::vector<double> x = startPoints[k];
    // Repair alone leaves a point outside the box under the none strategy; the clip afterwards
    // puts every stored start point inside.
    repair(x);
    clip(x);
    startPoints_.push_back(std::move(x));
  }
}

Eigen::VectorXd Problem::samplingRange() const {
  Eigen::VectorXd r(dimension());
  for (std::size_t i = 0; i < dimension(); ++i) r[i] = samplingUpper_[i] - samplingLower_[i];
  return r;
}

std::vector<double> Problem::randomPoint() {
  std::vector<double> x(dimension());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = uniform(samplingLower_[i], samplingUpper_[i]);
  return x;
}

bool Problem::inside(const std::vector<double>& x) const {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(x[i] >= lower_[i] && x[i] <= upper_[i])) return false;
  return true;
}

double Problem::repairCoordinate(double value, std::size_t i) {
  const double lo = lower_[i], hi = upper_[i];
  // A NaN coordinate has no position to correct, so it is replaced by a random sampling value
  // clamped into the box.
  if (std::isnan(value)) return std::clamp(uniform(samplingLower_[i], samplingUpper_[i]), lo, hi);
  if (value >= lo && value <= hi) return value;
  // With strategy none, out-of-box points reach the objective unchanged.
  if (boundStrategy_ == BoundStrategy::None) return value;
  // An infinite coordinate has no position to mirror or wrap.
  if (std::isinf(value) && boundStrategy_ != BoundStrategy::Clip)
    return std::clamp(uniform(samplingLower_[i], samplingUpper_[i]), lo, hi);
  // The arithmetic below may land an ulp outside; the clamp settles that.
  return std::clamp(strategyValue(value, i), lo, hi);
}

double Problem::strategyValue(double value, std::size_t i) {
  const double lo = lower_[i], hi = upper_[i];
  const bool finiteRange = std::isfinite(lo) && std::isfinite(hi);
  switch (boundStrategy_) {
    case BoundStrategy::None:
      return value;
    case BoundStrategy::Clip:
      return std::clamp(value, lo, hi);
    // Random needs a finite range to draw from; with an infinite side it falls through to
    // mirroring.
    case BoundStrategy::Random:
      if (finiteRange) return uniform(lo, hi);
      [[fallthrough]];
    case BoundStrategy::Reflect:
      if (finiteRange) return reflectInto(value, lo, hi);
      // A one-sided range is mirrored once at the violated bound, e.g. lo 0, hi +infinity, value
      // -3 gives 3.
      return value < lo ? 2 * lo - value : 2 * hi - value;
    case BoundStrategy::Periodic:
      if (finiteRange) {
        const double width = hi - lo;
        if (!(width > 0)) return lo;
        double t = std::fmod(value - lo, width);
        if (t < 0) t += width;
        return lo + t;
      }
      return value < lo ? 2 * lo - value : 2 * hi - value;
    case BoundStrategy::ReflectRandom: {
      // Mirror once at the violated bound; a step that overshoots by more
      // than the whole range carries no useful direction, so redraw it.
      const double mirrored = value < lo ? 2 * lo - value : 2 * hi - value;
      // Example with lo 0, hi 1: 1.3 mirrors to 0.7 and is kept; 2.5 mirrors to -0.5, still
      // outside, so a uniform value is drawn instead.
      if (mirrored >= lo && mirrored <= hi) return mirrored;
      return finiteRange ? uniform(lo, hi) : mirrored;
    }
  }
  return value;
}

void Problem::repair(std::vector<double>& x) {
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = repairCoordinate(x[i], i);
}

void Problem::repair(Eigen::Ref<Eigen::VectorXd> x) {
  for (Eigen::Index i = 0; i < x.size(); ++i) x[i] = repairCoordinate(x[i], static_cast<std::size_t>(i));
}

// Unlike repair, clip ignores the strategy and uses no randomness.
void Problem::clip(std::vector<double>& x) const {
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(x[i], lower_[i], upper_[i]);
}

void Problem::clip(Eigen::Ref<Eigen::VectorXd> x) const {
  for (Eigen::Index i = 0; i < x.size(); ++i)
    x[i] = std::clamp(x[i], lower_[static_cast<std::size_t>(i)], upper_[static_cast<std::size_t>(i)]);
}

std::vector<double> Problem::evaluate(const std::vector<std::vector<double>>& population) {
  std::vector<double> values(population.size(), kInf);
  // Rows past the remaining budget keep +infinity and never reach the objective. Example: 3
  // evaluations left and 5 rows, so 3 rows are scored and the last two are +infinity.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(population.size(), remaining()));
  if (count == 0) return values;

  std::vector<double> returned;
  if (count == population.size()) {
    returned = objective_(population, data_);
  } else {
    const std::vector<std::vector<double>> rows(population.begin(), population.begin() + count);
    returned = objective_(rows, data_);
  }
  // A wrong count throws before evaluations_ is increased or the best point is updated.
  if (returned.size() != count)
    throw std::runtime_error("vessik: the objective returned " + std::to_string(returned.size()) +
                             " values for " + std::to_string(count) + " candidates");
  evaluations_ += count;

  bool improved = false;
  for (std::size_t k = 0; k < count; ++k) {
    // NaN counts as +infinity. The strict comparison keeps the earlier point on a tie, and the
    // callback fires at most once per call, after all rows have been read.
    const double v = std::isnan(returned[k]) ? kInf : returned[k];
    values[k] = v;
    if (v < bestValue_) {
      bestValue_ = v;
      bestPoint_ = population[k];
      improved = true;
    }
  }
  if (improved) notifyImprovement();
  return values;
}

Eigen::VectorXd Problem::evaluateColumns(const Eigen::MatrixXd& population) {
  // Each column is one candidate and is copied into its own row.
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(population.cols()));
  for (Eigen::Index c = 0; c < population.cols(); ++c)
    rows[static_cast<std::size_t>(c)].assign(population.col(c).data(), population.col(c).data() + population.rows());
  const std::vector<double> values = evaluate(rows);
  return Eigen::Map<const Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
}

double Problem::evaluateOne(const std::vector<double>& x) { return evaluate({x}).front(); }

bool Problem::reachedTolerance(double a, double b) const {
  // Always false when the tolerance is 0 or either value is not finite.
  if (!(relativeTolerance_ > 0) || !std::isfinite(a) || !std::isfinite(b)) return false;
  // The 1e-300 floor keeps the test meaningful at zero. Example with tolerance 1e-3: 100 and 99.9
  // differ by 0.1, which is at most 0.1, so the test passes.
  const double scale = std::max({std::abs(a), std::abs(b), 1e-300});
  return std::abs(a - b) <= relativeTolerance_ * scale;
}

void Problem::notifyImprovement() {
  if (!callback_) return;
  // The snapshot is a local, so the pointer handed to the callback is valid only during the call.
  VessikResult snapshot;
  snapshot.xbest = bestPoint_;
  snapshot.fbest = bestValue_;
  snapshot.nfev = evaluations_;
  snapshot.nit = iterations_;
  snapshot.success = true;
  snapshot.message = "Improved";
  callback_(&snapshot);
}

double Problem::uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

double Problem::uniform(double a, double b) {
  // An empty or reversed range returns a. A draw that rounds up to b is mapped to a, so the result
  // always lies in [a, b).
  if (!(b > a)) return a;
  const double v = a + (b - a) * uniform();
  return v < b ? v : a;
}

double Problem::normal() { return normal_(rng_); }

double Problem::cauchy(double location, double scale) {
  constexpr double kPi = 3.14159265358979323846;
  // Inverse of the Cauchy distribution function applied to a uniform draw.
  return location + scale * std::tan(kPi * (uniform() - 0.5));
}

std::size_t Problem::randomIndex(std::size_t n) {
  // Returns 0 for n 0 as well as 1, so a caller must not index an empty range with it.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
}

bool Problem::hasSetting(const std::string& key) const {
  return settings_.count(key) > 0 || defaults_.count(key) > 0;
}

// The caller's value takes priority over the default; a key found in neither throws.
const SettingValue& Problem::lookup(const std::string& key) const {
  auto it = settings_.find(key);
  if (it != settings_.end()) return it->second;
  it = defaults_.find(key);
  if (it != defaults_.end()) return it->second;
  throw std::invalid_argument("vessik: " + algorithm_ + " has no setting '" + key + "'");
}

int Problem::getInt(const std::string& key) const {
  const SettingValue& v = lookup(key);
  if (v.index() != 1)
    throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " must be an integer, not " +
                                kindName(v));
  return std::get<int>(v);
}

double Problem::getDouble(const std::string& key) const {
  const SettingValue& v = lookup(key);
  // An integer setting is accepted where a double is asked for, matching the kind check in the
  // constructor.
  if (v.index() == 1) return static_cast<double>(std::get<int>(v));
  if (v.index() != 2)
    throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " must be a double, not " +
                                kindName(v));
  return std::get<double>(v);
}

bool Problem::getBool(const std::string& key) const {
  const SettingValue& v = lookup(key);
  if (v.index() != 0)
    throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " must be a bool, not " +
                                kindName(v));
  return std::get<bool>(v);
}

std::string Problem::getString(const std::string& key) const {
  const SettingValue& v = lookup(key);
  if (v.index() != 3)
    throw std::invalid_argument("vessik: setting '" + key + "' of " + algorithm_ + " must be a string, not " +
                                kindName(v));
  return std::get<std::string>(v);
}

}  // namespace vessik
