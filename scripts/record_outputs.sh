#!/usr/bin/env bash
# Records what a build of qxext makes of every input we have, so that a change meant to keep
# every byte can be checked: every file under tests/data, tests/fuzz_regress and examples, plus
# small inputs made by the benchmark and interop generators, converted one file per process in
# every output style with buffers of 768, 1000 and 65536 bytes. Each run leaves
# OUT/<input>.<style>.<buffer>.{out,err,rc}; compare two records with `diff -r`.
# The date and time columns of the SDF program line (columns 11-20 of line 2 of each record)
# hold the time of the run and are masked.
#
# usage: scripts/record_outputs.sh QXEXT OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out/generated"
out=$(realpath "$out")

# Generated inputs: small enough to record, in the shapes the benchmarks and interop tests use.
gen=$out/generated
/usr/bin/python3 - "$gen" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(2026)
els = ["C", "H", "N", "O", "S", "Cl"]
with open(out + "/frames.xyz", "w") as f:
    for i in range(20):
        f.write("50\nframe %d of a trajectory\n" % i)
        for _ in range(50):
            f.write("%-2s %12.6f %12.6f %12.6f\n" % (rng.choice(els), rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-50, 50)))
PY
if /usr/bin/python3 -c "import rdkit" 2>/dev/null; then
  /usr/bin/python3 "$root/bench/interchange/make_sdf.py" "$gen/records.sdf" 300 >/dev/null
fi
/usr/bin/python3 "$root/bench/cif/make_inputs.py" "$gen/cif" >/dev/null
/usr/bin/python3 "$root/bench/checkpoint/make_large_fchk.py" 3 "$gen/large.fchk" >/dev/null

inputs=()
cd "$root"
for folder in tests/data tests/fuzz_regress examples; do
  while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$folder" -type f -print0 | LC_ALL=C sort -z)
done
while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$gen" -type f -print0 | LC_ALL=C sort -z)

one() {
  local cli=$1 out=$2 root=$3 input=$4 style buffer key format
  key=${input#"$root"/}
  key=${key#"$out"/}
  format=()
  case "$input" in
    *.sdf) format=(--format sdf) ;;
    *.mol2) format=(--format mol2) ;;
  esac
  mkdir -p "$out/$(dirname "$key")"
  for style in native mol2 sdf; do
    for buffer in 768 1000 65536; do
      local base="$out/$key.$style.$buffer" rc=0
      timeout 300 "$cli" convert "${format[@]}" --to "$style" --buffer "$buffer" "$input" </dev/null \
        >"$base.out" 2>"$base.err" || rc=$?
      echo "$rc" >"$base.rc"
      # The SDF program line's date and time.
      if [ "$style" = sdf ]; then
        awk 'BEGIN { line = 0 } { line++; if (line == 2 && length($0) >= 20) $0 = substr($0, 1, 10) "##########" substr($0, 21); print; if ($0 == "$$$$") line = 0 }' \
          "$base.out" >"$base.out.tmp" && mv "$base.out.tmp" "$base.out"
      fi
    done
  done
}
export -f one
printf '%s\0' "${inputs[@]}" | xargs -0 -P "$(nproc)" -I{} bash -c 'one "$@"' _ "$cli" "$out" "$root" {}
echo "recorded ${#inputs[@]} inputs x 3 styles x 3 buffers in $out"
