#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/DePopulation.h"
#include "platform/vessik/ShadeRun.h"
#include "platform/vessik/SuccessHistoryMemory.h"

namespace vessik {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kSmallestDePopulation = 4;  // i, pbest, r1 and r2 distinct

double nonNegativeSetting(const Problem& problem, const std::string& key) {
  const double value = problem.getDouble(key);
  if (!(value >= 0) || !std::isfinite(value))
    throw std::invalid_argument("vessik: " + key + " of " + problem.algorithm() + " must be a non-negative number");
  return value;
}

std::size_t memorySizeSetting(const Problem& problem) {
  const int slots = problem.getInt("memory_size");
  if (slots < 1) throw std::invalid_argument("vessik: memory_size of " + problem.algorithm() + " must be at least 1");
  return static_cast<std::size_t>(slots);
}

// Minimum size for the linear reduction; never above the initial size.
std::size_t minimumSizeSetting(const Problem& problem, std::size_t initial) {
  return std::min(initial, populationSizeSetting(problem, "minimum_population_size", kSmallestDePopulation,
                                                 kSmallestDePopulation));
}

void finish(Problem& problem, bool toleranceMet, unsigned restarts) {
  if (toleranceMet)
    problem.setMessage("Population converged within the relative tolerance");
  else
    problem.setMessage("Evaluation limit reached after " + std::to_string(restarts) + " restart(s)");
}

std::size_t jadeStandardSize(std::size_t n) { return std::max<std::size_t>(10, (10 * n + 2) / 3); }

}  // namespace

// JADE: current-to-pbest/1 with the optional archive of beaten parents
// (capacity archive_size_ratio x population, 0 switches it off); F_i drawn
// from Cauchy(mu_F, 0.1) and CR_i from Normal(mu_CR, 0.1), whose means move
// with rate c towards the Lehmer mean of the successful F and the arithmetic
// mean of the successful CR. The population shrinks linearly from
// population_size to minimum_population_size over each run (equal sizes
// keep it constant). A run whose population has collapsed is followed by a
// fresh one until the budget is spent.
void runJade(Problem& problem) {
  const std::size_t initial = populationSizeSetting(problem, "population_size", jadeStandardSize(problem.dimension()),
                                                    kSmallestDePopulation);
  const std::size_t minimum = minimumSizeSetting(problem, initial);
  const double c = problem.getDouble("c");
  if (!(c > 0 && c <= 1)) throw std::invalid_argument("vessik: c of JADE must lie in (0, 1]");
  const double archiveRatio = nonNegativeSetting(problem, "archive_size_ratio");
  constexpr double kPBest = 0.05;
  const double relTol = problem.relativeTolerance();

  unsigned restarts = 0;
  for (bool first = true; !problem.exhausted(); first = false) {
    if (!first) ++restarts;
    DePopulation population(problem, static_cast<std::size_t>(std::lround(archiveRatio * initial)));
    population.reset(population.initialPoints(initial, first));
    const std::uint64_t start = problem.evaluations();
    const std::uint64_t budget = problem.remaining();
    double meanF = 0.5, meanCR = 0.5;
    while (!problem.exhausted()) {
      const std::size_t np = population.size();
      std::vector<std::vector<double>> trials(np);
      std::vector<double> F(np), CR(np);
      for (std::size_t i = 0; i < np; ++i) {
        CR[i] = std::clamp(meanCR + 0.1 * problem.normal(), 0.0, 1.0);
        double f = 0;
        for (int attempt = 0; attempt < 100 && !(f > 0); ++attempt) f = problem.cauchy(meanF, 0.1);
        F[i] = f > 0 ? std::min(f, 1.0) : 0.01;
        trials[i] = population.binomialCrossover(population.point(i), population.currentToPbest(i, F[i], kPBest), CR[i]);
      }
      const std::vector<double> improvement = population.select(trials);
      problem.nextIteration();
      std::vector<double> goodF, goodCR;
      for (std::size_t i = 0; i < np; ++i)
        if (improvement[i] > 0) {
          goodF.push_back(F[i]);
          goodCR.push_back(CR[i]);
        }
      if (!goodF.empty()) {
        const std::vector<double> equal(goodF.size(), 1.0);
        meanCR = (1 - c) * meanCR + c * weightedMean(goodCR, equal, meanCR);
        meanF = (1 - c) * meanF + c * weightedLehmerMean(goodF, equal, meanF);
      }
      population.shrink(linearPopulationSize(initial, minimum, problem.evaluations() - start, budget));
      population.setArchiveCapacity(static_cast<std::size_t>(std::lround(archiveRatio * population.size())));
      if (problem.exhausted()) break;
      if (relTol > 0 && population.converged(relTol)) return finish(problem, true, restarts);
      if (population.converged(kCollapsedSpread)) break;
    }
  }
  finish(problem, false, restarts);
}

// LSHADE: success-history adaptation of F and CR (memory_size slots) and
// linear population size reduction from population_size (0: 18 per
// variable, fewer for small budgets) to minimum_population_size over each run, with an archive of
// archive_size_ratio x population (standard size: see
// shrinkingPopulationStandardSize). A collapsed run is followed by a fresh one
// over the remaining budget.
void runLshade(Problem& problem) {
  ShadeRun::Options options;
  options.initialSize =
      populationSizeSetting(problem, "population_size",
                            shrinkingPopulationStandardSize(problem.dimension(), problem.maxEvaluations()),
                            kSmallestDePopulation);
  options.minimumSize = minimumSizeSetting(problem, options.initialSize);
  options.memorySize = memorySizeSetting(problem);
  options.archiveRate = nonNegativeSetting(problem, "archive_size_ratio");
  options.pBest = 0.11;

  unsigned restarts = 0;
  for (bool first = true; !problem.exhausted(); first = false) {
    if (!first) ++restarts;
    options.budget = problem.remaining();
    ShadeRun run(problem, options);
    DePopulation sampler(problem, 0);
    if (run.run(sampler.initialPoints(options.initialSize, first)) == ShadeRun::End::Tolerance)
      return finish(problem, true, restarts);
  }
  finish(problem, false, restarts);
}

namespace {

// Estimated number of generations of a run whose population shrinks
// linearly from initial to minimum over budget evaluations.
double plannedGenerations(std::size_t initial, std::size_t minimum, std::uint64_t budget) {
  std::uint64_t used = initial;
  double generations = 0;
  while (used < budget) {
    used += linearPopulationSize(initial, minimum, used, budget);
    generations += 1;
  }
  return std::max(1.0, generations);
}

// Eigenbasis of the covariance of the best half of the population: the
// coordinate system of the covariance-matrix crossover.
Eigen::MatrixXd crossoverBasis(const DePopulation& population) {
  const std::size_t n = population.dimension();
  const std::size_t count = std::max<std::size_t>(2, population.size() / 2);
  Eigen::MatrixXd X(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(count));
  for (std::size_t k = 0; k < count; ++k)
    X.col(static_cast<Eigen::Index>(k)) =
        Eigen::Map<const Eigen::VectorXd>(population.point(population.ranking()[k]).data(), static_cast<Eigen::Index>(n));
  const Eigen::VectorXd mean = X.rowwise().mean();
  X.colwise() -= mean;
  const Eigen::MatrixXd covariance = X * X.transpose() / static_cast<double>(count - 1);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(covariance);
  if (solver.info() != Eigen::Success) return Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
  return solver.eigenvectors();
}

}  // namespace

// LSHADE_cnEpSin: LSHADE whose F comes, in the first half of a run's
// generations, from an ensemble of two sinusoidal schedules (a decreasing
// one with fixed frequency and an increasing one whose frequency is adapted
// from its successes); the schedule for each individual is chosen with
// probabilities that follow the success rates of the last 20 generations.
// In the second half F comes from the success-history memory. With
// probability 0.4 per generation the crossover works in the eigenbasis of
// the covariance of the better half of the population, so that correlated
// variables are recombined together. Sizes, memory and archive as LSHADE
// (population_size 0: 18 per variable, fewer for small budgets; archive
// archive_rate x population).
void runLshadeCnEpSin(Problem& problem) {
  const std::size_t n = problem.dimension();
  const std::size_t initial = populationSizeSetting(
      problem, "population_size", shrinkingPopulationStandardSize(n, problem.maxEvaluations()), kSmallestDePopulation);
  const std::size_t minimum = minimumSizeSetting(problem, initial);
  const std::size_t slots = memorySizeSetting(problem);
  const double archiveRate = nonNegativeSetting(problem, "archive_rate");
  constexpr double kPBest = 0.11;
  constexpr double kCovarianceCrossoverProbability = 0.4;
  constexpr std::size_t kLearningPeriod = 20;
  constexpr double kFixedFrequency = 0.5;
  const double relTol = problem.relativeTolerance();

  unsigned restarts = 0;
  for (bool first = true; !problem.exhausted(); first = false) {
    if (!first) ++restarts;
    DePopulation population(problem, static_cast<std::size_t>(std::lround(archiveRate * initial)));
    population.reset(population.initialPoints(initial, first));
    const std::uint64_t start = problem.evaluations();
    const std::uint64_t budget = problem.remaining() + population.size();
    const double maxGenerations = plannedGenerations(initial, minimum, budget);
    SuccessHistoryMemory memory(slots, 0.5, 0.5);
    std::vector<double> frequencyMemory(slots, 0.5);
    std::size_t nextFrequencySlot = 0;
    std::deque<std::array<double, 4>> window;  // successes and failures of both schedules per generation

    for (double generation = 1; !problem.exhausted(); generation += 1) {
      const std::size_t np = population.size();
      const bool sinusoidal = generation <= maxGenerations / 2;
      double probabilityFirst = 0.5;
      if (sinusoidal && window.size() >= kLearningPeriod) {
        std::array<double, 4> sum{};
        for (const auto& g : window)
          for (int k = 0; k < 4; ++k) sum[k] += g[k];
        const double s1 = sum[0] / std::max(1.0, sum[0] + sum[1]) + 0.01;
        const double s2 = sum[2] / std::max(1.0, sum[2] + sum[3]) + 0.01;
        probabilityFirst = s1 / (s1 + s2);
      }
      const bool covarianceCrossover = problem.uniform() < kCovarianceCrossoverProbability;
      Eigen::MatrixXd basis;
      if (covarianceCrossover) basis = crossoverBasis(population);

      std::vector<std::vector<double>> trials(np);
      std::vector<double> F(np), CR(np), frequency(np, -1.0);
      for (std::size_t i = 0; i < np; ++i) {
        const std::size_t slot = memory.randomSlot(problem);
        CR[i] = memory.sampleCR(problem, slot);
        if (!sinusoidal) {
          F[i] = memory.sampleF(problem, slot);
        } else if (problem.uniform() < probabilityFirst) {
          F[i] = 0.5 * (std::sin(2 * kPi * kFixedFrequency * generation + kPi) * (maxGenerations - generation) /
                            maxGenerations +
                        1);
        } else {
          frequency[i] = std::clamp(problem.cauchy(frequencyMemory[slot], 0.1), 0.0, 1.0);
          F[i] = 0.5 * (std::sin(2 * kPi * frequency[i] * generation) * generation / maxGenerations + 1);
        }
        F[i] = std::clamp(F[i], 0.01, 1.0);
        const std::vector<double> mutant = population.currentToPbest(i, F[i], kPBest);
        if (covarianceCrossover) {
          const Eigen::Map<const Eigen::VectorXd> x(population.point(i).data(), static_cast<Eigen::Index>(n));
          const Eigen::Map<const Eigen::VectorXd> v(mutant.data(), static_cast<Eigen::Index>(n));
          const Eigen::VectorXd xr = basis.transpose() * x, vr = basis.transpose() * v;
          Eigen::VectorXd ur = xr;
          const std::size_t jrand = problem.randomIndex(n);
          for (std::size_t j = 0; j < n; ++j)
            if (j == jrand || problem.uniform() < CR[i]) ur[static_cast<Eigen::Index>(j)] = vr[static_cast<Eigen::Index>(j)];
          const Eigen::VectorXd u = basis * ur;
          trials[i].assign(u.data(), u.data() + u.size());
          population.repair(trials[i]);
        } else {
          trials[i] = population.binomialCrossover(population.point(i), mutant, CR[i]);
        }
      }
      const std::vector<double> improvement = population.select(trials);
      problem.nextIteration();

      std::array<double, 4> counts{};
      std::vector<double> goodFrequency, frequencyWeights;
      for (std::size_t i = 0; i < np; ++i) {
        const bool success = improvement[i] > 0;
        if (success) memory.recordSuccess(F[i], CR[i], improvement[i]);
        if (sinusoidal) {
          const int base = frequency[i] < 0 ? 0 : 2;
          counts[base + (success ? 0 : 1)] += 1;
          if (success && frequency[i] >= 0) {
            goodFrequency.push_back(frequency[i]);
            frequencyWeights.push_back(improvement[i]);
          }
        }
      }
      memory.endGeneration();
      if (!goodFrequency.empty()) {
        frequencyMemory[nextFrequencySlot] =
            weightedLehmerMean(goodFrequency, frequencyWeights, frequencyMemory[nextFrequencySlot]);
        nextFrequencySlot = (nextFrequencySlot + 1) % slots;
      }
      if (sinusoidal) {
        window.push_back(counts);
        if (window.size() > kLearningPeriod) window.pop_front();
      }

      population.shrink(linearPopulationSize(initial, minimum, problem.evaluations() - start + initial, budget));
      population.setArchiveCapacity(static_cast<std::size_t>(std::lround(archiveRate * population.size())));
      if (problem.exhausted()) break;
      if (relTol > 0 && population.converged(relTol)) return finish(problem, true, restarts);
      if (population.converged(kCollapsedSpread)) break;
    }
  }
  finish(problem, false, restarts);
}

}  // namespace vessik
