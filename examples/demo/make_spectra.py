#!/usr/bin/env python3
"""Writes the demo's measured spectra into spectra/.

The demo's methods use the dummy simulator, whose spectra are flat at about
1000 counts per 1e11 particles*sr, so each sample point gets a flat spectrum
with Poisson noise at its own level. The fit then recovers each method's
particlesSr per point. Deterministic: the same files on every run.
"""
import math
import pathlib
import random

CHANNELS = 400
# sample name -> level per method (counts per channel)
SAMPLES = {
    "Demo_0_X_0_Y": {"RBS": 900.0, "NRA": 1100.0},
    "Demo_500_X_0_Y": {"RBS": 1000.0, "NRA": 1050.0},
    "Demo_0_X_500_Y": {"RBS": 1100.0, "NRA": 950.0},
    "Demo_500_X_500_Y": {"RBS": 1200.0, "NRA": 1000.0},
}
TIMES = {"RBS": (600.0, 580.0), "NRA": (900.0, 870.0)}


def poisson(rng: random.Random, mean: float) -> int:
    # Normal approximation; exact enough at these levels.
    return max(0, int(round(rng.gauss(mean, math.sqrt(mean)))))


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent / "spectra"
    folder.mkdir(exist_ok=True)
    rng = random.Random(20261214)
    for sample, levels in SAMPLES.items():
        for method, level in levels.items():
            real, live = TIMES[method]
            lines = [
                "# Dorvane demo spectrum",
                f"# Sample: {sample}  Method: {method}",
                f"Real time: {real:g} s",
                f"Live time: {live:g} s",
                "Channel Counts",
            ]
            lines += [f"{c} {poisson(rng, level)}" for c in range(CHANNELS)]
            (folder / f"{sample}_{method}.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
