#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vessik/DefaultSettings.h"
#include "platform/vessik/VessikResult.h"

namespace vessik {

// Scores a whole population (one row per candidate) in one call and returns
// one value per row. +infinity is the worst value; NaN counts as +infinity.
using PopulationObjective = std::function<std::vector<double>(const std::vector<std::vector<double>>&, void*)>;

// Called on the optimising thread whenever the best value improves, with the
// record as it stands at that moment. May be empty.
using ResultCallback = std::function<void(VessikResult*)>;

// Asked by an algorithm during work that evaluates nothing for a long time
// (e.g. building a large swarm topology); true ends the run early. Called on
// the optimising thread. May be empty.
using StopCheck = std::function<bool()>;

// One bounded minimisation run with one of the twelve algorithms.
//
// The objective is only ever called from the thread that runs optimize(), one
// call at a time, and never with more rows in total than maxEvaluations.
// Minimisers share no mutable state, so several may run at once on different
// threads. seed -1 draws a fresh random seed; any other seed reproduces the
// run exactly. relativeTolerance 0 lets the algorithm run until the
// evaluation limit or its own stopping rules; a positive value also ends it
// once its progress measure falls below that fraction of the best value.
class Minimizer {
public:
  Minimizer(PopulationObjective objective, std::vector<std::pair<double, double>> bounds,
            std::vector<std::vector<double>> startPoints, void* data, ResultCallback callback,
            std::string algorithm, double relativeTolerance, std::uint64_t maxEvaluations, int seed,
            Settings settings);

  // Runs the algorithm. Throws std::invalid_argument for an unknown
  // algorithm, malformed bounds or start points, or a setting of the wrong
  // kind; exceptions thrown by the objective pass through unchanged.
  VessikResult optimize();

  // Lets the run end early once the check returns true; the result then
  // holds the best point found so far.
  void setStopCheck(StopCheck check) { stopCheck_ = std::move(check); }

private:
  PopulationObjective objective_;
  std::vector<std::pair<double, double>> bounds_;
  std::vector<std::vector<double>> startPoints_;
  void* data_;
  ResultCallback callback_;
  std::string algorithm_;
  double relativeTolerance_;
  std::uint64_t maxEvaluations_;
  int seed_;
  Settings settings_;
  StopCheck stopCheck_;
};

// Applies the checks that a run of the algorithm makes of its settings, on a
// stand-in problem, so that a caller can refuse settings before any real run:
// throws std::invalid_argument with the message the run would give.
void checkSettings(const std::string& algorithm, const Settings& settings);

}  // namespace vessik
