"""Installs the package with the plug-in library built in this checkout (or the one QXEXT_LIBRARY
names) copied next to its modules, where qxext looks for it first."""

import ctypes
import os
import shutil
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent


def library_file_name():
    if sys.platform == "win32":
        return "QxExt.dll"
    if sys.platform == "darwin":
        return "libQxExt.dylib"
    return "libQxExt.so"


def find_library():
    explicit = os.environ.get("QXEXT_LIBRARY")
    if explicit:
        path = Path(os.path.abspath(explicit))
        if not path.is_file():
            sys.exit(f"QXEXT_LIBRARY names {path}, which does not exist")
        return path
    build = HERE.parent / "build"
    name = library_file_name()
    found = [p for p in [build / "bin" / name, *build.glob("*/bin/" + name)] if p.is_file()]
    for path in sorted(found, key=lambda p: p.stat().st_mtime, reverse=True):
        try:
            ctypes.CDLL(str(path))  # a sanitizer build, for one, cannot be loaded on its own
        except OSError:
            continue
        return path
    sys.exit(f"no loadable {name} in {build}/bin or {build}/*/bin: build the plug-in first (README.md), "
             "or set QXEXT_LIBRARY to its full path")


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = find_library()
        target = Path(self.build_lib) / "qxext" / library_file_name()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(library, target)


class BinaryDistribution(Distribution):
    """The package carries a compiled library: its wheel is for one platform."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)
