#!/usr/bin/env bash
# Runs the whole unit-test program qx_tests under valgrind memcheck: an invalid read or write,
# a use of uninitialised memory, a mismatched free or a leak (definite, indirect or possible)
# fails the run. Blocks still reachable at exit (the module-wide state that lives until the
# plug-in is unloaded) are not leaks.
#
#   tests/run_valgrind.sh BUILD_DIR [GTEST_FILTER]
#
# The whole suite takes about four minutes on one core, so nothing is filtered out by default.
# The child processes some tests start (the qxext command-line host, the Python tests) run
# natively: they load the same core that qx_tests runs in-process here. The children the
# careless-host test forks to guard against a call that never returns are checked as well.
set -euo pipefail
build=${1:?usage: tests/run_valgrind.sh BUILD_DIR [GTEST_FILTER]}
filter=${2:-*}
tests=$build/bin/qx_tests
if [ ! -x "$tests" ]; then
  echo "run_valgrind.sh: no $tests (build first)" >&2
  exit 2
fi
if ! command -v valgrind >/dev/null; then
  echo "run_valgrind.sh: valgrind is not installed (Debian package valgrind)" >&2
  exit 2
fi
# valgrind writes nothing with --quiet unless it finds something: one log per process (the
# forked children have their own).
logs=$(mktemp -d -t qx_valgrind.XXXXXX)
trap 'rm -rf "$logs"' EXIT
status=0
# Tests that budget the address space skip themselves: under memcheck it is the tool's.
export QX_UNDER_VALGRIND=1
valgrind --quiet --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
  --log-file="$logs/valgrind.%p" "$tests" --gtest_brief=1 --gtest_filter="$filter" >"$logs/tests" 2>&1 || status=$?
found=$(find "$logs" -name 'valgrind.*' -size +0 | sort)
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
  # The failures among the readers' diagnostics on standard output.
  grep -a -A 12 -E '(: Failure$|^\[  FAILED)' "$logs/tests" | head -n 200 >&2 || true
  for f in $found; do cat "$f" >&2; done
  echo "run_valgrind.sh: qx_tests failed or memcheck found problems (exit status $status)" >&2
  exit 1
fi
echo "run_valgrind.sh: qx_tests ($filter) passed, clean under memcheck"
