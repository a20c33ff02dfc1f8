#!/usr/bin/env bash
# DllMain is silent for the four standard notifications (also when the library is loaded and
# unloaded), prints "DEBUG: ?? %d" for any other reason code, and returns 1 every time.
# usage: check_dllmain.sh PROBE PLUGIN [RUNNER...]   (RUNNER: e.g. wine, for the Windows build)
set -euo pipefail
probe=$1 plugin=$2
shift 2
expected='loaded
reason 0: 1
reason 1: 1
reason 2: 1
reason 3: 1
DEBUG: ?? 4
reason 4: 1
DEBUG: ?? 5
reason 5: 1
DEBUG: ?? 99
reason 99: 1
DEBUG: ?? -1
reason 4294967295: 1
unloaded'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$expected" >"$work/expected"
"$@" "$probe" "$plugin" </dev/null >"$work/actual"
if ! cmp -s "$work/expected" "$work/actual"; then
  echo "DllMain output differs from the expected text (bytes shown, < expected, > actual):"
  diff <(od -c "$work/expected") <(od -c "$work/actual") || true
  exit 1
fi
echo "DllMain: silent for 0..3, one debug line for other codes, 1 every time"
