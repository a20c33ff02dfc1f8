#!/usr/bin/env bash
# All Windows checks without CTest: cross-builds into LINUX_BUILD_DIR/windows, then checks the
# PE tables, DllMain under Wine, the byte-for-byte comparison with the Linux qxext, the version
# resources and the release ZIP.
# usage: run_windows_checks.sh LINUX_BUILD_DIR   (the Linux tree must be built)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(realpath "$here/../..")
linux_build=$(realpath "${1:-$source_dir/build}")
win=$linux_build/windows
"$here/build_windows.sh" "$source_dir" "$win"
"$here/check_pe_tables.sh" i686-w64-mingw32-objdump "$win/bin/QxExt.dll" "$win/bin/qxext.exe"
"$here/check_dllmain.sh" "$win/bin/qx_dllmain_probe.exe" "$win/bin/QxExt.dll" bash "$here/wine_run.sh" "$win/wineprefix"
QX_WINEPREFIX=$win/wineprefix "$here/compare_with_wine.sh" "$linux_build/bin/qxext" "$win/bin/qxext.exe" "$win/compare" "$source_dir"
version=$(sed -n 's/^project(QxExt VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
/usr/bin/python3 "$here/check_version_resource.py" "$version" \
  "$win/bin/QxExt.dll=DllMain,GenericKnownExtensions,GenericType,GenericOpen,GenericOpen2,GenericRead,GenericClose" \
  "$win/bin/QxMin.dll=createMmMolecule,setMmAtom,setMmBond,generateMultiBonds,freeMmMolecule" "$win/bin/qxext.exe"
"$here/check_zip_package.sh" "$win" "$version"
