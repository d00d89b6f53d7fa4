/*
 * Keeps a ring of F and CR means. The sample methods draw per individual from a slot through the
 * Problem's random source. recordSuccess collects one generation's successes, and endGeneration
 * folds them into slot next_ and moves on round the ring.
 */
#include "platform/vessik/SuccessHistoryMemory.h"

#include <algorithm>
#include <stdexcept>

#include "platform/vessik/DePopulation.h"

namespace vessik {

SuccessHistoryMemory::SuccessHistoryMemory(std::size_t slots, double initialF, double initialCR)
    : slots_(slots), initialF_(initialF), initialCR_(initialCR) {
  // The ring index advances modulo slots_, which needs at least one slot.
  if (slots == 0) throw std::invalid_argument("vessik: memory_size must be at least 1");
  reset();
}

void SuccessHistoryMemory::reset() {
  meanF_.assign(slots_, initialF_);
  meanCR_.assign(slots_, initialCR_);
  terminalCR_.assign(slots_, false);
  next_ = 0;
  successF_.clear();
  successCR_.clear();
  weights_.clear();
}

std::size_t SuccessHistoryMemory::randomSlot(Problem& problem) const { return problem.randomIndex(slots_); }

double SuccessHistoryMemory::sampleF(Problem& problem, std::size_t slot) const {
  double F = 0;
  // !(F > 0) also rejects NaN. After 100 non-positive draws F falls back to 0.01, so the result
  // always lies in (0, 1].
  for (int attempt = 0; attempt < 100 && !(F > 0); ++attempt) F = problem.cauchy(meanF_[slot], 0.1);
  if (!(F > 0)) F = 0.01;
  return std::min(F, 1.0);
}

double SuccessHistoryMemory::sampleCR(Problem& problem, std::size_t slot) const {
  // A terminal slot always gives CR 0.
  if (terminalCR_[slot]) return 0.0;
  return std::clamp(meanCR_[slot] + 0.1 * problem.normal(), 0.0, 1.0);
}

void SuccessHistoryMemory::recordSuccess(double F, double CR, double improvement) {
  successF_.push_back(F);
  successCR_.push_back(CR);
  weights_.push_back(improvement);
}

void SuccessHistoryMemory::endGeneration() {
  if (successF_.empty()) return;
  meanF_[next_] = weightedLehmerMean(successF_, weights_, meanF_[next_]);
  const double maxCR = *std::max_element(successCR_.begin(), successCR_.end());
  // A slot becomes terminal when every success in a generation had CR 0. Once terminal, it stays
  // so and its CR mean is no longer updated.
  if (terminalCR_[next_] || maxCR == 0.0) {
    terminalCR_[next_] = true;
  } else {
    meanCR_[next_] = weightedLehmerMean(successCR_, weights_, meanCR_[next_]);
  }
  // With 6 slots, slot 5 is followed by slot 0.
  next_ = (next_ + 1) % slots_;
  successF_.clear();
  successCR_.clear();
  weights_.clear();
}

}  // namespace vessik
