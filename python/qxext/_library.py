"""Finding and loading the plug-in library, and calling it without letting its standard output
through.

The library is always loaded by its full path: a bare name would let the dynamic loader pick up
whatever file of that name it finds first (the current directory on Windows).
"""

import ctypes
import mmap
import os
import sys
import threading

# Paths are plain strings here: pathlib costs a script more to import than the rest of the
# package (library_path() still hands out a Path).
_PACKAGE_DIR = os.path.dirname(os.path.realpath(__file__))
# python/qxext/ sits two levels below the checkout's root, whose build folders hold the library.
_CHECKOUT_DIR = os.path.dirname(os.path.dirname(_PACKAGE_DIR))


class LibraryNotFoundError(OSError):
    """The plug-in library could not be found or loaded."""


def library_file_name():
    """The plug-in's file name on this platform."""
    if sys.platform == "win32":
        return "QxExt.dll"
    if sys.platform == "darwin":
        return "libQxExt.dylib"
    return "libQxExt.so"


def companion_file_name():
    """The file name of QxMin, the bond-order module the plug-in loads from its own folder."""
    if sys.platform == "win32":
        return "QxMin.dll"
    if sys.platform == "darwin":
        return "libQxMin.dylib"
    return "libQxMin.so"


def batch_reader_file_name():
    """The file name of QxReadBatch, the read loop in C that the package uses from beside the
    plug-in when it is there."""
    if sys.platform == "win32":
        return "QxReadBatch.dll"
    if sys.platform == "darwin":
        return "libQxReadBatch.dylib"
    return "libQxReadBatch.so"


def build_folder_candidates(build=os.path.join(_CHECKOUT_DIR, "build")):
    """Libraries in a checkout's build folders (build/bin, build/*/bin), newest first."""
    name = library_file_name()
    try:
        folders = sorted(d for d in os.listdir(build) if not d.startswith("."))
    except OSError:
        folders = []
    paths = [os.path.join(build, "bin", name)] + [os.path.join(build, d, "bin", name) for d in folders]
    found = [p for p in paths if os.path.isfile(p)]
    return sorted(found, key=os.path.getmtime, reverse=True)


def candidate_paths():
    """Where the library is looked for, in order: QXEXT_LIBRARY alone when it is set; else the
    copy installed inside the package, then the checkout's build folders."""
    explicit = os.environ.get("QXEXT_LIBRARY")
    if explicit:
        return [os.path.abspath(explicit)]
    installed = os.path.join(_PACKAGE_DIR, library_file_name())
    candidates = [installed] if os.path.isfile(installed) else []
    # Build folders only of a checkout, never near an installed copy of the package.
    if (os.path.isfile(os.path.join(_CHECKOUT_DIR, "CMakeLists.txt"))
            and os.path.isdir(os.path.join(_CHECKOUT_DIR, "python", "qxext"))):
        candidates += build_folder_candidates()
    return candidates


class Plugin:
    """The loaded library with the seven exports declared."""

    def __init__(self, path):
        self.file = os.fspath(path)
        # CDLL: every export uses the C calling convention (cdecl), also on Windows.
        self.dll = ctypes.CDLL(self.file)
        d = self.dll
        c_char_pp = ctypes.POINTER(ctypes.c_char_p)
        self.known_extensions = d.GenericKnownExtensions
        self.known_extensions.argtypes = [ctypes.c_int, c_char_pp, c_char_pp]
        self.known_extensions.restype = ctypes.c_int
        self.type = d.GenericType
        self.type.argtypes = [ctypes.c_char_p]
        self.type.restype = ctypes.c_int
        self.open = d.GenericOpen
        self.open.argtypes = [ctypes.c_char_p]
        self.open.restype = ctypes.c_void_p
        self.open2 = d.GenericOpen2
        self.open2.argtypes = [ctypes.c_char_p, ctypes.c_int]
        self.open2.restype = ctypes.c_void_p
        self.read = d.GenericRead
        self.read.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        self.read.restype = ctypes.c_int
        # The same export without argument conversion, for the read loop, which passes ctypes
        # objects made once per file: a call costs a third less.
        self.read_unchecked = d._FuncPtr(("GenericRead", d))
        self.read_unchecked.restype = ctypes.c_int
        self.close = d.GenericClose
        self.close.argtypes = [ctypes.c_void_p]
        self.close.restype = None
        self.dll_main = d.DllMain
        self.dll_main.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.dll_main.restype = ctypes.c_int
        self._batch_reader = False   # not looked for yet

    @property
    def path(self):
        from pathlib import Path
        return Path(self.file)

    @property
    def read_address(self):
        """GenericRead's address, for the batch reader to call."""
        return ctypes.cast(self.read_unchecked, ctypes.c_void_p).value

    @property
    def batch_reader(self):
        """QxReadBatch from the plug-in's folder, or None when it is not there or cannot be loaded."""
        if self._batch_reader is False:
            path = os.path.join(os.path.dirname(self.file), batch_reader_file_name())
            library = None
            if os.path.isfile(path) and not needs_missing_sanitizer_runtime(path):
                try:
                    library = BatchReaderLibrary(path)
                except (OSError, AttributeError):
                    library = None
            self._batch_reader = library
        return self._batch_reader


class BatchResult(ctypes.Structure):
    """What one batch of QxReadBatch holds (tools/readbatch/read_batch.h)."""
    _fields_ = [("data", ctypes.c_void_p), ("size", ctypes.c_longlong), ("text_size", ctypes.c_longlong),
                ("table_offset", ctypes.c_longlong), ("records", ctypes.c_int), ("end", ctypes.c_int),
                ("ascii", ctypes.c_int), ("failures_in_a_row", ctypes.c_int), ("bad_chunk", ctypes.c_int),
                ("reserved", ctypes.c_int)]


# How a batch ended.
BATCH_MORE, BATCH_END_OF_FILE, BATCH_GAVE_UP, BATCH_BAD_CHUNK, BATCH_NO_MEMORY = range(5)


class BatchReaderLibrary:
    """QxReadBatch with its three exports declared: it runs the host's read loop over an open
    handle through the GenericRead address it is given, a batch of structures per call."""

    def __init__(self, path):
        self.file = os.fspath(path)
        d = ctypes.CDLL(self.file)
        self.create = d.QxBatchReaderCreate
        self.create.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int,
                                ctypes.c_int]
        self.create.restype = ctypes.c_void_p
        self.read = d.QxBatchReaderRead
        self.read.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_longlong, ctypes.POINTER(BatchResult)]
        self.read.restype = ctypes.c_int
        self.free = d.QxBatchReaderFree
        self.free.argtypes = [ctypes.c_void_p]
        self.free.restype = None

    @property
    def path(self):
        from pathlib import Path
        return Path(self.file)


def batch_reader(plugin):
    """The batch reader that serves a plug-in, or None: the reader then calls GenericRead itself."""
    return plugin.batch_reader if isinstance(plugin, Plugin) else None


_plugin = None
_load_lock = threading.Lock()


def plugin():
    """The plug-in, loaded on first use."""
    global _plugin
    with _load_lock:
        if _plugin is None:
            _plugin = _load()
        return _plugin


def needs_missing_sanitizer_runtime(path):
    """True for a library built with AddressSanitizer when its runtime is not in the process:
    loading it would end the process ("ASan runtime does not come first"), not fail."""
    if sys.platform == "win32":
        return False
    try:
        with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
            if data.find(b"libasan.so") < 0:
                return False
    except (OSError, ValueError):
        return False
    return not hasattr(ctypes.CDLL(None), "__asan_init")


def _load():
    candidates = candidate_paths()
    if not candidates:
        raise LibraryNotFoundError(
            "the QxExt plug-in library was not found: build it (see README.md), install the package "
            "from a checkout with the library built, or set QXEXT_LIBRARY to its full path")
    problems = []
    for path in candidates:
        if not os.path.isfile(path):
            problems.append(f"{path}: no such file")
            continue
        if needs_missing_sanitizer_runtime(path):
            problems.append(f"{path}: built with AddressSanitizer, whose runtime must be preloaded "
                            "(LD_PRELOAD=$(gcc -print-file-name=libasan.so))")
            continue
        try:
            return Plugin(path)
        except (OSError, AttributeError) as error:
            problems.append(f"{path}: {error}")
    raise LibraryNotFoundError("cannot load the QxExt plug-in library:\n  " + "\n  ".join(problems))


# The plug-in keeps module-wide state without locks and expects calls from one thread at a time.
call_lock = threading.RLock()


def _c_runtime():
    """The C library whose stdout buffer the plug-in writes into, when it is shared with us."""
    if sys.platform == "win32":
        return None  # the plug-in may carry its own C runtime; it flushes what it prints
    try:
        libc = ctypes.CDLL(None)
        libc.fflush.argtypes = [ctypes.c_void_p]
        libc.fflush.restype = ctypes.c_int
        return libc
    except (OSError, AttributeError):
        return None


_libc = _c_runtime()


def _flush_c_streams():
    if _libc is not None:
        _libc.fflush(None)


class diverted_stdout:
    """While the plug-in runs (one call, or a reader's batch of calls), file descriptor 1
    points at standard error.

    The plug-in prints a few diagnostics with C stdio on standard output (the CIF reader's
    "DEBUG:" lines, two checkpoint warnings). The text Python returns comes only from the
    output buffer, so they can never get into it; but a script that writes its results to
    standard output (python convert.py > out.sdf) would find them in its file. So they go to
    standard error, as the command-line host sends them. Python's and C's stdout buffers are
    flushed before the switch, so earlier output still reaches the real standard output, and
    C's again before switching back, so nothing the plug-in printed is left behind.
    """

    def __enter__(self):
        self._saved = None
        try:
            if sys.stdout is not None:
                sys.stdout.flush()
        except (OSError, ValueError):
            pass
        _flush_c_streams()
        try:
            self._saved = os.dup(1)
        except OSError:
            return self  # no standard output to protect
        try:
            os.dup2(2, 1)
        except OSError:
            os.close(self._saved)
            self._saved = None
        return self

    def __exit__(self, *exc):
        _flush_c_streams()
        if self._saved is not None:
            os.dup2(self._saved, 1)
            os.close(self._saved)
            self._saved = None
        return False


def call(function, *args):
    """Calls an export under the lock, with standard output diverted."""
    with call_lock, diverted_stdout():
        return function(*args)
