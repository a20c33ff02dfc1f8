#!/usr/bin/env bash
# Builds the fuzz target and runs one campaign per format type.
#   fuzz/run.sh SECONDS TYPE...      e.g. fuzz/run.sh 60 6 7
# Each campaign starts from the test fixtures of its format (with the fuzz header in front) and
# fails on any crash, leak, timeout or out-of-memory. Campaigns run in parallel.
# QX_FUZZ_SEED=N makes the mutations repeatable (the test command uses it, so that a CI run
# explores the same inputs each time; campaigns leave it unset).
# QX_FUZZ_M32=1 builds the target 32-bit (-m32, cmake/linux-i686.cmake: the host's size_t and
# address space), in build-fuzz32 unless QX_FUZZ_BUILD says otherwise.
# QX_FUZZ_JOBS=N runs at most N campaigns at once (default: all of them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
types=("$@")
[ ${#types[@]} -gt 0 ] || types=(6 7)
toolchain=()
if [ "${QX_FUZZ_M32:-0}" = 1 ]; then
  build=${QX_FUZZ_BUILD:-$root/build-fuzz32}
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-i686.cmake")
else
  build=${QX_FUZZ_BUILD:-$root/build-fuzz}
fi
jobs=${QX_FUZZ_JOBS:-${#types[@]}}

cmake -S "$root/fuzz" -B "$build" "${toolchain[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# Which fixture folders seed which type.
seeds_of() {
  case "$1" in
    1) echo cvlist ;; 2) echo mol2 ;; 3) echo mmd ;; 4) echo cif ;; 5) echo qchem ;;
    6) echo xyz ;; 7) echo zmt ;; 8) echo mm3 ;; 9) echo cvipa ;; 10) echo sdf ;;
    11) echo amsol ;; 12) echo archive ;; 13) echo fchk ;;
  esac
}

pids=()
for t in "${types[@]}"; do
  # At most $jobs campaigns at once: wait for one to end before starting the next.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  corpus="$build/corpus-$t"
  mkdir -p "$corpus" "$build/artifacts-$t"
  for dir in $(seeds_of "$t"); do
    [ -d "$root/tests/data/$dir" ] || continue
    for f in "$root/tests/data/$dir"/*; do
      [ -f "$f" ] || continue
      # Formats of coordinates only are also seeded with the open option's bonds bit.
      options=(0)
      case " 5 6 7 11 12 13 " in *" $t "*) options+=(2) ;; esac
      for style in 0 1 2; do
        for option in "${options[@]}"; do
          { printf "\\x$(printf %02x "$t")\\x$(printf %02x $style)\\x$(printf %02x $option)\\x$(printf %02x $(( $(printf %s "${f#"$root"/}" | cksum | cut -d" " -f1) % 256 )))"; cat "$f"; } \
            > "$corpus/seed-$style-$option-$(basename "$f")"
        done
      done
    done
  done
  seed=()
  [ -n "${QX_FUZZ_SEED:-}" ] && seed=(-seed="$QX_FUZZ_SEED")
  dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  QX_FUZZ_TYPE=$t "$build/fuzz_plugin" "$corpus" "${dict[@]}" "${seed[@]}" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -max_len=65536 \
    -artifact_prefix="$build/artifacts-$t/" -print_final_stats=1 \
    > "$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
  t=${types[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -a -E 'stat::number_of_executed_units' "$build/fuzz-$t.log" | awk '{print $2}')
    cov=$(grep -a -o 'cov: [0-9]* ft: [0-9]*' "$build/fuzz-$t.log" | tail -n 1)
    corpus=$(ls "$build/corpus-$t" | wc -l)
    echo "fuzz type $t: $runs runs, $cov, corpus $corpus, no failure"
  else
    echo "fuzz type $t: FAILED"; tail -n 40 "$build/fuzz-$t.log"; status=1
  fi
done
exit $status
