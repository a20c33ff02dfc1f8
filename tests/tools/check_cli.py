"""qxext as a chemist runs it: standard input, compressed files, extensions in any case and
their aliases, the summary line, messages and exit codes, worker processes, one output per file
or per structure, and the progress line on a terminal.

usage: check_cli.py QXEXT SOURCE_DIR   (run by the Debian interpreter; unittest output)
"""

import bz2
import gzip
import lzma
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

QXEXT = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else None
SOURCE = Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else None
DATA = SOURCE / "tests" / "data" if SOURCE else None
SUMMARY = re.compile(r"^\d+ structures? converted from \d+ files?(, \d+ failed)?$")
COMPRESSORS = {".gz": gzip.compress, ".bz2": bz2.compress, ".xz": lzma.compress}


# The SDF program line carries the minute it was written: masked, or a minute turning between
# two runs fails a comparison.
SDF_TIME = re.compile(rb"^(AACORVANE6)[0-9 ]{10}", re.M)


def untimed(data):
    return SDF_TIME.sub(rb"\1MMDDYYHHMM", data)


def run(*args, stdin=None, cwd=None):
    """qxext with arguments; (status, stdout bytes with the SDF time masked, stderr text)."""
    r = subprocess.run([str(QXEXT), *map(str, args)], input=stdin, capture_output=True, cwd=cwd,
                       stdin=None if stdin is not None else subprocess.DEVNULL)
    return r.returncode, untimed(r.stdout), r.stderr.decode("utf-8", "replace")


def without_summary(err):
    lines = err.splitlines()
    assert lines and SUMMARY.match(lines[-1]), f"no summary line at the end of {err!r}"
    return "\n".join(lines[:-1])


def fixtures_by_type():
    """One fixture of every format type the table serves that converts cleanly, the smallest."""
    files = sorted(p for p in DATA.rglob("*") if p.is_file())
    status, out, _ = run("type", *files)
    chosen = {}
    for line in out.decode().splitlines():
        name, kind = line.rsplit(": ", 1)
        kind = int(kind)
        path = Path(name)
        if kind == 0 or "bad" in path.parts:
            continue
        if kind in chosen and chosen[kind].stat().st_size <= path.stat().st_size:
            continue
        if run("convert", "-q", path)[0] == 0:
            chosen[kind] = path
    return chosen


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="qxext_cli_"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Inputs(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = fixtures_by_type()

    def test_every_text_format_is_served(self):
        # The table has 13 types; each must have a fixture here for the cases below to mean much.
        self.assertGreaterEqual(len(self.fixtures), 12, self.fixtures)

    def test_compressed_files_give_the_text_of_the_plain_file(self):
        for kind, path in self.fixtures.items():
            for style in ("native", "sdf"):
                expected = run("convert", "--to", style, path)
                for suffix, compress in COMPRESSORS.items():
                    with self.subTest(path=path.name, style=style, compression=suffix):
                        packed = self.dir / (path.name + suffix)
                        packed.write_bytes(compress(path.read_bytes()))
                        got = run("convert", "--to", style, packed)
                        self.assertEqual(got[0], expected[0])
                        self.assertEqual(got[1], expected[1])
                        # Messages name the file as given.
                        self.assertEqual(without_summary(got[2]).replace(str(packed), str(path)),
                                         without_summary(expected[2]))

    def test_concatenated_gzip_members_are_one_text(self):
        xyz = (SOURCE / "examples" / "water.xyz").read_bytes()
        packed = self.dir / "two.xyz.gz"
        packed.write_bytes(gzip.compress(xyz) + gzip.compress(xyz))
        plain = self.dir / "two.xyz"
        plain.write_bytes(xyz + xyz)
        self.assertEqual(run("convert", packed)[:2], run("convert", plain)[:2])

    def test_standard_input_reads_as_the_file(self):
        for kind, path in self.fixtures.items():
            if kind == 12:
                continue  # an archive's first structure takes the file's name, which stdin has not
            extension = path.suffix[1:]
            with self.subTest(path=path.name):
                expected = run("convert", "--to", "sdf", path)
                got = run("convert", "--to", "sdf", "--format", extension, "-", stdin=path.read_bytes())
                self.assertEqual(got[:2], expected[:2])

    def test_extensions_in_any_case_and_aliases(self):
        # (fixture, the name it is copied to, the type qxext type answers)
        cases = [
            ("xyz/three_frames.xyz", "A.XYZ", 6),
            ("sdf/peers_v2000.sdf", "B.SDF", 10),
            ("sdf/peers_v2000.sdf", "c.sd", 10),
            ("sdf/peers_v2000.sdf", "d.mol", 10),
            ("mol2/peers.mol2", "E.MOL2", 2),
            ("cif/ase_quartz.cif", "f.mmcif", 4),
            ("cif/ase_quartz.cif", "g.mcif", 4),
            ("cif/ase_quartz.cif", "H.CIF.GZ", 4),
        ]
        fchk = sorted((DATA / "fchk").glob("*.fchk"))
        if fchk:
            cases.append((str(fchk[0].relative_to(DATA)), "i.fch", 13))
        for fixture, name, kind in cases:
            with self.subTest(name=name):
                source = DATA / fixture
                self.assertTrue(source.is_file(), source)
                target = self.dir / name
                data = source.read_bytes()
                target.write_bytes(gzip.compress(data) if name.endswith(".GZ") else data)
                self.assertEqual(run("type", target)[1].decode(), f"{target}: {kind}\n")
                expected = run("convert", "--to", "sdf", source)
                got = run("convert", "--to", "sdf", target)
                self.assertEqual(got[0], 0)
                self.assertEqual(got[1], expected[1])

    def test_type_answers_what_convert_reads(self):
        names = {"x.mol2": 2, "x.MOL2": 2, "x.sdf.xz": 10, "x.xyz.bz2": 6, "x.XYZ": 6, "x.fchk": 13, "x.FCH": 13,
                 "x.gz": 0, "x.txt": 0, "x": 0, "x.mol2_": 2}
        status, out, _ = run("type", *names)
        self.assertEqual(status, 0)
        self.assertEqual(out.decode(), "".join(f"{n}: {k}\n" for n, k in names.items()))


class Messages(Scratch):
    def test_failures_exit_codes_and_messages(self):
        truncated = self.dir / "cut.xyz.xz"
        truncated.write_bytes(lzma.compress((SOURCE / "examples" / "water.xyz").read_bytes())[:-20])
        (self.dir / "not.sdf.gz").write_bytes(b"\x1f\x8b\x08\x00garbage that is not deflate")
        (self.dir / "not.cif.bz2").write_bytes(b"BZh9 not bzip2 data")
        (self.dir / "folder.xyz").mkdir()
        (self.dir / "notes.txt").write_text("C 0 0 0\n")
        # (arguments, exit status, a line standard error must hold)
        cases = [
            (["convert", self.dir / "missing.xyz"], 1, f"{self.dir / 'missing.xyz'}: cannot open: no such file"),
            (["convert", self.dir / "folder.xyz"], 1, f"{self.dir / 'folder.xyz'}: cannot open: is a directory"),
            (["convert", self.dir / "notes.txt"], 1, "cannot open: the extension names no known format"),
            (["convert", truncated], 1, f"{truncated}: cannot open: xz: unexpected end of the file"),
            (["convert", self.dir / "not.sdf.gz"], 1, "cannot open: gzip: "),
            (["convert", self.dir / "not.cif.bz2"], 1, "cannot open: bzip2: "),
            (["convert", "-"], 2, "reading standard input (-) needs --format"),
            (["convert", "--format", "xyz", "-", "-"], 2, "standard input (-) can be read once"),
            (["convert", "-o", self.dir / "a", "-O", self.dir, "x.xyz"], 2, "-o and -O do not go together"),
            (["convert", "--split", "x.xyz"], 2, "--split needs -O DIR"),
            (["convert", "-j", "0", "x.xyz"], 2, "-j takes a number of processes"),
            (["convert", "--format", "nonsense", "x.xyz"], 2, "--format: no format named nonsense"),
        ]
        for args, status, line in cases:
            with self.subTest(args=args):
                got = run(*args)
                self.assertEqual(got[0], status, got[2])
                self.assertIn(line, got[2])

    def test_summary_line(self):
        water = SOURCE / "examples" / "water.xyz"
        empty = self.dir / "empty.xyz"
        empty.write_text("")
        # (files, summary); the summary is the last line of standard error, never on stdout.
        cases = [
            ([water], "2 structures converted from 1 file"),
            ([water, water], "4 structures converted from 2 files"),
            ([water, empty, self.dir / "missing.xyz"], "2 structures converted from 3 files, 2 failed"),
            ([empty], "0 structures converted from 1 file, 1 failed"),
        ]
        for files, summary in cases:
            with self.subTest(files=[f.name for f in files]):
                status, out, err = run("convert", *files)
                self.assertEqual(err.splitlines()[-1], summary)
                self.assertNotIn(b"converted from", out)
                quiet = run("convert", "-q", *files)
                self.assertEqual(quiet[:2], (status, out))
                self.assertEqual(quiet[2], without_summary(err) + ("\n" if without_summary(err) else ""))

    def test_plugin_messages_name_file_and_structure(self):
        cif = DATA / "cif" / "current_dictionary.cif"
        err = run("convert", cif)[2]
        self.assertIn(f"{cif}: structure 2: WARNING: assuming space group has the inversion operator\n", err)
        debug = DATA / "cif" / "debug_lines.cif"
        quiet_err = run("convert", "-q", debug)[2]
        self.assertEqual(quiet_err, "")
        verbose = run("convert", "-q", "-v", debug)[2].splitlines()
        debug_lines = [line for line in verbose if line.startswith(f"{debug}: ")]
        self.assertTrue(debug_lines)
        for line in debug_lines:
            self.assertTrue(line.startswith(f"{debug}: structure 1: "), line)
        self.assertIn(f"{debug}: structure 1: DEBUG: B00 must be defined when atom coordinates are", verbose)
        # The quoted text of a DEBUG: line goes and comes with it.
        self.assertIn(f"{debug}: structure 1: ' (word: [stray]) <DEBUG>", verbose)
        # Standard output is buffered while converting: a "DEBUG:" line printed before a warning
        # on standard error still comes before it.
        mixed = DATA / "cif" / "stray_word_then_warning.cif"
        lines = run("convert", "-q", "-v", mixed)[2].splitlines()
        self.assertEqual(lines[:3], [f"{mixed}: structure 1: DEBUG: problem handling line 'stray",
                                     f"{mixed}: structure 1: ' (word: [stray]) <DIAMOND>",
                                     f"{mixed}: structure 1: WARNING: assuming space group has the inversion operator"])

    def test_version(self):
        status, out, _ = run("--version")
        self.assertEqual(status, 0)
        version = re.search(r"project\(QxExt VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
        self.assertEqual(out.decode(), f"qxext {version}\n")


    def test_messages_past_a_megabyte_a_structure_are_counted_not_kept(self):
        # Every stray word prints a "DEBUG:" line quoting its line: 2,000 quotes of a 1 kB line.
        words = " ".join(["w"] * 500)
        stray = self.dir / "stray.cif"
        stray.write_text("data_s\n" + (words + "\n") * 4 + "_atom_site_Cartn_x 1\n_atom_site_Cartn_z 1\n")
        status, _, err = run("convert", "-v", stray)
        prefix = f"{stray}: structure 1: "
        lines = [line for line in err.splitlines() if line.startswith(prefix)]  # not the name "S"
        self.assertEqual(status, 0)
        note = re.fullmatch(rf"{re.escape(str(stray))}: structure 1: \((\d+) more bytes of messages left out\)", lines[-1])
        self.assertIsNotNone(note, lines[-1])
        kept_bytes = sum(len(line) - len(prefix) + 1 for line in lines[:-1])
        self.assertLessEqual(kept_bytes, 1 << 20)
        self.assertGreater(kept_bytes, (1 << 20) - len(words) - 100)
        # What was kept and what was left out make every message of the file: four times one line's.
        one = self.dir / "one.cif"
        one.write_text("data_s\n" + words + "\n_atom_site_Cartn_x 1\n_atom_site_Cartn_z 1\n")
        one_prefix = f"{one}: structure 1: "
        one_bytes = sum(len(line) - len(one_prefix) + 1 for line in run("convert", "-v", one)[2].splitlines()
                        if line.startswith(one_prefix))
        self.assertEqual(kept_bytes + int(note.group(1)), 4 * one_bytes)


class ManyFiles(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.files = sorted(str(p) for p in DATA.rglob("*") if p.is_file())

    def test_workers_give_the_bytes_of_one_process(self):
        # A q-chem READ takes the geometry the plug-in kept from the structure before, which one
        # process carries over from the file before; a worker converts each file afresh.
        reads_the_file_before = str(DATA / "qchem" / "bad" / "read_first.in")
        files = [f for f in self.files if f != reads_the_file_before]
        self.assertLess(len(files), len(self.files))
        for style in ("native", "mol2", "sdf"):
            with self.subTest(style=style):
                one = run("convert", "--mark-files", "--to", style, "-j", "1", *files)
                four = run("convert", "--mark-files", "--to", style, "-j", "4", *files)
                self.assertEqual(four[0], one[0])
                self.assertEqual(four[1], one[1])
                self.assertEqual(four[2], one[2])
                self.assertGreater(len(one[1]), 10000)

    def test_workers_convert_each_file_as_if_alone(self):
        alone = [run("convert", "-q", "--mark-files", f) for f in self.files]
        expected = (max(r[0] for r in alone), b"".join(r[1] for r in alone), "".join(r[2] for r in alone))
        for jobs in ("2", "4", "7"):
            with self.subTest(jobs=jobs):
                self.assertEqual(run("convert", "-q", "--mark-files", "-j", jobs, *self.files), expected)
        out = self.dir / "all.sdf"
        run("convert", "--to", "sdf", "-j", "3", "-o", out, *self.files)
        self.assertEqual(untimed(out.read_bytes()), run("convert", "--to", "sdf", *self.files)[1])

    def test_one_output_per_file(self):
        water = SOURCE / "examples" / "water.xyz"
        cif = DATA / "cif" / "ase_two_blocks.cif"
        packed = self.dir / "packed.sdf.gz"
        packed.write_bytes(gzip.compress((DATA / "sdf" / "peers_v2000.sdf").read_bytes()))
        for style, extension in (("native", "txt"), ("mol2", "mol2"), ("sdf", "sdf")):
            for jobs in ("1", "3"):
                with self.subTest(style=style, jobs=jobs):
                    folder = self.dir / f"out_{style}_{jobs}"
                    status, out, err = run("convert", "--to", style, "-j", jobs, "-O", folder, water, cif, packed)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out, b"")
                    self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                     sorted(f"{n}.{extension}" for n in ("water", "ase_two_blocks", "packed")))
                    for source, name in ((water, "water"), (cif, "ase_two_blocks"), (packed, "packed")):
                        self.assertEqual(untimed((folder / f"{name}.{extension}").read_bytes()), run("convert", "--to", style, source)[1])

    def test_one_output_per_structure(self):
        water = SOURCE / "examples" / "water.xyz"
        cif = DATA / "cif" / "ase_two_blocks.cif"
        for jobs in ("1", "2"):
            with self.subTest(jobs=jobs):
                folder = self.dir / f"split_{jobs}"
                status, _, err = run("convert", "--to", "sdf", "-j", jobs, "-O", folder, "--split", water, cif)
                self.assertEqual(status, 0, err)
                names = sorted(p.name for p in folder.iterdir())
                self.assertEqual(names, ["ase_two_blocks_0001.sdf", "ase_two_blocks_0002.sdf", "water_0001.sdf", "water_0002.sdf"])
                for source, stem in ((water, "water"), (cif, "ase_two_blocks")):
                    whole = run("convert", "--to", "sdf", source)[1]
                    parts = [untimed((folder / n).read_bytes()) for n in names if n.startswith(stem + "_")]
                    self.assertEqual(b"".join(parts), whole)
                    self.assertTrue(all(p.endswith(b"$$$$\n") and p.count(b"$$$$\n") == 1 for p in parts))

    def test_outputs_that_would_clash_are_refused(self):
        a = self.dir / "a"
        b = self.dir / "b"
        a.mkdir()
        b.mkdir()
        shutil.copy(SOURCE / "examples" / "water.xyz", a / "w.xyz")
        shutil.copy(SOURCE / "examples" / "water.xyz", b / "w.xyz")
        status, _, err = run("convert", "-O", self.dir / "out", a / "w.xyz", b / "w.xyz")
        self.assertEqual(status, 2)
        self.assertIn("would write the same files", err)
        sdf = self.dir / "x.sdf"
        shutil.copy(DATA / "sdf" / "peers_v2000.sdf", sdf)
        before = sdf.read_bytes()
        status, _, err = run("convert", "--to", "sdf", "-O", self.dir, sdf)
        self.assertEqual(status, 2)
        self.assertIn("would overwrite its input", err)
        self.assertEqual(sdf.read_bytes(), before)


class Progress(Scratch):
    def run_on_terminal(self, args, stdin_parts):
        """Runs qxext with standard error on a pseudo-terminal, feeding standard input in parts
        with a pause of 1.2 s before the last (so the run lasts more than a second whatever the
        machine's speed); returns (status, stdout, what the terminal showed)."""
        leader, follower = pty.openpty()
        out = open(self.dir / "stdout", "wb")
        p = subprocess.Popen([str(QXEXT), *map(str, args)], stdin=subprocess.PIPE, stdout=out, stderr=follower)
        os.close(follower)
        shown = b""
        for i, part in enumerate(stdin_parts):
            if i == len(stdin_parts) - 1:
                time.sleep(1.2)
            p.stdin.write(part)
            p.stdin.flush()
        p.stdin.close()
        while True:
            ready, _, _ = select.select([leader], [], [], 30)
            if not ready:
                break
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        status = p.wait(timeout=60)
        os.close(leader)
        out.close()
        return status, (self.dir / "stdout").read_bytes(), shown.decode("utf-8", "replace")

    def test_progress_line_on_a_terminal_only(self):
        frame = b"3\nwater\nO 0 0 0.117\nH 0 0.757 -0.467\nH 0 -0.757 -0.467\n"
        text = frame * 2000
        status, out, shown = self.run_on_terminal(["convert", "--format", "xyz", "-"], [text[:100], text[100:]])
        self.assertEqual(status, 0)
        self.assertEqual(out, run("convert", "--format", "xyz", "-", stdin=text)[1])
        progress = re.findall(r"\r(\d+) structures, [0-9.]+ MB/s, (\d+)% read", shown)
        self.assertTrue(progress, repr(shown[-300:]))
        for count, percent in progress:
            self.assertLessEqual(int(count), 2000)
            self.assertLessEqual(int(percent), 100)
        # The line is wiped (spaces, back to the start) before the summary, which stays.
        last = shown.rindex("% read")
        tail = shown[last:]
        self.assertRegex(tail, r"\r +\r2000 structures converted from 1 file\r?\n$")
        # -q: no progress and no summary.
        status, _, shown = self.run_on_terminal(["convert", "-q", "--format", "xyz", "-"], [text[:100], text[100:]])
        self.assertEqual((status, shown), (0, ""))
        # Not a terminal: no progress line.
        self.assertNotIn("MB/s", run("convert", "--format", "xyz", "-", stdin=text)[2])


if __name__ == "__main__":
    if QXEXT is None or SOURCE is None:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"])
