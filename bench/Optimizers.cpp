// Runs the vessik algorithms on the shifted test-function suite and prints,
// per dimension, function and algorithm, the median and best final error
// over the seeds. With --tsv it also writes one line per run for
// compare-optimizers.
//
// Usage: optimizers [--dims 10,30] [--seeds 15] [--threads 4]
//                   [--algorithms ARRDE,LSHADE] [--functions sphere,levy]
//                   [--budget-per-dimension 10000] [--tsv FILE]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/TestFunctions.h"
#include "platform/vessik/Minimizer.h"

using dorvane::bench::TestFunctions;

namespace {

// Default algorithm names, each handed unchanged as the algorithm string to vessik::Minimizer;
// --algorithms replaces the whole list rather than adding to it.
const std::vector<std::string> kAlgorithms = {"ARRDE", "LSHADE", "JADE", "LSHADE_cnEpSin", "SPSO2011", "DMSPSO",
                                              "CMAES", "BIPOP_aCMAES", "DA", "L-BFGS-B", "L-BFGS", "Nelder-Mead"};

// Splits on commas and drops empty items, so "ARRDE,,LSHADE," yields two names; spaces are kept,
// so "ARRDE, LSHADE" yields " LSHADE" with a leading space.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// One run: dimension, function index into TestFunctions::all(), algorithm and seed are set when
// the job is queued; the rest is filled in by runJob, and each job is written by only one worker
// thread.
struct Job {
  std::size_t dimension;
  std::size_t function;
  std::string algorithm;
  int seed;
  double error = 0;
  std::uint64_t evaluations = 0;
  std::uint64_t rowsSeen = 0;
  double seconds = 0;
};

// The evaluation limit is budgetPerDimension times the dimension, e.g. 10000 x 30 = 300000. The
// error is taken from the function value at result.xbest, and the timed span includes building the
// minimizer as well as optimize().
void runJob(Job& job, std::uint64_t budgetPerDimension) {
  const auto& fn = TestFunctions::all()[job.function];
  const std::vector<double> shift = TestFunctions::shift(job.function, job.dimension);
  std::uint64_t rows = 0;
  // Counts every point the minimizer asks for, so main can compare it with the reported nfev and
  // the budget.
  auto objective = [&](const std::vector<std::vector<double>>& population, void*) {
    rows += population.size();
    std::vector<double> values(population.size());
    for (std::size_t k = 0; k < population.size(); ++k) values[k] = TestFunctions::value(job.function, population[k], shift);
    return values;
  };
  std::vector<std::pair<double, double>> bounds(job.dimension, {fn.lower, fn.upper});
  const auto begin = std::chrono::steady_clock::now();
  vessik::Minimizer minimizer(objective, bounds, {TestFunctions::startPoint(job.function, job.dimension, job.seed)},
                              nullptr, {}, job.algorithm, 0.0, budgetPerDimension * job.dimension, job.seed, {});
  const VessikResult result = minimizer.optimize();
  job.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  job.error = TestFunctions::error(job.function, TestFunctions::value(job.function, result.xbest, shift), shift);
  job.evaluations = result.nfev;
  job.rowsSeen = rows;
}

// Takes a copy so the caller's order is kept; an even count averages the two middle values, e.g.
// {1, 3, 4, 9} gives 3.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> dims = {10, 30};
  int seeds = 15;
  unsigned threads = 4;
  std::vector<std::string> algorithms = kAlgorithms;
  std::vector<std::size_t> functions;
  for (std::size_t f = 0; f < TestFunctions::all().size(); ++f) functions.push_back(f);
  std::uint64_t budgetPerDimension = 10000;
  std::string tsvPath;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the argument after the flag; a flag given last with no value exits with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--dims") {
      dims.clear();
      for (const auto& d : splitList(next())) dims.push_back(std::stoul(d));
    } else if (arg == "--seeds") {
      seeds = std::stoi(next());
    } else if (arg == "--threads") {
      // Zero or negative thread counts become one worker.
      threads = static_cast<unsigned>(std::max(1, std::stoi(next())));
    } else if (arg == "--algorithms") {
      algorithms = splitList(next());
    } else if (arg == "--functions") {
      functions.clear();
      for (const auto& name : splitList(next())) {
        const auto& all = TestFunctions::all();
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& fn) { return fn.name == name; });
        if (it == all.end()) {
          std::cerr << "unknown function " << name << "\n";
          return 2;
        }
        functions.push_back(static_cast<std::size_t>(it - all.begin()));
      }
    } else if (arg == "--budget-per-dimension") {
      budgetPerDimension = std::stoull(next());
    } else if (arg == "--tsv") {
      tsvPath = next();
    } else {
      std::cerr << "usage: optimizers [--dims 10,30] [--seeds 15] [--threads 4] [--algorithms A,B] "
                   "[--functions f,g] [--budget-per-dimension 10000] [--tsv FILE]\n";
      return 2;
    }
  }

  // Jobs are queued by dimension, then function, then algorithm, then seeds 1 to the --seeds
  // value. The vector is not resized afterwards, so workers can write into its elements while
  // other threads run.
  std::vector<Job> jobs;
  for (std::size_t n : dims)
    for (std::size_t f : functions)
      for (const auto& a : algorithms)
        for (int s = 1; s <= seeds; ++s) jobs.push_back({n, f, a, s});

  std::atomic<std::size_t> nextJob{0};
  std::mutex failureMutex;
  std::vector<std::string> failures;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&]() {
      // Each worker claims the next index with the atomic post-increment, so every job runs
      // exactly once whatever the thread count; a worker stops when its claimed index passes the
      // end.
      for (std::size_t k = nextJob++; k < jobs.size(); k = nextJob++) {
        try {
          runJob(jobs[k], budgetPerDimension);
        } catch (const std::exception& e) {
          // A run that throws keeps an infinite error, so it still counts in the median and best
          // columns, and its message is collected under the mutex.
          jobs[k].error = std::numeric_limits<double>::infinity();
          std::lock_guard<std::mutex> lock(failureMutex);
          failures.push_back(jobs[k].algorithm + ": " + e.what());
        }
      }
    });
  for (auto& t : pool) t.join();

  for (const auto& f : failures) std::cerr << "failed: " << f << "\n";
  bool overBudget = false;
  for (const auto& job : jobs)
    if (job.rowsSeen > budgetPerDimension * job.dimension || job.rowsSeen != job.evaluations) {
      overBudget = true;
      std::cerr << "evaluation count mismatch: " << job.algorithm << " saw " << job.rowsSeen << " rows, reported "
                << job.evaluations << "\n";
    }

  // One row per job, failed runs included with error inf.
  if (!tsvPath.empty()) {
    std::ofstream tsv(tsvPath);
    tsv << "dimension\tfunction\talgorithm\tseed\terror\tevaluations\tseconds\n";
    for (const auto& job : jobs)
      tsv << job.dimension << '\t' << TestFunctions::all()[job.function].name << '\t' << job.algorithm << '\t'
          << job.seed << '\t' << job.error << '\t' << job.evaluations << '\t' << job.seconds << '\n';
  }

  // Each dimension gets a table with one row per algorithm and one column per function; s/run is
  // the mean wall time over all of that algorithm's runs in that dimension.
  for (std::size_t n : dims) {
    std::printf("\n%zu dimensions, budget %llu evaluations, %d seeds: median / best final error\n", n,
                static_cast<unsigned long long>(budgetPerDimension * n), seeds);
    std::printf("%-16s", "algorithm");
    for (std::size_t f : functions) std::printf(" %21s", TestFunctions::all()[f].name.c_str());
    std::printf(" %9s\n", "s/run");
    for (const auto& a : algorithms) {
      std::printf("%-16s", a.c_str());
      double seconds = 0;
      int runs = 0;
      for (std::size_t f : functions) {
        std::vector<double> errors;
        for (const auto& job : jobs)
          if (job.dimension == n && job.function == f && job.algorithm == a) {
            errors.push_back(job.error);
            seconds += job.seconds;
            ++runs;
          }
        std::printf("   %9.2e/%9.2e", median(errors), *std::min_element(errors.begin(), errors.end()));
      }
      std::printf(" %9.3f\n", runs ? seconds / runs : 0.0);
    }
  }
  // Exit status 0 only when no run threw and every evaluation count matched.
  return failures.empty() && !overBudget ? 0 : 1;
}
