"""Helpers shared by the tests."""

import os
from pathlib import Path

import pytest

import qxext
from qxext import _library

CHECKOUT = Path(__file__).resolve().parents[2]
DATA = Path(__file__).resolve().parent / "data"
WATER = CHECKOUT / "examples" / "water.xyz"

# What the plug-in answers while a reader or an output style is not part of this build.
_NOT_BUILT = ("Bad input type", "Problem [1] converting file")


def not_built(message):
    return any(m in message for m in _NOT_BUILT)


def skip_if_not_built(error):
    if not_built(error.message):
        pytest.skip(f"not part of this build of the plug-in: {error.message}")
    raise error


def read_all(path, **kw):
    """Every structure of a file, strictly; skips while the reader or output style is missing."""
    try:
        return list(qxext.read(path, strict=True, **kw))
    except qxext.ReadError as error:
        skip_if_not_built(error)


def require_style(style):
    read_all(WATER, to=style)


def cli():
    """The command-line host built with the library, or None."""
    explicit = os.environ.get("QXEXT_CLI")
    if explicit:
        return Path(explicit)
    name = "qxext.exe" if os.name == "nt" else "qxext"
    candidate = qxext.library_path().parent / name
    return candidate if candidate.is_file() else None


def structure_files():
    """The checkout's fixture files that name a format the table knows."""
    files = []
    for path in sorted((CHECKOUT / "tests" / "data").rglob("*")):
        if path.is_file() and (qxext.file_type(path) != 0 or path.suffix in (".mol2", ".sdf", ".mol")):
            files.append(path)
    return files


def xyz_atoms(path):
    """(atomic numbers, positions) of each frame of a plain xyz file."""
    symbols = {"H": 1, "C": 6, "N": 7, "O": 8}
    frames = []
    lines = Path(path).read_text().splitlines()
    i = 0
    while i < len(lines) and lines[i].strip():
        count = int(lines[i])
        rows = [line.split() for line in lines[i + 2:i + 2 + count]]
        frames.append(([symbols[r[0]] for r in rows], [tuple(float(v) for v in r[1:4]) for r in rows]))
        i += 2 + count
    return frames


def flat(rows):
    """Nested rows as one flat list, for pytest.approx."""
    return [float(v) for row in rows for v in row]


def use_road(monkeypatch, road):
    """Makes readers call GenericRead one call at a time from Python ("plain"), or through the
    batch reader beside the plug-in ("batch"), which must be there: it is built with it."""
    if road == "plain":
        monkeypatch.setattr(_library, "batch_reader", lambda plugin: None)
    else:
        assert _library.batch_reader(_library.plugin()) is not None, "no batch reader beside the plug-in"
