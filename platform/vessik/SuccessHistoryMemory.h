#pragma once

#include <cstddef>
#include <vector>

#include "platform/vessik/Problem.h"

namespace vessik {

// Success-history parameter adaptation of the SHADE family: a ring of
// `slots` remembered (F, CR) means. Each individual draws a slot, samples
// F ~ Cauchy(M_F, 0.1) (redrawn while not positive, cut at 1) and
// CR ~ Normal(M_CR, 0.1) (cut to [0, 1]; 0 once the slot's CR has become
// "terminal" because only CR = 0 succeeded). After a generation the next
// slot takes the improvement-weighted Lehmer means of the successful values.
class SuccessHistoryMemory {
public:
  SuccessHistoryMemory(std::size_t slots, double initialF, double initialCR);

  std::size_t randomSlot(Problem& problem) const;
  double sampleF(Problem& problem, std::size_t slot) const;
  double sampleCR(Problem& problem, std::size_t slot) const;
  double meanF(std::size_t slot) const { return meanF_[slot]; }

  // Records a successful (F, CR) with its improvement.
  void recordSuccess(double F, double CR, double improvement);
  // Writes the recorded successes into the next slot (nothing happens in a
  // generation without success) and clears them.
  void endGeneration();
  // Forgets everything learnt.
  void reset();

private:
  std::size_t slots_;
  double initialF_, initialCR_;
  std::vector<double> meanF_, meanCR_;
  std::vector<bool> terminalCR_;
  std::size_t next_ = 0;
  std::vector<double> successF_, successCR_, weights_;
};

}  // namespace vessik
