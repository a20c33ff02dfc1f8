"""Installs the package with the plug-in library built in this checkout (or the one QXEXT_LIBRARY
names) copied next to its modules, where qxext looks for it first."""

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
    for path in _library.build_folder_candidates(build):
        if not _library.needs_missing_sanitizer_runtime(path):
            return path
    sys.exit(f"no loadable {name} in {build}/bin or {build}/*/bin: build the plug-in first (README.md), "
             "or set QXEXT_LIBRARY to its full path")


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = find_library()
        target = Path(self.build_lib) / "qxext" / _library.library_file_name()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(library, target)


class BinaryDistribution(Distribution):
    """The package carries a compiled library: its wheel is for one platform."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)
