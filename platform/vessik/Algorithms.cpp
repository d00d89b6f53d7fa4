/*
 * Maps each algorithm name to its run function through a fixed table, which findAlgorithm
 * searches.
 */
#include "platform/vessik/Algorithms.h"

#include <iterator>

namespace vessik {

namespace {

const AlgorithmEntry kAlgorithms[] = {
    {"L-BFGS-B", runLbfgsb},
    {"L-BFGS", runLbfgs},
    {"Nelder-Mead", runNelderMead},
    {"DA", runDualAnnealing},
    {"CMAES", runCmaes},
    {"BIPOP_aCMAES", runBipopAcmaes},
    {"ARRDE", runArrde},
    {"JADE", runJade},
    {"LSHADE", runLshade},
    {"LSHADE_cnEpSin", runLshadeCnEpSin},
    {"SPSO2011", runSpso2011},
    {"DMSPSO", runDmspso},
};

}  // namespace

const AlgorithmEntry* findAlgorithm(const std::string& name) {
  // The table is scanned in order, and names must match exactly and case-sensitively, so "cmaes"
  // finds no entry.
  for (const AlgorithmEntry& entry : kAlgorithms)
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace vessik
