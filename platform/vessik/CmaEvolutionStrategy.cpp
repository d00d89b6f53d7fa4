/*
 * Runs one CMA-ES search in coordinates where the sampling box becomes the unit cube. The
 * constructor stores each variable's lower corner and width and converts the caller's mean into
 * those units; run() then repeats generations until a stopping rule returns its reason. Each
 * generation samples lambda points around the mean, maps them into the box, lets the problem
 * repair and score them in one call, and measures the steps from the repaired points, so clipping
 * feeds back into the update. The ranking by value then moves the mean, both evolution paths, C
 * and sigma, while B, D and invSqrtC are refreshed only every eigenInterval generations and reused
 * in between.
 */
#include "platform/vessik/CmaEvolutionStrategy.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <vector>

namespace vessik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Eigen::MatrixXd;
using Eigen::VectorXd;

}  // namespace

int CmaEvolutionStrategy::defaultLambda(std::size_t n) {
  // Example: n = 10 gives 3 ln 10 ≈ 6.9, floor 6, so lambda 10. n = 0 or 1 gives ln 1 = 0 and
  // lambda 4.
  return 4 + static_cast<int>(std::floor(3.0 * std::log(static_cast<double>(std::max<std::size_t>(n, 1)))));
}

CmaEvolutionStrategy::CmaEvolutionStrategy(Problem& problem, const Options& options, const std::vector<double>& mean)
    : problem_(problem), options_(options) {
  const Eigen::Index n = static_cast<Eigen::Index>(problem.dimension());
  lower_.resize(n);
  scale_.resize(n);
  mean_.resize(n);
  const VectorXd range = problem.samplingRange();
  for (Eigen::Index i = 0; i < n; ++i) {
    lower_[i] = problem.samplingLower()[static_cast<std::size_t>(i)];
    // A zero-width range would make the division below infinite, so that coordinate keeps scale 1
    // and moves in the units of the problem.
    scale_[i] = range[i] > 0 ? range[i] : 1.0;
    mean_[i] = (mean[static_cast<std::size_t>(i)] - lower_[i]) / scale_[i];
  }
  if (options_.lambda <= 0) options_.lambda = defaultLambda(problem.dimension());
  // At least 2 keeps mu = lambda / 2 at 1 or more, so head(mu) is never empty and muEff never
  // divides by zero.
  options_.lambda = std::max(options_.lambda, 2);
}

std::string CmaEvolutionStrategy::run() {
  const Eigen::Index n = mean_.size();
  const double dn = static_cast<double>(n);
  const int lambda = options_.lambda;
  const int mu = lambda / 2;

  // Recombination weights: log-linear, positive for the better half. The
  // active variant gives the worse half negative weights.
  VectorXd weights(lambda);
  // For lambda 10 the weights are ln 5.5 − ln(i+1): positive for i = 0..4 (the mu best) and
  // negative for the rest. For odd lambda the middle weight is exactly 0.
  for (int i = 0; i < lambda; ++i) weights[i] = std::log((lambda + 1) / 2.0) - std::log(i + 1.0);
  const double sumPos = weights.head(mu).sum();
  const double muEff = sumPos * sumPos / weights.head(mu).squaredNorm();
  const double cSigma = (muEff + 2) / (dn + muEff + 5);
  const double dSigma = 1 + 2 * std::max(0.0, std::sqrt((muEff - 1) / (dn + 1)) - 1) + cSigma;
  const double cc = (4 + muEff / dn) / (dn + 4 + 2 * muEff / dn);
  const double c1 = 2 / ((dn + 1.3) * (dn + 1.3) + muEff);
  const double cMu = std::min(1 - c1, 2 * (muEff - 2 + 1 / muEff) / ((dn + 2) * (dn + 2) + muEff));
  const double chiN = std::sqrt(dn) * (1 - 1 / (4 * dn) + 1 / (21 * dn * dn));

  // After this the positive weights sum to 1, so the mean update below is a convex combination of
  // the best steps.
  weights.head(mu) /= sumPos;
  if (options_.active && lambda - mu > 0) {
    const VectorXd neg = weights.tail(lambda - mu);
    const double sumNeg = -neg.sum();
    const double muEffNeg = neg.sum() * neg.sum() / neg.squaredNorm();
    const double alphaMu = 1 + c1 / cMu;
    const double alphaMuEff = 1 + 2 * muEffNeg / (muEff + 2);
    const double alphaPosDef = (1 - c1 - cMu) / (dn * cMu);
    const double factor = std::min({alphaMu, alphaMuEff, alphaPosDef});
    // The negative weights now sum to −factor, the smallest of the three bounds that keep C
    // positive definite.
    weights.tail(lambda - mu) = neg * (factor / sumNeg);
  } else {
    weights.tail(lambda - mu).setZero();
  }
  // 1 without the active update, 1 − factor with it; it sets how much of the old C decays each
  // generation.
  const double sumWeights = weights.sum();

  double sigma = options_.sigma0;
  MatrixXd C = MatrixXd::Identity(n, n);
  MatrixXd B = MatrixXd::Identity(n, n);
  VectorXd D = VectorXd::Ones(n);
  MatrixXd invSqrtC = MatrixXd::Identity(n, n);
  VectorXd pSigma = VectorXd::Zero(n), pc = VectorXd::Zero(n);
  const int eigenInterval =
      std::max(1, static_cast<int>(std::floor(1.0 / (10.0 * dn * (c1 + cMu)))));
  int sinceEigen = 0;

  // For n = 10, lambda 10: history of 10 + 30 = 40 generations, stagnation after 100 + ceil(94.9)
  // = 195.
  const std::size_t historyLength = 10 + static_cast<std::size_t>(std::ceil(30.0 * dn / lambda));
  const std::size_t stagnationLength = 100 + static_cast<std::size_t>(std::ceil(30.0 * std::pow(dn, 1.5) / lambda));
  std::deque<double> bestHistory;
  double runBest = kInf;
  std::size_t sinceImprovement = 0;
  int infiniteGenerations = 0;

  std::vector<std::vector<double>> rows(static_cast<std::size_t>(lambda), std::vector<double>(static_cast<std::size_t>(n)));
  MatrixXd Y(n, lambda);
  std::vector<int> order(static_cast<std::size_t>(lambda));

  for (int generation = 0;; ++generation) {
    if (problem_.exhausted()) return "Evaluation limit reached";
    if (options_.maxGenerations > 0 && generation >= options_.maxGenerations) return "Generation limit reached";

    for (int k = 0; k < lambda; ++k) {
      VectorXd z(n);
      for (Eigen::Index i = 0; i < n; ++i) z[i] = problem_.normal();
      const VectorXd xNorm = mean_ + sigma * (B * D.cwiseProduct(z));
      VectorXd x = lower_ + scale_.cwiseProduct(xNorm);
      problem_.repair(x);
      std::vector<double>& row = rows[static_cast<std::size_t>(k)];
      for (Eigen::Index i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = x[i];
      // The step is taken from the repaired point, in normalised units and per unit sigma, so the
      // update learns the step that was actually scored.
      Y.col(k) = ((x - lower_).cwiseQuotient(scale_) - mean_) / sigma;
    }
    const std::vector<double> values = problem_.evaluate(rows);
    problem_.nextIteration();
    // A generation during which the budget ran out never updates the state.
    if (problem_.exhausted()) return "Evaluation limit reached";

    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
    });
    const double genBest = values[static_cast<std::size_t>(order.front())];
    const double genWorst = values[static_cast<std::size_t>(order.back())];
    // Also true for NaN. Such generations leave mean, C and sigma untouched; ten in a row end the
    // run, and any finite best resets the count.
    if (!(genBest < kInf)) {
      if (++infiniteGenerations >= 10) return "No finite value in ten generations";
      continue;
    }
    infiniteGenerations = 0;

    // Mean, evolution paths and step size.
    VectorXd yw = VectorXd::Zero(n);
    // Only the mu positive weights move the mean; negative weights act on C alone.
    for (int i = 0; i < mu; ++i) yw += weights[i] * Y.col(order[static_cast<std::size_t>(i)]);
    mean_ += sigma * yw;
    pSigma = (1 - cSigma) * pSigma + std::sqrt(cSigma * (2 - cSigma) * muEff) * (invSqrtC * yw);
    const double pSigmaNorm = pSigma.norm();
    // The root term corrects for pSigma starting at zero; a long pSigma turns hSigma off and
    // stalls pc so C does not stretch along a step that sigma is already growing for.
    const bool hSigma =
        pSigmaNorm / std::sqrt(1 - std::pow(1 - cSigma, 2.0 * (generation + 1))) < (1.4 + 2 / (dn + 1)) * chiN;
    pc = (1 - cc) * pc + (hSigma ? std::sqrt(cc * (2 - cc) * muEff) : 0.0) * yw;

    // Covariance: rank-one plus rank-mu (with negative weights when active;
    // those are rescaled by the Mahalanobis length so C stays positive).
    MatrixXd weighted(n, lambda), selected(n, lambda);
    Eigen::Index used = 0;
    for (int i = 0; i < lambda; ++i) {
      double w = weights[i];
      if (w == 0) continue;
      const VectorXd y = Y.col(order[static_cast<std::size_t>(i)]);
      // A negative weight is scaled by n over the squared Mahalanobis length so that long bad
      // steps cannot shrink C too much; the 1e-300 floor avoids division by zero.
      if (w < 0) w *= dn / std::max((invSqrtC * y).squaredNorm(), 1e-300);
      selected.col(used) = y;
      weighted.col(used) = w * y;
      ++used;
    }
    const MatrixXd rankMu = weighted.leftCols(used) * selected.leftCols(used).transpose();
    const double deltaH = hSigma ? 0.0 : cc * (2 - cc);
    // deltaH gives back the variance that pc lost when its update was stalled.
    C = (1 + c1 * deltaH - c1 - cMu * sumWeights) * C + c1 * pc * pc.transpose() + cMu * rankMu;
    // The exponent is capped at 1, so sigma grows by at most a factor e per generation.
    sigma *= std::exp(std::min(1.0, (cSigma / dSigma) * (pSigmaNorm / chiN - 1)));

    if (++sinceEigen >= eigenInterval) {
      sinceEigen = 0;
      // Symmetrising removes roundoff asymmetry before the self-adjoint solver reads C.
      C = 0.5 * (C + C.transpose()).eval();
      Eigen::SelfAdjointEigenSolver<MatrixXd> eig(C);
      if (eig.info() != Eigen::Success) return "Covariance matrix became unusable";
      // Flooring keeps the square roots and the inverse finite; the condition test follows on the
      // floored values.
      VectorXd ev = eig.eigenvalues().cwiseMax(1e-300);
      B = eig.eigenvectors();
      D = ev.cwiseSqrt();
      invSqrtC = B * D.cwiseInverse().asDiagonal() * B.transpose();
      if (ev.maxCoeff() > 1e14 * ev.minCoeff()) return "Condition number of the covariance matrix exceeded 1e14";
    }

    // Stopping rules of one run.
    if (!std::isfinite(sigma) || !mean_.allFinite()) return "Step size became unusable";
    const double maxStd = sigma * C.diagonal().cwiseMax(0).cwiseSqrt().maxCoeff();
    // TolX needs both the widest standard deviation and every component of pc below 1e-12.
    if (maxStd < 1e-12 && sigma * pc.lpNorm<Eigen::Infinity>() < 1e-12) return "Step size below tolerance";
    bestHistory.push_back(genBest);
    if (bestHistory.size() > historyLength) bestHistory.pop_front();
    // Example: genBest 100 with relative tolerance 1e-6 gives 1e-10 + 1e-4.
    const double tolFun = 1e-12 * std::max(1.0, std::abs(genBest)) + problem_.relativeTolerance() * std::abs(genBest);
    if (bestHistory.size() == historyLength) {
      const auto [lo, hi] = std::minmax_element(bestHistory.begin(), bestHistory.end());
      // Needs a full window: the recent bests and this generation's spread must both lie within
      // tolFun.
      if (*hi - *lo <= tolFun && genWorst - genBest <= tolFun) return "Function values within tolerance";
    }
    // Adding a fifth of a standard deviation along some axis no longer changes that mean
    // coordinate in double precision.
    for (Eigen::Index i = 0; i < n; ++i)
      if (mean_[i] + 0.2 * sigma * std::sqrt(std::max(C(i, i), 0.0)) == mean_[i])
        return "Step no longer changes the mean";
    // Only a gain larger than tolFun resets the stagnation counter.
    if (genBest < runBest - tolFun) {
      runBest = genBest;
      sinceImprovement = 0;
    } else if (++sinceImprovement > stagnationLength) {
      return "Best value stagnated";
    }
  }
}

}  // namespace vessik
