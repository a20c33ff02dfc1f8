#!/usr/bin/env python3
"""Writes the benchmark inputs: a multi-frame xyz of 1000 frames x 1000 atoms and one xyz
structure of 10^6 atoms. Deterministic: the same bytes on every run."""
import random
import sys
from pathlib import Path

ELEMENTS = ["C", "H", "N", "O", "S", "Cl"]


def frame(rng, atoms, title):
    lines = [str(atoms), title]
    for _ in range(atoms):
        lines.append("%-2s %12.6f %12.6f %12.6f" % (rng.choice(ELEMENTS), rng.uniform(-50, 50),
                                                    rng.uniform(-50, 50), rng.uniform(-50, 50)))
    return "\n".join(lines) + "\n"


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(2026)
    with open(out / "frames.xyz", "w") as f:
        for i in range(1000):
            f.write(frame(rng, 1000, "frame %d of a trajectory" % i))
    with open(out / "single.xyz", "w") as f:
        f.write(frame(rng, 1000000, "one structure of a million atoms"))


if __name__ == "__main__":
    main()
