#!/usr/bin/env bash
# How qxext convert -j scales: 2000 small CIF files and 20 SD files of 5000 records each,
# converted to SDF (written to /dev/null) with 1, 2, 4 and 8 worker processes. Prints the best
# of three wall times, the speed-up over -j 1 (which converts in one process, no workers) and
# the best of three processor times (the steadier figure on a busy machine).
# With -j a file is converted in a worker process (files whose reader keeps state from one file
# to the next, Q-Chem input and concatenated files, in a process forked from the worker); the
# parent hands small files to a worker several at a time (up to 16, while they sum to under
# 256 KB), so that a worker goes from one to the next without a round trip to the parent, and
# larger ones one at a time, which keeps the workers evenly loaded.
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

# The best of three wall times and of three processor times (user + system, workers included).
best_of_three() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
wall = cpu = float("inf")
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = min(wall, time.perf_counter() - t)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = min(cpu, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
print("%.3f %.3f" % (wall, cpu))
PY
}

echo "machine: $(nproc) cores"
for set in cif sdf; do
  files=("$data/$set"/*)
  mb=$(du -cm "${files[@]}" | tail -1 | cut -f1)
  base=""
  for j in 1 2 4 8; do
    read -r t cpu < <(best_of_three "$cli" convert -q --to sdf -j "$j" "${files[@]}")
    [ -n "$base" ] || base=$t
    speedup=$(/usr/bin/python3 -c "print('%.2f' % ($base / $t))")
    printf '%-4s %5d files %5d MB  -j %d  %7.3f s  speed-up %s  processor %7.3f s\n' "$set" "${#files[@]}" "$mb" \
      "$j" "$t" "$speedup" "$cpu"
  done
done
