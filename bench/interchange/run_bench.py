#!/usr/bin/python3
"""SDF -> SDF and SDF -> mol2 with qxext, RDKit and Open Babel, side by side.

  /usr/bin/python3 bench/interchange/run_bench.py QXEXT INPUT.sdf

Each conversion writes to /dev/null; wall time and the child's peak resident memory are
printed. Build qxext as Release (cmake -DCMAKE_BUILD_TYPE=Release) for figures worth stating.
The RDKit runs read with sanitize off and write with SDWriter (SDF) and MolToMolBlock is not
used for mol2 (RDKit has no mol2 writer), so its mol2 column is empty.
"""
import os
import resource
import subprocess
import sys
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
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t = time.perf_counter()
    with open(os.devnull, "wb") as null:
        p = subprocess.run(cmd, stdout=null, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if p.returncode != 0:
        print("  %s failed: %s" % (cmd[0], p.stderr.decode(errors="replace")[-300:]))
    # ru_maxrss of the children is the largest of all so far: a run is only known to have
    # peaked at that figure when it raised it; the runs go from small to large expectations.
    return elapsed, max(peak, before) if peak > before else None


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
        print("%-7s SDF -> %-4s %8.2f s   peak %s" % (tool, style, elapsed, "%d KB" % peak if peak else "(below an earlier run)"))
    for style in ("sdf", "mol2"):
        peers = [results[(t, style)] for t in ("obabel", "RDKit") if (t, style) in results]
        if peers:
            print("SDF -> %-4s qxext is %.1fx faster than the fastest peer" % (style, min(peers) / results[("qxext", style)]))


if __name__ == "__main__":
    main()
