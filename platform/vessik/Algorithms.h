#pragma once

#include <string>

#include "platform/vessik/Problem.h"

namespace vessik {

// Every algorithm is one free function taking the run's Problem:
//
//     void runSomething(Problem& problem);
//
// It reads its settings from the Problem, evaluates through it, may call
// problem.setMessage() with the reason it ended, and returns when it is done
// or when problem.exhausted() turns true. It throws std::invalid_argument for
// a setting value it cannot use (e.g. a negative population size). It must
// not keep state anywhere but in locals and the Problem: several runs go on
// at once on different threads.
//
// Building blocks for algorithm code (all take the run's Problem):
// - selectStart (StartSelection.h): best of the caller's start points, or a
//   random finite point.
// - LimitedMemoryBfgs (LimitedMemoryBfgs.h): L-BFGS-B / L-BFGS from a point
//   with an evaluation cap, usable as a local refinement inside another
//   method (pass countIterations = false).
// - FiniteDifferenceGradient (FiniteDifferenceGradient.h): one-call gradient
//   stencils that stay inside the box.
// - CmaEvolutionStrategy (CmaEvolutionStrategy.h): one CMA-ES run from a
//   given mean and step size.
//
// Adding an algorithm: declare its function below, put its .cpp into the
// source list of platform/vessik/CMakeLists.txt, and set its entry of the
// table in Algorithms.cpp (an entry without a function reports
// "not available").

using AlgorithmRun = void (*)(Problem&);

struct AlgorithmEntry {
  const char* name;
  AlgorithmRun run;  // nullptr: named, but not available in this build
};

// The entry of an algorithm name, or nullptr for an unknown name.
const AlgorithmEntry* findAlgorithm(const std::string& name);

void runLbfgsb(Problem& problem);      // "L-BFGS-B"
void runLbfgs(Problem& problem);       // "L-BFGS"
void runNelderMead(Problem& problem);  // "Nelder-Mead"
void runDualAnnealing(Problem& problem);  // "DA"
void runCmaes(Problem& problem);       // "CMAES"
void runBipopAcmaes(Problem& problem); // "BIPOP_aCMAES"
void runArrde(Problem& problem);       // "ARRDE" (design in Arrde.h)
void runJade(Problem& problem);        // "JADE"
void runLshade(Problem& problem);      // "LSHADE"
void runLshadeCnEpSin(Problem& problem);  // "LSHADE_cnEpSin"
void runSpso2011(Problem& problem);    // "SPSO2011"
void runDmspso(Problem& problem);      // "DMSPSO"

}  // namespace vessik
