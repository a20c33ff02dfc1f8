#!/usr/bin/env bash
# Cross-builds qx_tests for Windows and runs it under Wine.
# usage: run_unit_tests_under_wine.sh SOURCE_DIR BUILD_DIR [gtest arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$1 build_dir=$(realpath -m "$2")
shift 2
"$here/build_windows.sh" "$source_dir" "$build_dir" -DQX_CROSS_UNIT_TESTS=ON -DQX_MINGW_THREADS=posix
cd "$build_dir"
exec bash "$here/wine_run.sh" "$build_dir/wineprefix" "$build_dir/bin/qx_tests.exe" "$@" </dev/null
