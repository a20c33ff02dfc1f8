#!/bin/bash
# Checkpoint conversion benchmark: a generated checkpoint of K cc-pVDZ waters (24 basis
# functions each; K=40 gives 960) converted end to end by `qxext convert` to /dev/null, against
# Open Babel's geometry-only read (`obabel -ifchk`, when installed) and against a plain pass that
# reads the file with fgets and scans its numbers with std::from_chars. Best of three wall-clock
# times, the throughput over the checkpoint's size and the peak memory of each, and the ratio of
# the conversion to the plain pass.
# usage: bench/checkpoint/run.sh [BUILD_DIR (Release build, default build-rel)] [K (default 40)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-rel}
k=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && /usr/bin/python3 "$here/make_large_fchk.py" "$k" "$work/large.fchk")
g++ -O2 -std=c++20 -o "$work/from_chars_pass" "$here/../from_chars_pass.cpp"
bytes=$(stat -c %s "$work/large.fchk")
echo "checkpoint: $k waters, $((24 * k)) basis functions, $bytes bytes"

measure() {
    local name=$1
    shift
    local best="" mem=""
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null 2> /dev/null
        read -r t m < "$work/time.txt"
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
        mem=$m
    done
    printf '%-28s %6.2f s  %8.1f MB/s  %8d KB peak\n' "$name" "$best" "$(awk "BEGIN{print $bytes / 1e6 / ($best > 0 ? $best : 0.01)}")" "$mem"
    last=$best
}

measure "qxext convert" "$build/bin/qxext" convert "$work/large.fchk"
convert=$last
measure "plain fgets/from_chars pass" "$work/from_chars_pass" "$work/large.fchk"
plain=$last
if command -v obabel > /dev/null; then measure "obabel -ifchk -oxyz" obabel -ifchk "$work/large.fchk" -oxyz; fi
awk "BEGIN{printf \"conversion / plain pass: %.2f\\n\", $convert / ($plain > 0 ? $plain : 0.01)}"
