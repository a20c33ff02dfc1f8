#!/bin/sh
# The CIF benchmark: qxext convert to /dev/null against gemmi's reading of the same files.
# Usage: bench/cif/run.sh [BUILD_DIR]   (a Release build; default build-release)
# Needs Debian python3-gemmi for the comparison.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-release}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
/usr/bin/python3 "$here/make_inputs.py" "$data"
best() {  # the best of three wall-clock runs, in seconds
    b=""
    for i in 1 2 3; do
        s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
        t=$(echo "$e - $s" | bc)
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
    done
    echo "$b"
}
for f in big_atom_site.cif many_blocks.cif; do
    q=$(best "$build/bin/qxext" convert "$data/$f")
    g=$(best /usr/bin/python3 "$here/gemmi_read.py" "$data/$f")
    p=$(best /usr/bin/python3 -c 'import gemmi')
    printf '%-18s qxext convert %6.3f s   gemmi %6.3f s (of which %5.3f s starting Python)\n' "$f" "$q" "$g" "$p"
done
