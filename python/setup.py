"""Installs the package with the plug-in library built in this checkout (or the one QXEXT_LIBRARY
names) copied next to its modules, where qxext looks for it first, and QxMin, the bond-order
module from the plug-in's folder, beside it: the plug-in loads QxMin from its own folder, and
without it MM3/MM4 files come without multiple bonds.

    pip install ./python                                       (from a checkout with the library built)
    pip wheel --no-build-isolation --no-deps ./python           (a wheel, offline)

QXEXT_WITHOUT_QXMIN=1 installs the plug-in alone when no QxMin was built. QxReadBatch, the read
loop in C that reads many structures per call, is copied from the plug-in's folder too; without
it (QXEXT_WITHOUT_READ_BATCH=1) the package reads through its loop in Python, more slowly."""

import os
import shutil
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "qxext"))
import _library  # noqa: E402  (the package's own finder, without importing the package)


def find_library():
    explicit = os.environ.get("QXEXT_LIBRARY")
    if explicit:
        path = Path(os.path.abspath(explicit))
        if not path.is_file():
            sys.exit(f"QXEXT_LIBRARY names {path}, which does not exist")
        return path
    build = HERE.parent / "build"
    name = _library.library_file_name()
    # Newest first; a sanitizer build cannot be loaded without its runtime.
    for path in _library.build_folder_candidates(str(build)):
        if not _library.needs_missing_sanitizer_runtime(path):
            return Path(path)
    sys.exit(f"no loadable {name} in {build}/bin or {build}/*/bin: build the plug-in first (README.md), "
             "or set QXEXT_LIBRARY to its full path")


def find_beside(library, name, opt_out, purpose):
    """The library called name in the plug-in's folder; None when it is missing and the variable
    opt_out is set, else the build stops and says why it is wanted."""
    found = library.parent / name
    if found.is_file():
        return found
    if os.environ.get(opt_out):
        return None
    sys.exit(f"no {found.name} beside {library}: build it with the plug-in ({purpose}), "
             f"or set {opt_out}=1 to install without it")


def find_companion(library):
    return find_beside(library, _library.companion_file_name(), "QXEXT_WITHOUT_QXMIN",
                       "it gives MM3/MM4 files their multiple bonds")


def find_batch_reader(library):
    return find_beside(library, _library.batch_reader_file_name(), "QXEXT_WITHOUT_READ_BATCH",
                       "the package reads many structures per call through it")


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = find_library()
        folder = Path(self.build_lib) / "qxext"
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(library, folder / _library.library_file_name())
        companion = find_companion(library)
        if companion is not None:
            shutil.copyfile(companion, folder / companion.name)
        batch = find_batch_reader(library)
        if batch is not None:
            shutil.copyfile(batch, folder / batch.name)


class BinaryDistribution(Distribution):
    """The package carries a compiled library: its wheel is for one platform."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)
