#!/usr/bin/env bash
# Reading benchmark: qxext convert (native text, to /dev/null) of every input the benchmarks
# know, against two plain passes over the same bytes: fgets + strtod of an xyz row
# (bench/baseline.cpp, xyz only) and fgets + std::from_chars of every whitespace field
# (bench/from_chars_pass.cpp), run by turns. One row per input: size, best of QX_BENCH_RUNS (7)
# wall times, MB/s, peak RSS of qxext, and qxext / from_chars.
#   bench/run.sh [BUILD_DIR]     (default build/release; built if missing)
# Inputs (made once into build/bench, deterministic):
#   frames.xyz          1000 frames x 1000 atoms              (bench/generate.py)
#   single.xyz          one structure of 10^6 atoms           (bench/generate.py)
#   records.sdf         QX_BENCH_SDF_RECORDS records, 20000 unless set (bench/interchange/make_sdf.py, RDKit)
#   records.mol2        the same records as mol2, written by qxext itself
#   big_atom_site.cif   one block of 100000 atom_site rows   (bench/cif/make_inputs.py)
#   many_blocks.cif     2000 blocks of 12 atoms               (bench/cif/make_inputs.py)
#   large.fchk          checkpoint of 40 waters, 960 basis functions (bench/checkpoint/make_large_fchk.py)
# Goals of the xyz road: within 1.5x of the from_chars pass, the same time per atom for both
# shapes, and a peak RSS under 100 MB for the 10^6-atom structure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
data=$root/build/bench
sdf_records=${QX_BENCH_SDF_RECORDS:-20000}
if [ ! -x "$build/bin/qxext" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
mkdir -p "$data"
[ -f "$data/single.xyz" ] || python3 "$root/bench/generate.py" "$data"
if [ ! -f "$data/records.sdf" ] && /usr/bin/python3 -c "import rdkit" 2>/dev/null; then
  /usr/bin/python3 "$root/bench/interchange/make_sdf.py" "$data/records.sdf" "$sdf_records" >/dev/null
fi
if [ -f "$data/records.sdf" ] && [ ! -f "$data/records.mol2" ]; then
  "$build/bin/qxext" convert --to mol2 "$data/records.sdf" >"$data/records.mol2"
fi
[ -f "$data/cif/many_blocks.cif" ] || /usr/bin/python3 "$root/bench/cif/make_inputs.py" "$data/cif" >/dev/null
[ -f "$data/large.fchk" ] || (cd "$data" && /usr/bin/python3 "$root/bench/checkpoint/make_large_fchk.py" 40 "$data/large.fchk" >/dev/null)
g++ -O2 -o "$data/baseline" "$root/bench/baseline.cpp"
g++ -std=c++20 -O2 -o "$data/from_chars_pass" "$root/bench/from_chars_pass.cpp"

# The commands of one input take turns QX_BENCH_RUNS times (7 unless set), and short ones more
# often, until the first has run for about 2 s (at most 100 turns): a busy spell of the machine
# falls on all of them alike, and the best of many runs of 15 ms is as steady as the best of 7
# of a second. Prints each one's best wall time in seconds, then the peak RSS in MB of the first
# (qxext).
runs=${QX_BENCH_RUNS:-7}
measure() {
  python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys, time
runs = int(sys.argv[1])
commands = [c.split("\x1f") for c in sys.argv[2:]]
best = [float("inf")] * len(commands)
rss = 0
turn = 0
spent = 0.0
while turn < runs or (spent < 2.0 and turn < 100):
    turn += 1
    for k, cmd in enumerate(commands):
        t = time.perf_counter()
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        t = time.perf_counter() - t
        if status != 0:
            sys.exit("%s failed" % cmd[0])
        best[k] = min(best[k], t)
        if k == 0:
            rss = max(rss, usage.ru_maxrss / 1024.0)
            spent += t
# A child forked from this interpreter inherits its peak (about 14 MB) across exec; one more run
# of qxext under /usr/bin/time, a small parent, gives qxext's own.
if os.path.exists("/usr/bin/time"):
    timed = subprocess.run(["/usr/bin/time", "-f", "%M"] + commands[0], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    last = timed.stderr.strip().splitlines()[-1:] if timed.returncode == 0 else []
    if last and last[0].isdigit():
        rss = int(last[0]) / 1024.0
print(" ".join("%.4f" % b for b in best), "%.1f" % rss)
PY
}

printf "%-18s %8s %8s %8s %8s %10s %10s\n" input MB seconds MB/s "RSS MB" "/strtod" "/from_chars"
us=$'\x1f'
for file in "$data/frames.xyz" "$data/single.xyz" "$data/records.sdf" "$data/records.mol2" \
            "$data/cif/big_atom_site.cif" "$data/cif/many_blocks.cif" "$data/large.fchk"; do
  [ -f "$file" ] || continue
  mb=$(python3 -c "import os,sys; print('%.1f' % (os.path.getsize(sys.argv[1]) / 1e6))" "$file")
  commands=("$build/bin/qxext${us}convert${us}$file" "$data/from_chars_pass${us}$file")
  case "$file" in *.xyz) commands+=("$data/baseline${us}$file") ;; esac
  read -r -a times < <(measure "${commands[@]}")
  t=${times[0]}; tf=${times[1]}
  if [ ${#times[@]} -eq 4 ]; then tb=${times[2]}; rss=${times[3]}; else tb=0; rss=${times[2]}; fi
  python3 - "$(basename "$file")" "$mb" "$t" "$rss" "$tb" "$tf" <<'PY'
import sys
name = sys.argv[1]
mb, t, rss, tb, tf = (float(a) for a in sys.argv[2:])
strtod = "%10.2f" % (t / tb) if tb > 0 else "%10s" % "-"
print("%-18s %8.1f %8.3f %8.1f %8.1f %s %10.2f" % (name, mb, t, mb / t, rss, strtod, t / tf))
PY
done
