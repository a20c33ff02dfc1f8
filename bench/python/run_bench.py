#!/usr/bin/python3
"""What the Python package costs over the command-line host, reading the same file.

  /usr/bin/python3 bench/python/run_bench.py BUILD_BIN INPUT.sdf [--styles native,sdf] [--runs 3]
                                             [--package DIR]

BUILD_BIN is the folder with qxext and the plug-in (e.g. build/release/bin); INPUT.sdf a large
file from bench/interchange/make_sdf.py (100,000 records:
`/usr/bin/python3 bench/interchange/make_sdf.py big.sdf`). For each output style the host runs
`qxext convert --to STYLE INPUT` into /dev/null; a script writes every structure's text from
qxext.read() into /dev/null the same way (the SDF separators included), and another only reads
(what reading alone costs). They take turns --runs times, the best wall and processor (user +
system) times of each are kept, and the overhead is the script's time over the host's; the
processor time is the steadier figure on a busy machine. --package names the folder holding
the qxext package to time (default: this checkout's python/), so that an older version can be
compared.
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SCRIPT = r"""
import sys
import qxext
style = sys.argv[2]
separator = "$$$$\n" if style == "sdf" else ""
with open(sys.argv[3], "w", encoding="utf-8", errors="surrogateescape") as out:
    for s in qxext.read(sys.argv[1], to=style):
        if s.error is None:
            out.write(s.text)
            out.write(separator)
"""
# The same without writing: what reading alone costs.
ITERATE = r"""
import sys
import qxext
for s in qxext.read(sys.argv[1], to=sys.argv[2]):
    pass
"""


def timed(cmd, env):
    """The wall time and the processor time (user + system) of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        subprocess.run(cmd, stdout=null, stderr=subprocess.DEVNULL, env=env, check=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return elapsed, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def best_times(commands, env, runs):
    """The best wall and processor times of each command, the commands taking turns so that a
    busy spell of the machine falls on all of them alike."""
    best = [[float("inf"), float("inf")] for _ in commands]
    for _ in range(runs):
        for k, cmd in enumerate(commands):
            for i, value in enumerate(timed(cmd, env)):
                best[k][i] = min(best[k][i], value)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin", type=Path)
    parser.add_argument("input")
    parser.add_argument("--styles", default="native,sdf")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--package", type=Path, default=Path(__file__).resolve().parents[2] / "python")
    args = parser.parse_args()
    library = args.bin / ("QxExt.dll" if os.name == "nt" else "libQxExt.so")
    # Compiled modules go to a folder of the bench's own, as an installed package has them: the
    # checkout stays clean and no run compiles the package again.
    cache = tempfile.TemporaryDirectory(prefix="qxext-bench-pycache-")
    env = dict(os.environ, PYTHONPATH=str(args.package.resolve()), QXEXT_LIBRARY=str(library.resolve()),
               PYTHONPYCACHEPREFIX=cache.name)
    env.pop("PYTHONDONTWRITEBYTECODE", None)
    subprocess.run([sys.executable, "-c", "import qxext"], env=env, check=True)
    for style in args.styles.split(","):
        host, script, iterate = best_times([[str(args.bin / "qxext"), "convert", "--to", style, args.input],
                                            [sys.executable, "-c", SCRIPT, args.input, style, os.devnull],
                                            [sys.executable, "-c", ITERATE, args.input, style]], env, args.runs)
        for what, times in (("read+write", script), ("read only", iterate)):
            print(f"{style:6s} {what:10s} wall: qxext {host[0]:6.2f} s  python {times[0]:6.2f} s  overhead "
                  f"{100 * (times[0] / host[0] - 1):5.1f} %   processor: qxext {host[1]:6.2f} s  python "
                  f"{times[1]:6.2f} s  overhead {100 * (times[1] / host[1] - 1):5.1f} %")


if __name__ == "__main__":
    main()
