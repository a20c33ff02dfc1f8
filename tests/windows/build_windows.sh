#!/usr/bin/env bash
# Cross-builds the 32-bit Windows plug-in, qxext.exe and the DllMain probe with mingw-w64, and
# prepares the Wine prefix the Windows tests run in.
# usage: build_windows.sh SOURCE_DIR BUILD_DIR [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(realpath "$1")
build_dir=$(realpath -m "$2")
shift 2
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release "$@" >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" -j4
. "$here/wine_env.sh" "$build_dir/wineprefix"
wine_prefix_ready
echo "Windows build ready in $build_dir/bin: $(cd "$build_dir/bin" && ls *.dll *.exe | tr '\n' ' ')"
