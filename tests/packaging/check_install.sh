#!/usr/bin/env bash
# cmake --install of this build into a scratch prefix: the plug-in and QxMin in the plug-in
# folder <libdir>/qxext, qxext there too and linked from <bindir>, the README and the change log
# in <docdir>; the installed qxext, called through the link, loads the installed plug-in, which
# loads the installed QxMin (an MM3 file keeps its triple bond).
# usage: check_install.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(realpath -m "$3")
rm -rf "$work"
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/qxext >/dev/null
prefix=$work/stage/opt/qxext
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
status=0
for f in "$libdir/qxext/libQxExt.so" "$libdir/qxext/libQxMin.so" "$libdir/qxext/qxext" \
         share/doc/QxExt/README.md share/doc/QxExt/CHANGELOG.md; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; status=1; }
done
[ -L "$prefix/bin/qxext" ] || { echo "bin/qxext is not a link to the host beside the plug-in"; status=1; }
# Nothing else: no test programs, probes or import libraries.
extra=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | grep -v -E "^($libdir/qxext/(libQxExt.so|libQxMin.so|qxext)|bin/qxext|share/doc/QxExt/(README.md|CHANGELOG.md|licenses/.*))$" || true)
[ -z "$extra" ] || { echo "installed besides: $extra"; status=1; }
[ $status -eq 0 ] || exit $status

# Moved elsewhere, as a package would be unpacked: the host still finds its plug-in.
mv "$prefix" "$work/moved"
out=$("$work/moved/bin/qxext" convert --to sdf "$source_dir/tests/data/mm3/two_jobs.mm3")
grep -q "^  2  3  3  0  0  0$" <<<"$out" || { echo "no triple bond from the installed QxMin:"; echo "$out"; exit 1; }
echo "installed: $(cd "$work/moved" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort | tr '\n' ' ')"
