"""Read chemistry files through the QxExt plug-in.

    import qxext
    for s in qxext.read("water.xyz", to="sdf"):
        print(s.name, s.text)

The package loads the built plug-in library with ctypes (from QXEXT_LIBRARY, else the copy
installed with the package, else the checkout's build folders) and drives its exports as the
host program does: open a file, call GenericRead until the file is exhausted, close it. Each
structure's text is what the plug-in wrote into the output buffer, chunk after chunk.

The plug-in prints a few diagnostics on standard output (C level); they never reach the returned
text, and while the plug-in runs they are sent to standard error, so a script's own standard
output stays clean. A reader calls the plug-in in batches (a few hundred structures read ahead
into memory per batch) with standard output diverted for the batch only: the script's own code
between two structures always writes to its real standard output (a thread that writes to file
descriptor 1 while a batch is read writes to standard error too; on Windows the plug-in's own C
runtime may keep its standard output). The plug-in's other diagnostics go to standard error as
they always do.

The plug-in is not reentrant: calls into it are serialised with a lock, and its Q-Chem input and
concatenated-file readers keep state between calls, so read one such file at a time.

Text is decoded as UTF-8 with errors="surrogateescape": text.encode("utf-8", "surrogateescape")
gives back the plug-in's bytes exactly, whatever the file's encoding.
"""

import collections
import functools
import os
import warnings

import ctypes

from . import _library
from ._library import LibraryNotFoundError
from ._native import parse_native

__all__ = ["Format", "Structure", "ReadError", "ReadWarning", "LibraryNotFoundError", "formats", "file_type",
           "read", "to_rdkit", "to_ase", "library_path"]

OUTPUT_STYLES = {"native": 0, "mol2": 1, "sdf": 2}
# Format names besides the table's own extensions (which spell mol2 and SDF mol2_ and sdf_, and
# know CIF and checkpoint files by one extension each):
# format= takes them, and a file whose extension is one of them is read as that format.
FORMAT_ALIASES = {"mol2": 2, "sdf": 10, "sd": 10, "mol": 10, "mmcif": 4, "mcif": 4, "fch": 13}
MINIMUM_BUFFER_SIZE = 768
MAXIMUM_BUFFER_SIZE = 1 << 30
_NAME_SIZE = 256
# A reader that fails without moving on would fail for ever.
_FAILURES_BEFORE_GIVING_UP = 20
_ENCODING = ("utf-8", "surrogateescape")


class Format(collections.namedtuple("Format", "extension type description")):
    """A row of the plug-in's format table: extension (str), type (int), description (str)."""
    __slots__ = ()


def _frozen(values, dtype):
    """A read-only numpy array: the cached one is handed out each time."""
    import numpy
    array = numpy.array(values, dtype=dtype)
    array.flags.writeable = False
    return array


_StructureFields = collections.namedtuple("Structure", "name text index error", defaults=(None,))


class Structure(_StructureFields):
    """One structure of a file: its name, its text in the chosen output style, its number in the
    file (counted from 1, as the plug-in counts structures) and, for a structure that failed,
    the plug-in's message in error (text is then empty).

    A structure read as native text also offers its contents as data, parsed from the text on
    first use: atomic_numbers (numpy int array), positions (numpy array of shape (n, 3), in
    ångström), bonds (a list of (first, second, order), atoms counted from 0, order 1, 2 or 3,
    5 aromatic), cell (the cell vectors a, b, c as the rows of a 3x3 numpy array, or None),
    charge and multiplicity. style says which output style text is in."""

    style = "native"   # the output style of text; set per structure by read()

    def __new__(cls, name, text, index, error=None, style="native"):
        return tuple.__new__(_STRUCTURE_CLASSES[style], (name, text, index, error))

    def __reduce__(self):
        return (Structure, (*self, self.style))

    @functools.cached_property
    def _native(self):
        if self.error is not None:
            raise ValueError(f"structure {self.index} failed ({self.error}): it has no contents")
        if self.style != "native":
            raise ValueError(f"the contents are parsed from the native text; this structure was "
                             f"read as {self.style} (read with to=\"native\")")
        return parse_native(self.text)

    @functools.cached_property
    def atomic_numbers(self):
        return _frozen(self._native.numbers, int)

    @functools.cached_property
    def positions(self):
        return _frozen(self._native.positions, float).reshape(-1, 3)

    @property
    def bonds(self):
        return list(self._native.bonds)

    @functools.cached_property
    def cell(self):
        cell = self._native.cell
        return None if cell is None else _frozen(cell.vectors, float)

    @property
    def charge(self):
        return self._native.charge

    @property
    def multiplicity(self):
        return self._native.multiplicity


# One class per output style, so that a structure needs no instance dictionary for its style
# until its contents are asked for; each is a Structure and reads as one.
_STRUCTURE_CLASSES = {"native": Structure}
for _style in ("mol2", "sdf"):
    _STRUCTURE_CLASSES[_style] = type("Structure", (Structure,), {"style": _style, "__module__": __name__,
                                                                   "__qualname__": "Structure"})


class ReadError(Exception):
    """A structure failed and strict=True was asked for; message is the plug-in's text."""

    def __init__(self, path, index, message):
        super().__init__(f"{os.fspath(path)}: structure {index}: {message}")
        self.path = path
        self.index = index
        self.message = message


class ReadWarning(UserWarning):
    """Reading a file stopped early (many failures in a row)."""


def library_path():
    """The full path of the plug-in library in use."""
    return _library.plugin().path


def _decode(data):
    return data.decode(*_ENCODING)


def formats():
    """The plug-in's format table: Format(extension, type, description) per row, in table order."""
    p = _library.plugin()
    extension = ctypes.c_char_p()
    description = ctypes.c_char_p()
    rows = []
    while _library.call(p.known_extensions, len(rows), ctypes.byref(extension), ctypes.byref(description)) == 1:
        ext = _decode(extension.value or b"")
        # The type of a row is what GenericType answers for a name with that extension.
        kind = _library.call(p.type, b"x." + (extension.value or b""))
        rows.append(Format(ext, kind, _decode(description.value or b"")))
    return rows


def file_type(path):
    """The FormatType the plug-in gives a file name by its extension (1..13), or 0. Only the
    name is looked at: the file need not exist."""
    return _library.call(_library.plugin().type, os.fsencode(path))


def _base_name(path):
    """The last part of a path, as pathlib names it (a trailing separator does not count)."""
    name = os.fsdecode(path)
    stripped = name.rstrip("/\\" if os.name == "nt" else "/")
    return os.path.basename(stripped or name)


def _suffix(name):
    """A file name's extension with its dot, as pathlib gives it: "" for ".profile" or "x."."""
    dot = name.rfind(".")
    return name[dot:] if 0 < dot < len(name) - 1 else ""


def _format_type(format, path):
    """The type number for format (None: by the file's name)."""
    if format is None:
        # As the command-line host does: mol2 and SDF files by their usual extensions.
        return FORMAT_ALIASES.get(_suffix(_base_name(path))[1:], 0)
    if isinstance(format, bool):
        raise TypeError("format must be a type number or a format name")
    if isinstance(format, int):
        # Types the table does not serve (14..99) open and fail at the first read, as for the host.
        if not 1 <= format <= 99:
            raise ValueError(f"format type {format} is outside 1..99")
        return format
    if not isinstance(format, str):
        raise TypeError("format must be a type number or a format name")
    if format in FORMAT_ALIASES:
        return FORMAT_ALIASES[format]
    for row in formats():
        if row.extension == format:
            return row.type
    raise ValueError(f"no format named {format!r} (see qxext.formats())")


def _message(buffer, size):
    # The message is NUL-terminated inside the buffer; never read past its end.
    raw = ctypes.string_at(buffer, size)
    end = raw.find(b"\0")
    return _clean_message(_decode(raw if end < 0 else raw[:end]))


def _clean_message(text):
    """A failure's message as the plug-in wrote it (up to its NUL), without the blank before it
    and the line end after it."""
    if text.startswith(" "):
        text = text[1:]
    return text.rstrip("\r\n")


class _ByteSlicer:
    """A batch's bytes, slices of which decode one by one (where the text is not all ASCII)."""

    def __init__(self, data):
        self._data = data

    def __getitem__(self, where):
        return self._data[where].decode(*_ENCODING)


# Read ahead per switch of standard output: up to this many structures, or this many bytes of
# text, whichever comes first (a structure is never cut).
_BATCH_STRUCTURES = 256
_BATCH_BYTES = 1 << 22
_GIVE_UP = object()   # in a batch: the reader keeps failing; warn and stop


class _Reader:
    """The iterator read() returns; it owns the plug-in handle until it is exhausted or closed.

    The plug-in is called in batches: one batch runs GenericRead under the lock with standard
    output diverted until it has a few hundred structures (or a few megabytes of text), then
    puts standard output back and hands them out one by one, so the script's own code between
    two structures always writes to its real standard output."""

    def __init__(self, path, style, option, format_type, buffer_size, strict):
        self._plugin = _library.plugin()
        self._path = path
        self._strict = strict
        self._style = {v: k for k, v in OUTPUT_STYLES.items()}[style]
        mode = style * 1000 + option * 100 + format_type
        self._handle = _library.call(self._plugin.open2, os.fsencode(path), mode)
        if not self._handle:
            if not os.path.exists(path):
                raise FileNotFoundError(2, "No such file", os.fspath(path))
            if format_type == 0 and file_type(path) == 0:
                raise ValueError(f"{os.fspath(path)}: the extension names no known format "
                                 "(see qxext.formats(), or pass format=)")
            raise OSError(f"{os.fspath(path)}: the plug-in cannot open the file")
        self._buffer_size = buffer_size
        self._buffer = ctypes.create_string_buffer(buffer_size)
        self._name = ctypes.create_string_buffer(_NAME_SIZE)
        # The name buffer starts with the file's base name, as the host gives it (the archive
        # reader keeps it for its first structure).
        base = _base_name(path)
        stem = base.rsplit(".", 1)[0] if "." in base[1:] else base
        self._name.value = os.fsencode(stem)[:_NAME_SIZE - 1]
        # The read loop's state between batches: structures begun, inside a structure, zeros in a
        # row outside a structure, failures in a row.
        self._state = (0, False, 0, 0)
        self._chunks = []
        self._finished = False     # the plug-in has said the file is at its end
        self._pending = collections.deque()
        # The same loop in C (QxReadBatch) when it is beside the plug-in: it keeps the state itself.
        self._batch_library = _library.batch_reader(self._plugin)
        self._batch_reader = None
        if self._batch_library is not None:
            self._batch_reader = self._batch_library.create(self._plugin.read_address, self._handle, buffer_size,
                                                            self._name, _NAME_SIZE, 1 if strict else 0)
            self._batch_result = _library.BatchResult()
        if not self._batch_reader:
            self._batch_library = self._batch_reader = None

    def _read_batch_in_c(self):
        """_read_batch through QxReadBatch: one call reads the whole batch."""
        result = self._batch_result
        with _library.call_lock, _library.diverted_stdout():
            end = self._batch_library.read(self._batch_reader, _BATCH_STRUCTURES, _BATCH_BYTES, ctypes.byref(result))
        if end == _library.BATCH_BAD_CHUNK:
            raise RuntimeError(f"the plug-in returned a chunk of {result.bad_chunk} bytes for a buffer of "
                               f"{self._buffer_size}")
        if end == _library.BATCH_NO_MEMORY:
            raise MemoryError("no storage left for a batch of structures")
        # Only the failures in a row are wanted of the state (for the warning on giving up).
        self._state = (0, False, 0, result.failures_in_a_row)
        if result.records:
            # The block is read in place: it stays the reader's until the next batch.
            view = memoryview((ctypes.c_char * result.size).from_address(result.data)).cast("B")
            rows = iter(view[result.table_offset:].cast("q").tolist())
            append, style = self._pending.append, self._style
            if result.ascii:
                # One decoding for the whole batch; byte offsets are character offsets.
                text = str(view[:result.text_size], "ascii")
            else:
                text = _ByteSlicer(view[:result.text_size].tobytes())
            new, structure_class = tuple.__new__, _STRUCTURE_CLASSES[style]
            for index, failed, start, name, stop in zip(rows, rows, rows, rows, rows):
                if failed:
                    append(Structure(text[name:stop], "", index, _clean_message(text[start:name]), style))
                else:
                    append(new(structure_class, (text[name:stop], text[start:name], index, None)))
        if end == _library.BATCH_GAVE_UP:
            # The first failure when reading strictly, else the limit of failures in a row.
            if not self._strict:
                self._pending.append(_GIVE_UP)
            self._finished = True
        elif end == _library.BATCH_END_OF_FILE:
            self._finished = True

    def _read_batch(self):
        """Calls GenericRead until a batch is complete or the file ends; the structures (and a
        _GIVE_UP mark) go to self._pending, which is empty when it is called."""
        if self._batch_reader is not None:
            return self._read_batch_in_c()
        handle, buffer, size, name = self._handle, self._buffer, self._buffer_size, self._name
        if isinstance(self._plugin, _library.Plugin):
            read = self._plugin.read_unchecked
            args = (ctypes.c_void_p(handle), buffer, ctypes.c_int(size), name, ctypes.c_int(_NAME_SIZE))
        else:
            read, args = self._plugin.read, (handle, buffer, size, name, _NAME_SIZE)
        view = memoryview(buffer)
        new, structure_class, encoding = tuple.__new__, _STRUCTURE_CLASSES[self._style], _ENCODING
        append, chunks = self._pending.append, self._chunks
        # The loop's state in locals, put back however the batch ends.
        structure, in_structure, zeros, failures = self._state
        count = batch_bytes = 0
        try:
            with _library.call_lock, _library.diverted_stdout():
                while count < _BATCH_STRUCTURES and batch_bytes < _BATCH_BYTES:
                    if not in_structure:
                        structure += 1
                    n = read(*args)
                    if n > 0:
                        if n >= size:
                            raise RuntimeError(f"the plug-in returned a chunk of {n} bytes for a buffer of {size}")
                        in_structure = True
                        zeros = failures = 0
                        chunks.append(view[:n].tobytes())
                        batch_bytes += n
                        continue
                    if n == 0:
                        if in_structure:
                            in_structure = False
                            zeros = 1
                            text = (chunks[0] if len(chunks) == 1 else b"".join(chunks)).decode(*encoding)
                            chunks.clear()
                            append(new(structure_class, (name.value.decode(*encoding), text, structure, None)))
                            count += 1
                            continue
                        structure -= 1  # no structure began
                        zeros += 1
                        # A structure completed by a call without text answers a second 0 before
                        # the next one begins; three in a row only come from the end of the file.
                        if zeros >= 3 or structure == 0:
                            self._finished = True
                            return
                        continue
                    # -1: the message is in the output buffer; text already received is incomplete.
                    message = _message(buffer, size)
                    chunks.clear()
                    in_structure = False
                    zeros = 0
                    failures += 1
                    append(Structure(_decode(name.value), "", structure, message, self._style))
                    if self._strict:
                        self._finished = True
                        return
                    if failures >= _FAILURES_BEFORE_GIVING_UP:
                        append(_GIVE_UP)
                        self._finished = True
                        return
        finally:
            self._state = (structure, in_structure, zeros, failures)

    def __iter__(self):
        return self

    def __next__(self):
        if self._handle is None:
            raise StopIteration
        try:
            # A batch can end inside a structure longer than a batch's bytes, with nothing to hand out.
            while not self._pending and not self._finished:
                self._read_batch()
            if not self._pending:
                raise StopIteration
            item = self._pending.popleft()
            if item is _GIVE_UP:
                warnings.warn(f"{os.fspath(self._path)}: giving up after {self._state[3]} failures in a row",
                              ReadWarning, stacklevel=2)
                raise StopIteration
            if self._strict and item.error is not None:
                raise ReadError(self._path, item.index, item.error)
            return item
        except BaseException:
            self.close()
            raise

    def close(self):
        """Closes the file; further iteration yields nothing."""
        handle, self._handle = getattr(self, "_handle", None), None
        batch_reader, self._batch_reader = getattr(self, "_batch_reader", None), None
        if batch_reader:
            self._batch_library.free(batch_reader)
        if handle:
            self._pending.clear()
            _library.call(self._plugin.close, handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


def read(path, to="native", format=None, option=0, buffer_size=65536, strict=False, bonds=False):
    """The structures of a file, as an iterator of Structure(name, text, index, error).

    to: "native" (the host's input text), "mol2" or "sdf" (one record, without the "$$$$"
    separator). format: None (by the file's extension; *.mol2, *.sdf and *.mol are read as mol2
    and SDF), a type number, an extension of the table, or "mol2", "sdf", "mol". option: the open
    option 0..9 (1: a concatenated file gives one structure per section). buffer_size: the
    output buffer handed to the plug-in, at least 768 bytes; the text does not depend on it.
    bonds=True perceives bonds, bond orders and formal charges for files that give only
    coordinates (xyz, Z-matrix, q-chem, AMSOL, archive, checkpoint): the open option's bit 2.

    A structure that fails yields a Structure whose error holds the plug-in's message, and
    reading goes on with the next one (after 20 failures in a row it stops with a ReadWarning);
    with strict=True the first failure raises ReadError instead. A file that cannot be opened
    raises at once. The iterator closes the file when exhausted; close it early with close()
    or a with block.
    """
    if to not in OUTPUT_STYLES:
        raise ValueError(f"to must be one of {', '.join(OUTPUT_STYLES)}, not {to!r}")
    if isinstance(option, bool) or not isinstance(option, int) or not 0 <= option <= 9:
        raise ValueError("option must be a number 0..9")
    if isinstance(buffer_size, bool) or not isinstance(buffer_size, int) or not (
            MINIMUM_BUFFER_SIZE <= buffer_size <= MAXIMUM_BUFFER_SIZE):
        raise ValueError(f"buffer_size must be a number of bytes from {MINIMUM_BUFFER_SIZE} to {MAXIMUM_BUFFER_SIZE}")
    if bonds:
        option |= 2
    return _Reader(path, OUTPUT_STYLES[to], option, _format_type(format, path), buffer_size, strict)


def _require(module, purpose):
    import importlib
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"qxext.{purpose} needs the {module.split('.')[0]} package, which cannot be "
                          f"imported here ({error}); install it (Debian: python3-{module.split('.')[0]})") from error


def _data_items(text):
    """The SD data items after "M  END": {name: value}, a value's lines joined by newlines."""
    lines = text.split("\n")
    try:
        i = lines.index("M  END") + 1
    except ValueError:
        return {}
    items = {}
    while i < len(lines):
        line = lines[i].rstrip("\r")
        i += 1
        if not line.startswith(">"):
            continue
        start, end = line.find("<"), line.rfind(">")
        if start < 0 or end <= start:
            continue
        name = line[start + 1:end]
        value = []
        while i < len(lines) and lines[i].rstrip("\r") != "":
            value.append(lines[i].rstrip("\r"))
            i += 1
        # The plug-in writes a blank before each value (" 1.500000").
        if value and value[0].startswith(" "):
            value[0] = value[0][1:]
        items[name] = "\n".join(value)
    return items


def _molecule(Chem, text, sanitize, removeHs):
    """An RDKit molecule of exactly the atoms of an SDF record: no atom gets hydrogens that the
    record does not list (a format without bonds gives lone atoms, never CH4 for a carbon)."""
    mol = Chem.MolFromMolBlock(text, sanitize=False, removeHs=False)
    if mol is None:
        return None
    for atom in mol.GetAtoms():
        atom.SetNoImplicit(True)
        atom.SetNumExplicitHs(0)
    try:
        if sanitize:
            Chem.SanitizeMol(mol)
        if removeHs:
            mol = Chem.RemoveHs(mol, sanitize=sanitize)
    except Exception:  # RDKit's sanitisation errors have no common base besides this
        return None
    for key, value in _data_items(text).items():
        mol.SetProp(key, value)
    return mol


# The format types that give coordinates only: to_rdkit perceives their bonds unless told not to.
_COORDINATES_ONLY = frozenset({5, 6, 7, 11, 12, 13})


def to_rdkit(path, sanitize=True, removeHs=True, bonds=None, **kw):
    """The structures of a file as RDKit molecules, read through the plug-in's SDF text.

    Each molecule has exactly the atoms of the structure: hydrogens are the ones the file lists
    (RDKit adds none, so water from an xyz file stays H2O; removeHs folds listed ones into their
    neighbours' counts), formal charges and isotopes come with the record, and its SD data items
    become the molecule's properties (the title is _Name). sanitize and removeHs are those of
    RDKit's mol-block parser; the other keywords are those of read() (format, option,
    buffer_size, strict). bonds is read()'s; by default (None) it is on for the formats that give
    coordinates only (xyz, Z-matrix, q-chem, AMSOL, archive, checkpoint), so that they come as
    molecules rather than lone atoms. A structure that fails in the plug-in or in RDKit gives None in its
    place (as RDKit's own suppliers do), unless strict is true: then a plug-in failure raises
    ReadError and an RDKit failure ValueError.
    """
    Chem = _require("rdkit.Chem", "to_rdkit")
    if "to" in kw:
        raise TypeError("to_rdkit always reads the SDF text; 'to' cannot be given")
    strict = kw.get("strict", False)
    if bonds is None:
        # The type read() will open the file as: the given format, an alias, or the plug-in's
        # answer for the file's name.
        bonds = (_format_type(kw.get("format"), path) or file_type(path)) in _COORDINATES_ONLY
    molecules = []
    with read(path, to="sdf", bonds=bonds, **kw) as structures:
        for s in structures:
            if s.error is not None:
                molecules.append(None)
                continue
            mol = _molecule(Chem, s.text, sanitize, removeHs)
            if mol is None and strict:
                raise ValueError(f"{os.fspath(path)}: structure {s.index}: RDKit cannot read the SDF text")
            molecules.append(mol)
    return molecules


def to_ase(path, **kw):
    """The structures of a file as ase.Atoms, read through the plug-in's native text.

    Elements and positions (ångström) come from the atom lines. A crystal (a UNITCELL block)
    gives the whole unit cell, as ase.io.read does: the cell vectors (a, b, c), periodic
    boundaries, and every atom of the asymmetric unit carried by each symmetry operator of the
    block, an image that lands within 1e-4 (fractional) of an atom already placed, modulo a
    lattice translation, being the same atom; the images are wrapped into the cell, the atoms of
    the file stay where it puts them. info holds name, charge and multiplicity, and for a
    crystal its origin, space group and symmetry operators when present. The keywords are those of read() (format, option, buffer_size,
    strict); a structure that fails gives None in its place unless strict is true.
    """
    ase = _require("ase", "to_ase")
    if "to" in kw:
        raise TypeError("to_ase always reads the native text; 'to' cannot be given")
    from ._crystal import fill_cell
    result = []
    with read(path, to="native", **kw) as structures:
        for s in structures:
            if s.error is not None:
                result.append(None)
                continue
            native = s._native
            info = {"name": s.name, "charge": native.charge, "multiplicity": native.multiplicity}
            if native.cell is None:
                atoms = ase.Atoms(numbers=native.numbers, positions=native.positions)
            else:
                cell = native.cell
                numbers, positions = fill_cell(native.numbers, native.positions, cell.origin, cell.vectors,
                                               cell.symmetry_operators)
                atoms = ase.Atoms(numbers=numbers, positions=positions, cell=cell.vectors, pbc=True)
                info["cell_origin"] = cell.origin
                if cell.space_group is not None:
                    info["spacegroup"] = cell.space_group
                if cell.symmetry_operators:
                    info["symmetry_operators"] = cell.symmetry_operators
            atoms.info.update(info)
            result.append(atoms)
    return result
