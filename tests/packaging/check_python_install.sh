#!/usr/bin/env bash
# The Python package as a user installs it: pip installs a copy of python/ into a fresh virtual
# environment (offline: --system-site-packages for numpy, --no-build-isolation), and the
# installed package, run from elsewhere with nothing of the checkout on its path, loads its own
# copy of the plug-in and of QxMin and gives an MM3 file its double bond, and reads through its
# own copy of QxReadBatch. A wheel built offline carries the three libraries too.
# usage: check_python_install.sh PYTHON SOURCE_DIR PLUGIN_LIBRARY WORK_DIR
set -euo pipefail
python=$1
source_dir=$(realpath "$2")
library=$(realpath "$3")
work=$(realpath -m "$4")
rm -rf "$work"
mkdir -p "$work"
# A copy, so that the build leaves nothing in the checkout.
cp -r "$source_dir/python" "$work/package"
rm -rf "$work/package/tests"

"$python" -m venv --system-site-packages "$work/venv"
export QXEXT_LIBRARY=$library PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1
"$work/venv/bin/python" -m pip install -q --no-build-isolation --no-deps "$work/package"
unset QXEXT_LIBRARY

cd "$work"
"$work/venv/bin/python" - "$source_dir/tests/data/mm3/two_jobs.mm3" <<'EOF'
import os
import sys
from pathlib import Path

import qxext
from qxext import _library

package = Path(qxext.__file__).resolve().parent
assert package.is_relative_to(Path(sys.prefix).resolve()), f"not the installed package: {package}"
assert qxext.library_path() == package / _library.library_file_name(), qxext.library_path()
assert (package / _library.companion_file_name()).is_file(), "QxMin is not installed beside the plug-in"
batch = _library.batch_reader(_library.plugin())
assert batch is not None and batch.path == package / _library.batch_reader_file_name(), batch

first, second = qxext.read(sys.argv[1], strict=True)
# Formaldehyde's C=O and HCN's triple bond come only from QxMin.
assert (0, 1, 2) in first.bonds, first.bonds
assert (1, 2, 3) in second.bonds, second.bonds
print("installed package:", package, "bonds:", first.bonds, second.bonds)
EOF

export QXEXT_LIBRARY=$library
"$work/venv/bin/python" -m pip wheel -q --no-build-isolation --no-deps -w "$work/wheels" "$work/package"
"$python" - "$work"/wheels/*.whl <<'EOF'
import sys
import zipfile

names = zipfile.ZipFile(sys.argv[1]).namelist()
for wanted in ("qxext/__init__.py", "qxext/libQxExt.so", "qxext/libQxMin.so", "qxext/libQxReadBatch.so"):
    assert wanted in names, (wanted, names)
print("wheel:", sys.argv[1])
EOF
