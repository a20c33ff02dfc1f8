#!/usr/bin/env bash
# The Windows ZIP as CPack makes it in the cross build: exactly the plug-in, QxMin, qxext.exe,
# the text on where the host expects the DLLs, the README, the change log and the licence
# notices of the runtimes built into them (zlib's too when qxext.exe carries zlib), each DLL
# and program the very file the build made.
# usage: check_zip_package.sh WINDOWS_BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
name=QxExt-$version-win32
rm -rf "$build/package"
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$build/package/$name.zip
[ -f "$zip" ] || { echo "cpack made no $zip"; ls "$build/package"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"

expected="CHANGELOG.md INSTALL.txt QxExt.dll QxMin.dll README.md licenses/gcc-runtime.txt licenses/mingw-w64-runtime.txt qxext.exe"
# zlib keeps its copyright line in every program that links its inflate code.
if grep -aEq "(in|de)flate [0-9.]+ Copyright 1995-" "$build/bin/qxext.exe"; then
  expected="$expected licenses/zlib.txt"
fi
expected=$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')
actual=$(cd "$work/$name" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
status=0
if [ "$actual" != "$expected" ]; then
  echo "the ZIP holds: $actual"
  echo "expected:      $expected"
  status=1
fi
for f in QxExt.dll QxMin.dll qxext.exe; do
  cmp -s "$build/bin/$f" "$work/$name/$f" || { echo "$f in the ZIP is not the built file"; status=1; }
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$work/$name/licenses/gcc-runtime.txt" \
  || { echo "gcc-runtime.txt lacks the runtime library exception"; status=1; }
grep -qi "mingw-w64" "$work/$name/licenses/mingw-w64-runtime.txt" \
  || { echo "mingw-w64-runtime.txt is not the mingw-w64 notice"; status=1; }
grep -q "QxMin.dll" "$work/$name/INSTALL.txt" && grep -q "plug-in folder" "$work/$name/INSTALL.txt" \
  || { echo "INSTALL.txt does not say where the DLLs go"; status=1; }
grep -q "^## $version" "$work/$name/CHANGELOG.md" || { echo "CHANGELOG.md has no entry for $version"; status=1; }
[ $status -eq 0 ] && echo "$name.zip: $actual"
exit $status
