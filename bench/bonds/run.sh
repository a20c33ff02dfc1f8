#!/usr/bin/env bash
# Bonds from coordinates (qxext convert --bonds): the cost on one xyz structure of about 10^6
# atoms made of real molecules (make_input.py), with and without --bonds, to SDF on /dev/null
# (best of three wall times, the CPU time and peak RSS of that run); then the accuracy on the
# reference set as xyz, ETKDG geometries and with 0.05 and 0.1 A of noise, beside Open Babel's
# xyz reader (tests/qxmin/accuracy/geometry_bonds.py). Needs RDKit and /usr/bin/time; Open
# Babel (obabel) for its figures.
#   bench/bonds/run.sh [BUILD_DIR]     (default build/release; built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
data=$root/build/bench
if [ ! -x "$build/bin/qxext" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
mkdir -p "$data"
[ -f "$data/molecules.xyz" ] || /usr/bin/python3 "$root/bench/bonds/make_input.py" "$data/molecules.xyz"

best() {
  local label=$1 best= line
  shift
  for _ in 1 2 3; do
    line=$(/usr/bin/time -f "%e %U %M" "$@" 2>&1 >/dev/null | tail -1)
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  read -r wall cpu rss <<<"$best"
  printf '%-28s %6.2f s wall  %6.2f s CPU  %7d KB peak\n' "$label" "$wall" "$cpu" "$rss"
  echo "$wall" >"$data/.last"
}
best "convert --to sdf" "$build/bin/qxext" convert -q --to sdf "$data/molecules.xyz"
plain=$(cat "$data/.last")
best "convert --bonds --to sdf" "$build/bin/qxext" convert -q --bonds --to sdf "$data/molecules.xyz"
awk -v a="$(cat "$data/.last")" -v b="$plain" 'BEGIN { printf "--bonds costs %.2f times the run without it (wall clock)\n", a / b }'

for noise in 0 0.05 0.1; do
  extra=()
  [ "$noise" = 0 ] && extra=(--metals)
  /usr/bin/python3 "$root/tests/qxmin/accuracy/geometry_bonds.py" --qxext "$build/bin/qxext" --openbabel \
    --noise "$noise" "${extra[@]}"
done
