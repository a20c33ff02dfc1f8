#!/usr/bin/env bash
# Benchmark of the xyz road: qxext convert of 1000 frames x 1000 atoms and of one structure of
# 10^6 atoms, to /dev/null. Prints MB/s, peak RSS, time per atom, and the ratio to a plain
# fgets+strtod pass over the same file. Goal: within 3x of that pass, and the same time per
# atom for both shapes.
#   bench/run.sh [BUILD_DIR]     (default build/release; built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
data=$root/build/bench
if [ ! -x "$build/bin/qxext" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
[ -f "$data/single.xyz" ] || python3 "$root/bench/generate.py" "$data"
mkdir -p "$data"
g++ -O2 -o "$data/baseline" "$root/bench/baseline.cpp"

# Runs a command three times; prints the best wall time in seconds and the peak RSS in MB.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
best = None
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
print("%.4f %.1f" % (best, rss))
PY
}

printf "%-12s %9s %9s %10s %9s %12s %7s\n" file MB seconds MB/s "RSS MB" "ns/atom" ratio
for f in frames single; do
  file=$data/$f.xyz
  mb=$(python3 -c "import os,sys; print('%.1f' % (os.path.getsize(sys.argv[1]) / 1e6))" "$file")
  read -r t rss < <(measure "$build/bin/qxext" convert "$file")
  read -r tb _ < <(measure "$data/baseline" "$file")
  python3 - "$f" "$mb" "$t" "$rss" "$tb" <<'PY'
import sys
name, mb, t, rss, tb = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
print("%-12s %9.1f %9.3f %10.1f %9.1f %12.1f %7.2f" % (name, mb, t, mb / t, rss, t / 1e6 * 1e9, t / tb))
PY
done
