"""The package as a client of the plug-in's exports: the format table, the read loop, error
records, buffer sizes and what reaches standard output."""

import ctypes
import os
import re
import subprocess
import sys
import warnings
from pathlib import Path

import pytest

import qxext
from qxext import _library
from qxext._native import parse_native
from support import flat, CHECKOUT, DATA, WATER, cli, read_all, require_style, structure_files, use_road, xyz_atoms

STYLES = ["native", "mol2", "sdf"]
# The read loop in Python, one foreign call per GenericRead call, and the same loop in C.
ROADS = ["plain", "batch"]


def test_format_table_rows_and_types():
    rows = qxext.formats()
    assert len(rows) == 20
    assert rows[0] == qxext.Format("cvlist", 1, "cvlist")
    # A row with an empty description reports the first description of its type.
    assert rows[2] == qxext.Format("sybyl", 2, "sybyl mol2")
    assert rows[4] == qxext.Format("cif", 4, "CIF formated file")
    assert rows[19] == qxext.Format("fchk", 13, "Gaussian checkpoint")
    assert [r.type for r in rows] == [1, 2, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 9, 10, 11, 11, 12, 12, 12, 13]


@pytest.mark.parametrize("name, expected", [
    ("c:\\data\\water.xyz", 6),
    ("water.XYZ", 0),           # extensions are compared exactly
    ("water.mol2", 0),
    ("water.mol2_", 2),
    ("abxyz", 6),               # no dot: the text after the second character
    ("/home/a.b/water", 0),     # a dot in a folder name is no extension
    (Path("dir") / "water.cif", 4),
])
def test_file_type_by_name(name, expected):
    assert qxext.file_type(name) == expected


def test_native_text_holds_the_file_atoms():
    structures = list(qxext.read(WATER))
    assert [(s.index, s.name, s.error) for s in structures] == [(1, "water", None), (2, "second water", None)]
    for s, (numbers, positions) in zip(structures, xyz_atoms(WATER)):
        assert s.text.startswith(" SOPT MMFF\n" + s.name + "\n0 1\n")
        native = parse_native(s.text)
        assert native.numbers == numbers
        assert flat(native.positions) == pytest.approx(flat(positions), abs=1e-9)


@pytest.mark.parametrize("style", STYLES)
def test_text_is_what_the_command_line_host_writes(style):
    require_style(style)
    host = cli()
    if host is None:
        pytest.skip("the qxext command-line host is not next to the library")
    for path in [WATER, *structure_files()]:
        run = subprocess.run([str(host), "--plugin", str(qxext.library_path()), "convert", "--to", style, str(path)],
                             capture_output=True)
        if run.returncode == 2 and b"not available" in run.stderr:
            pytest.skip(f"this command-line host refuses --to {style}")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", qxext.ReadWarning)
            structures = list(qxext.read(path, to=style))
        separator = "$$$$\n" if style == "sdf" else ""
        expected = "".join(s.text + separator for s in structures if s.error is None)
        assert untimed(expected.encode("utf-8", "surrogateescape")) == untimed(run.stdout), path
        assert (run.returncode == 0) == all(s.error is None for s in structures), path


@pytest.mark.parametrize("style", ["mol2", "sdf"])
def test_mol2_and_sdf_text_reads_back_to_the_same_atoms(style, tmp_path):
    require_style(style)
    copy = tmp_path / ("water." + style)
    copy.write_text("".join(s.text + ("$$$$\n" if style == "sdf" else "") for s in qxext.read(WATER, to=style)))
    again = read_all(copy)
    assert len(again) == 2
    for s, (numbers, positions) in zip(again, xyz_atoms(WATER)):
        native = parse_native(s.text)
        assert native.numbers == numbers
        assert flat(native.positions) == pytest.approx(flat(positions), abs=1e-4)  # mol2 and SDF keep 4 decimals


def big_xyz(tmp_path):
    path = tmp_path / "chain.xyz"
    rows = [f"C {0.5 * i:.3f} {0.25 * (i % 7):.3f} {-0.125 * (i % 5):.3f}" for i in range(300)]
    path.write_text("300\na chain long enough for many chunks\n" + "\n".join(rows) + "\n")
    return path


# The SDF program line carries the minute it was written: mask it, or a minute turning between
# two readings fails a comparison.
_SDF_TIME = re.compile(rb"^(AACORVANE6)[0-9 ]{10}", re.M)


def untimed(text):
    if isinstance(text, str):
        return _SDF_TIME.sub(rb"\1MMDDYYHHMM", text.encode("utf-8", "surrogateescape")).decode("utf-8", "surrogateescape")
    return _SDF_TIME.sub(rb"\1MMDDYYHHMM", text)


def records(path, **kw):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qxext.ReadWarning)
        # A reader's message may be cut to fit a small buffer; the rest never depends on its size.
        return [(s.index, s.name, untimed(s.text), s.error is None) for s in qxext.read(path, **kw)]


@pytest.mark.parametrize("style", STYLES)
def test_text_does_not_depend_on_the_buffer_size(style, tmp_path):
    require_style(style)
    big = big_xyz(tmp_path)
    whole = records(big, to=style)
    assert len(whole[0][2]) > 3 * 768
    for size in range(768, 1300, 7):
        assert records(big, to=style, buffer_size=size) == whole, size
    for path in [WATER, *structure_files()]:
        whole = records(path, to=style)
        for size in (768, 769, 1000, 4096):
            assert records(path, to=style, buffer_size=size) == whole, (path, size)


@pytest.mark.parametrize("kw, error", [
    ({"buffer_size": 767}, ValueError),
    ({"buffer_size": 2 ** 31}, ValueError),
    ({"to": "pdb"}, ValueError),
    ({"option": 10}, ValueError),
    ({"format": "pdb"}, ValueError),
    ({"format": 0}, ValueError),
    ({"format": 2.0}, TypeError),
])
def test_bad_arguments_are_refused_before_the_plug_in_sees_them(kw, error):
    with pytest.raises(error):
        qxext.read(WATER, **kw)


def test_files_that_cannot_be_opened_raise(tmp_path):
    with pytest.raises(FileNotFoundError):
        qxext.read(tmp_path / "absent.xyz")
    unknown = tmp_path / "water.dat"
    unknown.write_text(WATER.read_text())
    with pytest.raises(ValueError, match="no known format"):
        qxext.read(unknown)
    # With a type the name is not looked at.
    assert len(list(qxext.read(unknown, format="xyz"))) == 2
    assert len(list(qxext.read(unknown, format=6))) == 2


def test_an_empty_file_gives_one_error_record(tmp_path):
    empty = tmp_path / "empty.xyz"
    empty.write_text("")
    message = "No structures found in 'xyz format (4/5 column)' file"
    assert list(qxext.read(empty)) == [qxext.Structure("Molecule 1", "", 1, message)]
    with pytest.raises(qxext.ReadError) as raised:
        list(qxext.read(empty, strict=True))
    assert (raised.value.message, raised.value.index) == (message, 1)


@pytest.mark.parametrize("road", ROADS)
def test_a_reader_that_keeps_failing_is_given_up(monkeypatch, road):
    use_road(monkeypatch, road)
    # Type 14 opens but no reader serves it: every call fails the same way.
    with pytest.warns(qxext.ReadWarning, match="giving up after 20 failures in a row"):
        structures = list(qxext.read(WATER, format=14))
    assert [s.index for s in structures] == list(range(1, 21))
    assert {s.error for s in structures} == {"Bad input type 14 (XXX file format) in QxExt"}
    assert {s.text for s in structures} == {""}


class ScriptedPlugin:
    """GenericRead answers from a script: a text is a chunk, 0 a zero, ("error", text) a -1, a
    number above 0 that answer without text."""

    def __init__(self, answers):
        self.answers = list(answers)
        self.closed = False
        self.path = Path("scripted")
        # The same answers through a C function pointer, for the batch reader.
        prototype = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p,
                                     ctypes.c_int)
        self._export = prototype(lambda handle, out, size, name, name_size: self.read(
            handle, (ctypes.c_char * size).from_address(out), size, (ctypes.c_char * name_size).from_address(name),
            name_size))
        self.read_address = ctypes.cast(self._export, ctypes.c_void_p).value

    def open2(self, path, mode):
        return 1

    def read(self, handle, buffer, size, name, name_size):
        answer = self.answers.pop(0) if self.answers else 0
        if isinstance(answer, tuple):
            buffer.value = answer[1].encode()
            return -1
        if isinstance(answer, int):
            return answer
        buffer.value = answer.encode()
        name.value = ("title of " + answer.split()[0]).encode()
        return len(answer)

    def close(self, handle):
        self.closed = True

    def type(self, path):
        return 6


def scripted(monkeypatch, road, answers):
    """A scripted plug-in in place of the library, read on the given road."""
    batch = _library.batch_reader(_library.plugin())
    plugin = ScriptedPlugin(answers)
    monkeypatch.setattr(_library, "plugin", lambda: plugin)
    if road == "batch":
        assert batch is not None, "no batch reader beside the plug-in"
        monkeypatch.setattr(_library, "batch_reader", lambda p: batch)
    return plugin


@pytest.mark.parametrize("answers, expected", [
    # Two structures, the second in two chunks, then the end of the file.
    (["a\n", 0, "b1 ", "b2\n", 0, 0], [("a\n", 1, None), ("b1 b2\n", 2, None)]),
    # A structure completed by a call without text answers a second 0; only a third means the end.
    (["a\n", 0, 0, "b\n", 0, 0, 0], [("a\n", 1, None), ("b\n", 2, None)]),
    # A failure in the middle of a file: reading goes on, and text of the failed structure is
    # never handed out.
    (["a\n", 0, "c1 ", (" error", " Problem [3] reading x format: bad row\n"), "d\n", 0, 0],
     [("a\n", 1, None), ("", 2, "Problem [3] reading x format: bad row"), ("d\n", 3, None)]),
])
@pytest.mark.parametrize("road", ROADS)
def test_read_loop_follows_the_protocol(monkeypatch, answers, expected, road):
    plugin = scripted(monkeypatch, road, answers)
    got = [(s.text, s.index, s.error) for s in qxext.read("scripted.xyz")]
    assert got == expected
    assert plugin.closed


@pytest.mark.parametrize("road", ROADS)
def test_strict_reading_hands_out_the_structures_before_a_failure(monkeypatch, road):
    # Read ahead in one batch, the structures before the failure still come first.
    plugin = scripted(monkeypatch, road, ["a\n", 0, "b\n", 0, (" error", " Problem [3] bad row\n"), "d\n", 0, 0])
    structures = qxext.read("scripted.xyz", strict=True)
    assert [next(structures).text, next(structures).text] == ["a\n", "b\n"]
    with pytest.raises(qxext.ReadError) as raised:
        next(structures)
    assert (raised.value.index, raised.value.message) == (3, "Problem [3] bad row")
    assert plugin.closed and plugin.answers == ["d\n", 0, 0]


@pytest.mark.parametrize("road", ROADS)
def test_a_chunk_that_fills_the_buffer_is_refused(monkeypatch, road):
    # A chunk is always shorter than its buffer (the host reads it as a C string).
    plugin = scripted(monkeypatch, road, ["a\n", 0, 768])
    structures = qxext.read("scripted.xyz", buffer_size=768)
    with pytest.raises(RuntimeError, match="a chunk of 768 bytes for a buffer of 768"):
        next(structures)
    assert plugin.closed


@pytest.mark.parametrize("road", ROADS)
def test_closing_early_closes_the_handle(monkeypatch, road):
    plugin = scripted(monkeypatch, road, ["a\n", 0, "b\n", 0, 0])
    with qxext.read("scripted.xyz") as structures:
        assert next(structures).text == "a\n"
    assert plugin.closed
    assert list(structures) == []


def run_python(code, road="batch"):
    if road == "plain":
        code = "from qxext import _library\n_library.batch_reader = lambda plugin: None\n" + code
    env = dict(os.environ, PYTHONPATH=str(CHECKOUT / "python"))
    # Unbuffered, the interpreter would make C's standard output unbuffered too.
    env.pop("PYTHONUNBUFFERED", None)
    env.setdefault("QXEXT_LIBRARY", str(qxext.library_path()))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, check=True)


def test_plug_in_standard_output_goes_to_standard_error():
    # DllMain prints a line on C's standard output for an unknown notification.
    done = run_python("import qxext\nfrom qxext import _library\nprint('before', flush=True)\n"
                      "_library.call(_library.plugin().dll_main, None, 7, None)\nprint('after')\n")
    assert done.stdout == "before\nafter\n"
    assert "DEBUG: ?? 7" in done.stderr


@pytest.mark.parametrize("road", ROADS)
def test_reader_diagnostics_never_reach_the_text_or_standard_output(monkeypatch, road):
    use_road(monkeypatch, road)
    # Words outside any item make the CIF reader print "DEBUG:" lines on standard output.
    path = DATA / "stray_words.cif"
    texts = "".join(s.text for s in read_all(path))
    assert "DEBUG" not in texts
    # Into a pipe C's standard output is fully buffered: what the reader printed must still leave
    # through standard error, not at exit through standard output.
    done = run_python(f"import qxext\nfor s in qxext.read({str(path)!r}):\n    print(s.text, end='')\n", road)
    assert done.stdout == texts
    assert "DEBUG:" in done.stderr


def test_library_is_loaded_by_full_path_only(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("QXEXT_LIBRARY", _library.library_file_name())
    assert _library.candidate_paths() == [str(tmp_path / _library.library_file_name())]
    with pytest.raises(qxext.LibraryNotFoundError, match="no such file"):
        _library._load()
    monkeypatch.delenv("QXEXT_LIBRARY")
    candidates = _library.candidate_paths()
    assert all(os.path.isabs(p) for p in candidates)
    if not candidates:
        pytest.skip("no library in this checkout's build folders")
    assert _library._load().file in candidates


def test_a_sanitizer_build_is_passed_over_without_its_runtime(monkeypatch, tmp_path):
    import ctypes
    if hasattr(ctypes.CDLL(None), "__asan_init"):
        pytest.skip("the sanitizer runtime is loaded")
    # Loading such a library would end the process, so it must never be tried.
    fake = tmp_path / "bin" / _library.library_file_name()
    fake.parent.mkdir()
    fake.write_bytes(b"\x7fELF....NEEDED libasan.so.8\x00")
    assert _library.needs_missing_sanitizer_runtime(fake)
    assert not _library.needs_missing_sanitizer_runtime(qxext.library_path())
    monkeypatch.setenv("QXEXT_LIBRARY", str(fake))
    with pytest.raises(qxext.LibraryNotFoundError, match="AddressSanitizer"):
        _library._load()


def test_structure_data_agrees_with_the_sdf_text_of_every_fixture():
    # The native text's atoms, coordinates and bonds, read by the package, against the SDF
    # text of the same structures read by RDKit.
    Chem = pytest.importorskip("rdkit.Chem")
    compared = 0
    for path in [WATER, *structure_files()]:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", qxext.ReadWarning)
            natives, sdfs = list(qxext.read(path)), list(qxext.read(path, to="sdf"))
        assert len(natives) == len(sdfs), path
        for native, sdf in zip(natives, sdfs):
            if native.error is not None:
                continue
            mol = Chem.MolFromMolBlock(sdf.text, sanitize=False, removeHs=False)
            if mol is None:
                continue  # coordinates beyond what the SDF columns hold
            where = (path.name, native.index)
            assert native.atomic_numbers.tolist() == [a.GetAtomicNum() for a in mol.GetAtoms()], where
            assert native.positions.shape == (mol.GetNumAtoms(), 3), where
            if mol.GetNumAtoms():
                assert native.positions == pytest.approx(mol.GetConformer().GetPositions(), abs=1e-4), where
            # The native codes are 1, 2, 3 and 5 for aromatic (SDF type 4).
            rdkit_codes = {1.0: 1, 2.0: 2, 3.0: 3, 1.5: 5}
            assert sorted((min(i, j), max(i, j), order) for i, j, order in native.bonds) == sorted(
                (min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()),
                 rdkit_codes.get(b.GetBondTypeAsDouble())) for b in mol.GetBonds()), where
            compared += 1
    assert compared > 100


def test_structure_data_of_water_is_the_file_coordinates():
    for s, (numbers, positions) in zip(qxext.read(WATER), xyz_atoms(WATER)):
        assert s.atomic_numbers.tolist() == numbers
        assert s.positions.tolist() == [list(p) for p in positions]
        assert (s.bonds, s.cell, s.charge, s.multiplicity) == ([], None, 0, 1)
        # Parsed once: the same read-only array each time.
        assert s.positions is s.positions and not s.positions.flags.writeable


@pytest.mark.parametrize("path, charge, multiplicity", [
    # The charge lines of the files: "-1 1" and "0 2" after $molecule, Charge and Multiplicity.
    (CHECKOUT / "tests" / "data" / "qchem" / "acetate.in", -1, 1),
    (CHECKOUT / "tests" / "data" / "qchem" / "methyl.in", 0, 2),
    (CHECKOUT / "tests" / "data" / "fchk" / "ch2_uhf_631gs_cart.fchk", 0, 3),
])
def test_structure_charge_and_multiplicity(path, charge, multiplicity):
    [s, *_] = read_all(path)
    assert (s.charge, s.multiplicity) == (charge, multiplicity)


def test_structure_cell_is_the_cif_cell():
    gemmi = pytest.importorskip("gemmi")
    path = CHECKOUT / "tests" / "data" / "cif" / "legacy_p21c.cif"
    [s] = read_all(path)
    cell = gemmi.cif.read(str(path)).sole_block()
    lengths = [float(cell.find_value(f"_cell_length_{axis}").split("(")[0]) for axis in "abc"]
    assert s.cell.shape == (3, 3)
    assert [float((row ** 2).sum() ** 0.5) for row in s.cell] == pytest.approx(lengths, abs=1e-4)


@pytest.mark.parametrize("kw, message", [({"to": "sdf"}, "native text"), ({"format": 14}, "failed")])
def test_structure_data_needs_a_native_text(kw, message):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qxext.ReadWarning)
        s = next(iter(qxext.read(WATER, **kw)))
    with pytest.raises(ValueError, match=message):
        s.positions


def test_bond_lines_are_read_past_labels_and_counts():
    # Thirteen atoms: the bond counts take two lines, and a count line of three fields is no bond.
    atoms = "".join(f" 6 {i:13.9f}   0.000000000   0.000000000\n" for i in range(13))
    labels = "".join(f'"C{i}"\n' for i in range(13))
    text = (" SOPT MMFF\nchain\n0 1\n" + atoms + "ENDCART\nFROZEN\nENDFROZEN\nATOMLABELS\n" + labels +
            "ENDATOMLABELS\nHESSIAN\n" + "   -1" + "   -2" * 11 + "\n   -1\n" +
            "".join(f"{i + 1:4d}{i + 2:4d}{1 + i % 2:4d}\n" for i in range(12)) + "ENDHESS\n")
    native = parse_native(text)
    assert native.bonds == [(i, i + 1, 1 + i % 2) for i in range(12)]


@pytest.mark.parametrize("road", ROADS)
def test_script_code_between_structures_writes_to_the_real_standard_output(road):
    # The plug-in is read ahead in batches with standard output diverted; the script's own
    # writes, at the level of the file descriptor too, come between two structures.
    path = DATA / "stray_words.cif"
    done = run_python(f"import os, qxext\nfor path in [{str(WATER)!r}, {str(path)!r}]:\n"
                      "    for s in qxext.read(path):\n        os.write(1, (s.name + '\\n').encode())\n"
                      "        print('printed', s.index, flush=True)\n", road)
    assert done.stdout == ("water\nprinted 1\nsecond water\nprinted 2\n"
                           f"{read_all(path)[0].name}\nprinted 1\n")
    assert "DEBUG:" in done.stderr


@pytest.mark.parametrize("road", ROADS)
@pytest.mark.parametrize("count", [255, 256, 257, 700])
def test_files_longer_than_a_batch_give_every_structure_once(monkeypatch, tmp_path, count, road):
    use_road(monkeypatch, road)
    path = tmp_path / "frames.xyz"
    path.write_text("".join(f"1\nframe_{i}\nH {0.001 * i:.3f} 0 0\n" for i in range(count)))
    structures = list(qxext.read(path))
    assert [s.index for s in structures] == list(range(1, count + 1))
    assert [s.name for s in structures] == [f"frame_{i}" for i in range(count)]
    assert [s.positions[0][0] for s in structures] == pytest.approx([0.001 * i for i in range(count)])


def test_a_reader_left_between_batches_can_be_closed_and_another_read(tmp_path):
    path = tmp_path / "frames.xyz"
    path.write_text("".join(f"1\nframe_{i}\nH 0 0 0\n" for i in range(600)))
    first = qxext.read(path)
    assert next(first).name == "frame_0"
    # Another file read in full while the first has a batch pending.
    assert [s.name for s in qxext.read(WATER)] == ["water", "second water"]
    assert next(first).name == "frame_1"
    first.close()
    assert list(first) == []
