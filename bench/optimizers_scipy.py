#!/usr/bin/python3
"""Runs scipy's optimisers on the benchmark suite of bench/optimizers.

Same functions, shifts, start points, budgets (10000 evaluations per
variable) and seeds as the C++ benchmark: the shifts and start points come
from the same 64-bit linear congruential generator. scipy is only run here,
as a yardstick. Prints median / best final error per function and method
and, with --tsv, writes one line per run in the format of optimizers --tsv.

Usage: optimizers_scipy.py [--dims 10,30] [--seeds 15] [--processes 4]
                           [--methods differential_evolution,L-BFGS-B]
                           [--functions sphere,levy]
                           [--budget-per-dimension 10000] [--tsv FILE]
"""
import argparse
import math
import multiprocessing
import sys
import time

import numpy as np
from scipy import optimize

MASK = (1 << 64) - 1
SCHWEFEL_OPTIMUM = 420.9687462275036

FUNCTIONS = [
    ("sphere", -100.0, 100.0),
    ("ellipsoid", -100.0, 100.0),
    ("rosenbrock", -10.0, 10.0),
    ("rastrigin", -5.12, 5.12),
    ("ackley", -32.768, 32.768),
    ("griewank", -600.0, 600.0),
    ("schwefel", -500.0, 500.0),
    ("levy", -10.0, 10.0),
]

METHODS = ["differential_evolution", "dual_annealing", "L-BFGS-B", "Nelder-Mead"]


def uniforms(seed, n):
    out = []
    state = seed & MASK
    for _ in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        out.append((state >> 11) / 9007199254740992.0)
    return np.array(out)


def shift(f, n):
    _, lo, hi = FUNCTIONS[f]
    return lo + (hi - lo) * (0.1 + 0.8 * uniforms(1000003 * (f + 1) + n, n))


def start_point(f, n, seed):
    _, lo, hi = FUNCTIONS[f]
    return lo + (hi - lo) * uniforms(7919 * seed + 104729 * (f + 1) + n, n)


def schwefel_terms(z, n):
    out = z * np.sin(np.sqrt(np.abs(z)))
    above = z > 500
    below = z < -500
    if above.any():
        m = 500 - np.fmod(z[above], 500.0)
        out[above] = m * np.sin(np.sqrt(np.abs(m))) - (z[above] - 500) ** 2 / (10000.0 * n)
    if below.any():
        m = np.fmod(np.abs(z[below]), 500.0) - 500
        out[below] = m * np.sin(np.sqrt(np.abs(m))) - (z[below] + 500) ** 2 / (10000.0 * n)
    return out


def value(f, x, o):
    name = FUNCTIONS[f][0]
    n = len(x)
    offset = 1.0 if name in ("rosenbrock", "levy") else SCHWEFEL_OPTIMUM if name == "schwefel" else 0.0
    z = np.asarray(x, dtype=float) - o + offset
    if name == "sphere":
        return float(np.sum(z * z))
    if name == "ellipsoid":
        powers = 6.0 * np.arange(n) / (n - 1) if n > 1 else np.zeros(n)
        return float(np.sum(10.0 ** powers * z * z))
    if name == "rosenbrock":
        return float(np.sum(100 * (z[1:] - z[:-1] ** 2) ** 2 + (z[:-1] - 1) ** 2))
    if name == "rastrigin":
        return float(10 * n + np.sum(z * z - 10 * np.cos(2 * math.pi * z)))
    if name == "ackley":
        return float(-20 * math.exp(-0.2 * math.sqrt(np.sum(z * z) / n))
                     - math.exp(np.sum(np.cos(2 * math.pi * z)) / n) + 20 + math.e)
    if name == "griewank":
        return float(1 + np.sum(z * z) / 4000 - np.prod(np.cos(z / np.sqrt(np.arange(1, n + 1)))))
    if name == "schwefel":
        return float(418.9828872724338 * n - np.sum(schwefel_terms(z, n)))
    if name == "levy":
        w = 1 + (z - 1) / 4
        s = math.sin(math.pi * w[0]) ** 2
        s += np.sum((w[:-1] - 1) ** 2 * (1 + 10 * np.sin(math.pi * w[:-1] + 1) ** 2))
        s += (w[-1] - 1) ** 2 * (1 + math.sin(2 * math.pi * w[-1]) ** 2)
        return float(s)
    raise ValueError(name)


def error(f, v, o):
    optimum = value(f, o, o) if FUNCTIONS[f][0] == "schwefel" else 0.0
    if math.isnan(v):
        return math.inf
    return max(0.0, v - optimum)


def run(job):
    n, f, method, seed, budget_per_dimension = job
    _, lo, hi = FUNCTIONS[f]
    o = shift(f, n)
    x0 = start_point(f, n, seed)
    budget = budget_per_dimension * n
    bounds = [(lo, hi)] * n
    count = [0]

    def objective(x):
        count[0] += 1
        return value(f, x, o)

    begin = time.time()
    if method == "differential_evolution":
        popsize = 15  # scipy's default: 15 * n members
        maxiter = max(1, budget // (popsize * n) - 1)
        result = optimize.differential_evolution(objective, bounds, maxiter=maxiter, popsize=popsize,
                                                 seed=seed, x0=x0)
    elif method == "dual_annealing":
        result = optimize.dual_annealing(objective, bounds, maxfun=budget, seed=seed, x0=x0)
    elif method == "L-BFGS-B":
        result = optimize.minimize(objective, x0, method="L-BFGS-B", bounds=bounds,
                                   options={"maxfun": budget, "maxiter": budget})
    elif method == "Nelder-Mead":
        result = optimize.minimize(objective, x0, method="Nelder-Mead", bounds=bounds,
                                   options={"maxfev": budget, "maxiter": budget})
    else:
        raise ValueError(method)
    seconds = time.time() - begin
    return (n, FUNCTIONS[f][0], method, seed, error(f, value(f, result.x, o), o), count[0], seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dims", default="10,30")
    parser.add_argument("--seeds", type=int, default=15)
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--methods", default=",".join(METHODS))
    parser.add_argument("--functions", default=",".join(f[0] for f in FUNCTIONS))
    parser.add_argument("--budget-per-dimension", type=int, default=10000)
    parser.add_argument("--tsv")
    args = parser.parse_args()

    dims = [int(d) for d in args.dims.split(",") if d]
    methods = [m for m in args.methods.split(",") if m]
    names = [f[0] for f in FUNCTIONS]
    functions = [names.index(name) for name in args.functions.split(",") if name]
    jobs = [(n, f, m, s, args.budget_per_dimension)
            for n in dims for f in functions for m in methods for s in range(1, args.seeds + 1)]
    with multiprocessing.Pool(args.processes) as pool:
        results = pool.map(run, jobs, chunksize=1)

    if args.tsv:
        with open(args.tsv, "w") as out:
            out.write("dimension\tfunction\talgorithm\tseed\terror\tevaluations\tseconds\n")
            for r in results:
                out.write("%d\t%s\t%s\t%d\t%.17g\t%d\t%.6g\n" % r)

    for n in dims:
        print("\n%d dimensions, budget %d evaluations, %d seeds: median / best final error (scipy)"
              % (n, args.budget_per_dimension * n, args.seeds))
        print("%-24s" % "method" + "".join(" %21s" % names[f] for f in functions))
        for m in methods:
            line = "%-24s" % m
            for f in functions:
                errors = [r[4] for r in results if r[0] == n and r[1] == names[f] and r[2] == m]
                line += "   %9.2e/%9.2e" % (float(np.median(errors)), min(errors))
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
