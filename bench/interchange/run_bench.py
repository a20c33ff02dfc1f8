#!/usr/bin/python3
"""SDF -> SDF and SDF -> mol2 with qxext, RDKit and Open Babel, side by side.

  /usr/bin/python3 bench/interchange/run_bench.py QXEXT INPUT.sdf

Each conversion writes to /dev/null; wall time and peak resident memory (GNU time,
/usr/bin/time) are printed. Build qxext as Release (cmake -DCMAKE_BUILD_TYPE=Release) for
figures worth stating; run it on a smaller file from make_sdf.py as well to see that the
peak memory does not grow with the file.
RDKit reads with sanitize off and writes with SDWriter; it has no mol2 writer, so SDF -> mol2
is compared with Open Babel alone.
"""
import os
import subprocess
import sys
import tempfile
import time

RDKIT_SDF = r"""
import sys
from rdkit import Chem
w = Chem.SDWriter('/dev/null')
for m in Chem.ForwardSDMolSupplier(sys.argv[1], sanitize=False, removeHs=False):
    if m is not None:
        w.write(m)
w.close()
"""


def timed(cmd):
    """Wall time and peak resident memory (KB, from GNU time) of one run."""
    fd, report = tempfile.mkstemp()
    os.close(fd)
    t = time.perf_counter()
    with open(os.devnull, "wb") as null:
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + cmd, stdout=null, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t
    with open(report) as f:
        lines = f.read().split()
    os.unlink(report)
    if p.returncode != 0:
        print("  %s failed: %s" % (cmd[0], p.stderr.decode(errors="replace")[-300:]))
    return elapsed, int(lines[-1]) if lines and lines[-1].isdigit() else None


def main():
    qxext, sdf = sys.argv[1], sys.argv[2]
    runs = [
        ("qxext", "sdf", [qxext, "convert", "--to", "sdf", sdf]),
        ("qxext", "mol2", [qxext, "convert", "--to", "mol2", sdf]),
        ("obabel", "sdf", ["obabel", "-isdf", sdf, "-osdf", "-O", os.devnull]),
        ("obabel", "mol2", ["obabel", "-isdf", sdf, "-omol2", "-O", os.devnull]),
        ("RDKit", "sdf", ["/usr/bin/python3", "-c", RDKIT_SDF, sdf]),
    ]
    results = {}
    for tool, style, cmd in runs:
        elapsed, peak = timed(cmd)
        results[(tool, style)] = elapsed
        print("%-7s SDF -> %-4s %8.2f s   peak %s" % (tool, style, elapsed, "%d KB" % peak if peak else "unknown"))
    for style in ("sdf", "mol2"):
        peers = [results[(t, style)] for t in ("obabel", "RDKit") if (t, style) in results]
        if peers:
            print("SDF -> %-4s qxext is %.1fx faster than the fastest peer" % (style, min(peers) / results[("qxext", style)]))


if __name__ == "__main__":
    main()
