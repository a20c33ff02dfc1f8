#!/usr/bin/env bash
# How qxext convert -j scales: 2000 small CIF files and 20 SD files of 5000 records each,
# converted to SDF (written to /dev/null) with 1, 2, 4 and 8 worker processes. Prints the best
# of three wall times and the speed-up over -j 1 (which converts in one process, no workers).
# With -j every file is converted in a process of its own (forked, so that no plug-in state
# carries over from one file to the next); that costs about half a millisecond a file, more than
# converting a 4 KB CIF takes, so many tiny files convert faster in one process (-j 1), while
# files that take longer than that to convert gain close to the number of workers.
#   bench/jobs/run.sh [BUILD_DIR]     (default build/release; built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
data=$root/build/bench/jobs
if [ ! -x "$build/bin/qxext" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
[ -f "$data/sdf/records_19.sdf" ] || /usr/bin/python3 "$root/bench/jobs/make_inputs.py" "$data"
cli=$build/bin/qxext

best_of_three() {
  /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
print("%.3f" % best)
PY
}

echo "machine: $(nproc) cores"
for set in cif sdf; do
  files=("$data/$set"/*)
  mb=$(du -cm "${files[@]}" | tail -1 | cut -f1)
  base=""
  for j in 1 2 4 8; do
    t=$(best_of_three "$cli" convert -q --to sdf -j "$j" "${files[@]}")
    [ -n "$base" ] || base=$t
    speedup=$(/usr/bin/python3 -c "print('%.2f' % ($base / $t))")
    printf '%-4s %5d files %5d MB  -j %d  %7.3f s  speed-up %s\n' "$set" "${#files[@]}" "$mb" "$j" "$t" "$speedup"
  done
done
