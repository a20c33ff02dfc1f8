#!/usr/bin/python3
"""Mutants of every fixture give the same bytes on the Linux and the Windows build.

Each mutant is a fixture of tests/data with a few deterministic changes (bytes flipped, lines
deleted, duplicated or swapped, the file cut short, digits changed, numbers replaced by nan, inf,
huge, tiny or oddly spelt values, very long lines, line ends changed, high bytes and control
characters). Mutants are written in batches with their fixture's extension, and
each batch is converted by the Linux qxext and by qxext.exe under Wine in every output style, in
one process per build and style (files marked with "==> FILE <==" lines), with a buffer size
that changes from batch to batch. Standard output must be the same to the byte; standard error
too, apart from the console's CRLF line ends on Windows; and so must the exit status. In SDF
text only the date and time columns of the program line (line 2 of each record, columns 11-20)
are masked, as compare_with_wine.sh does.

A difference is narrowed to its mutant, minimised by removing lines and bytes while it stays,
and saved with its fixture's extension as SAVE_DIR/FOLDER/mutants/NAME.EXT, FOLDER the fixture's
folder under tests/data (with --save-dir tests/data the Wine comparison covers it from then on),
or in the work folder. The run fails when any difference is found.

Mutant N of seed S is always the same file (for the same fixtures): --only N rebuilds it.

usage: differential.py --linux QXEXT --windows QXEXT.EXE --work DIR [--source DIR]
                       [--seconds 120] [--seed 1] [--batch 150] [--save-dir DIR] [--only N]
                       [--types 1,2,..] [--parallel N]

--types keeps the fixtures of those format types (as `qxext type` reads them), so that a campaign
can give each format its own budget; --parallel runs at most N of a batch's six conversions at
once (all six by default).
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time
from collections import Counter

STYLES = ("native", "mol2", "sdf")
BUFFERS = (768, 1000, 4096, 65536)
PROCESS_TIMEOUT = 120
MARK = re.compile(rb"^==> (.*) <==$")
FILE_MARK = re.compile(rb"==> (batches/\S+) <==(?=\n|$)")
NUMBER = re.compile(rb"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?")
REPLACEMENTS = (b"nan", b"NaN", b"-nan", b"inf", b"-inf", b"Infinity", b"1e308", b"1e309",
                b"-1e400", b"1e-320", b"4.9e-324", b"2147483647", b"2147483648", b"-2147483649",
                b"4294967296", b"9223372036854775808", b"99999999999999999999999", b"0", b"-0",
                b"0.0000000000000000000001", b"1.7976931348623157e308", b"123456789.123456789",
                b"0x10", b"1e", b"1.5d3", b"", b"--1", b"0x1p-1074", b"0x1.8p3", b"-0x", b"nan(123)",
                b"1.#INF", b"1.#QNAN", b"INFINITY", b"+inf", b"1e-310", b"2.2250738585072011e-308",
                b"1,5", b"+.5", b"5.", b"1e+", b"00000000000000000000001", b"0.49999999999999994",
                b"1e23", b"9007199254740993", b"-2147483648", b"4294967295", b"1.0000000005",
                b"0.0000000005", b"999999999.9999999995", b"1e-5", b"-1e-20")


# ---------------------------------------------------------------------------------------------
# Mutants

def split_lines(data):
    return data.splitlines(keepends=True) or [b""]


def flip_bytes(rng, data):
    if not data:
        return bytes([rng.randrange(256)])
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(b))
        if rng.random() < 0.5:
            b[i] ^= 1 << rng.randrange(8)
        else:
            b[i] = rng.choice((0, 9, 10, 13, 32, 0x7f, 0x80, 0xff, rng.randrange(256)))
    return bytes(b)


def delete_lines(rng, data):
    lines = split_lines(data)
    i = rng.randrange(len(lines))
    n = rng.choice((1, 1, 1, 2, 3, rng.randint(1, max(1, len(lines) // 2))))
    del lines[i:i + n]
    return b"".join(lines)


def duplicate_lines(rng, data):
    lines = split_lines(data)
    i = rng.randrange(len(lines))
    n = rng.choice((1, 1, 2, rng.randint(1, max(1, len(lines) // 3))))
    times = rng.choice((1, 1, 2, 5))
    lines[i:i] = lines[i:i + n] * times
    return b"".join(lines)


def truncate(rng, data):
    if not data:
        return data
    if rng.random() < 0.5:
        lines = split_lines(data)
        return b"".join(lines[:rng.randrange(len(lines))])
    return data[:rng.randrange(len(data))]


def change_digits(rng, data):
    digits = [i for i, c in enumerate(data) if 48 <= c <= 57]
    if not digits:
        return flip_bytes(rng, data)
    b = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        b[rng.choice(digits)] = 48 + rng.randrange(10)
    return bytes(b)


def replace_numbers(rng, data):
    numbers = [m.span() for m in NUMBER.finditer(data)]
    if not numbers:
        return flip_bytes(rng, data)
    picked = sorted(rng.sample(numbers, min(len(numbers), rng.randint(1, 3))), reverse=True)
    for start, end in picked:
        data = data[:start] + rng.choice(REPLACEMENTS) + data[end:]
    return data


def long_line(rng, data):
    lines = split_lines(data)
    i = rng.randrange(len(lines))
    length = rng.choice((200, 767, 768, 1000, 4095, 4096, 65536, 100000))
    kind = rng.randrange(4)
    if kind == 0:  # an existing line made long by repeating it
        body = lines[i].rstrip(b"\r\n") or b"x"
        new = (body * (length // len(body) + 1))[:length] + b"\n"
        lines[i] = new
    elif kind == 1:  # a long run of one character in place of a line
        lines[i] = bytes([rng.choice(b"x 0.9-")]) * length + b"\n"
    elif kind == 2:  # a long word appended to a line
        lines[i] = lines[i].rstrip(b"\r\n") + b" " + b"1" * length + b"\n"
    else:  # many numbers on one line
        lines.insert(i, b" ".join(b"%d.5" % k for k in range(length // 6)) + b"\n")
    return b"".join(lines)


def odd_bytes(rng, data):
    """Characters a C library may class differently: high bytes, UTF-8, control characters."""
    chars = (b"\xa0", b"\x85", b"\xe9", b"\xc3\xa9", b"\xef\xbb\xbf", b"\xe2\x80\x83", b"\t",
             b"\x0b", b"\x0c", b"\x00", b"\x1a", b"\x7f", b"\xff", b"\xb2", b"\xd7")
    b = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        i = rng.randrange(len(b) + 1)
        c = rng.choice(chars)
        if rng.random() < 0.5 and i < len(b):
            b[i:i + 1] = c
        else:
            b[i:i] = c
    return bytes(b)


def swap_lines(rng, data):
    lines = split_lines(data)
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    lines[i], lines[j] = lines[j], lines[i]
    return b"".join(lines)


def line_ends(rng, data):
    choice = rng.randrange(3)
    if choice == 0:
        return data.replace(b"\n", b"\r\n")
    if choice == 1:
        return data.replace(b"\n", b"\r")
    return data.rstrip(b"\r\n")


MUTATIONS = {
    "flip": flip_bytes, "delete": delete_lines, "duplicate": duplicate_lines,
    "truncate": truncate, "digits": change_digits, "numbers": replace_numbers,
    "longline": long_line, "swap": swap_lines, "lineends": line_ends, "oddbytes": odd_bytes,
}
WEIGHTS = {"flip": 3, "delete": 3, "duplicate": 2, "truncate": 2, "digits": 4, "numbers": 5,
           "longline": 1, "swap": 1, "lineends": 1, "oddbytes": 2}


def make_mutant(seed, index, fixtures, contents):
    """Mutant INDEX of SEED: (fixture, names of the mutations, bytes)."""
    rng = random.Random("%s:%d" % (seed, index))
    fixture = fixtures[index % len(fixtures)]
    data = contents[fixture]
    names = rng.choices(list(WEIGHTS), weights=list(WEIGHTS.values()), k=rng.choice((1, 1, 1, 2, 3)))
    for name in names:
        data = MUTATIONS[name](rng, data)
    return fixture, names, data


# ---------------------------------------------------------------------------------------------
# Running both builds

class Runner:
    def __init__(self, args):
        self.linux = os.path.realpath(args.linux)
        self.windows = os.path.realpath(args.windows)
        self.work = args.work
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=args.wineprefix, WINEDEBUG="-all", WINEARCH="win32",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LC_ALL="C")
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.processes = 0
        self.parallel = max(1, args.parallel)

    def start(self, build, style, size, files, stem):
        command = [self.linux] if build == "linux" else ["wine", self.windows]
        command += ["convert", "--mark-files", "--to", style, "--buffer", str(size)] + files
        self.processes += 1
        # Output goes to files, not pipes: the wineserver a first wine starts would keep a pipe
        # open after the program ends.
        out, err = open(stem + ".out", "wb"), open(stem + ".err", "wb")
        try:
            return subprocess.Popen(command, cwd=self.work, env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err)
        finally:
            out.close()
            err.close()

    def run(self, files, jobs):
        """Runs every (style, size) of JOBS over FILES on both builds, at most self.parallel
        processes at once: {(style, size): {build: (stdout, stderr, status)}}."""
        pending = [(job, build) for job in jobs for build in ("linux", "windows")]
        results = {}
        while pending:
            started = {}
            for job, build in pending[:self.parallel]:
                stem = os.path.join(self.work, "run.%s.%s.%d" % (build, job[0], job[1]))
                started[(job, build)] = (self.start(build, job[0], job[1], files, stem), stem)
            pending = pending[self.parallel:]
            deadline = time.monotonic() + PROCESS_TIMEOUT
            for (job, build), (p, stem) in started.items():
                try:
                    status = p.wait(timeout=max(1, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                    status = "timeout"
                with open(stem + ".out", "rb") as out, open(stem + ".err", "rb") as err:
                    results.setdefault(job, {})[build] = (out.read(), err.read(), status)
        return results


def mask_sdf_time(text):
    """Columns 11-20 of line 2 of every record, as compare_with_wine.sh masks them."""
    lines = text.split(b"\n")
    n = 0
    for i, line in enumerate(lines[:-1] if text.endswith(b"\n") else lines):
        if MARK.match(line):
            n = 0
            continue
        n += 1
        if n == 2 and len(line) >= 20:
            lines[i] = line[:10] + b"##########" + line[20:]
        if lines[i] == b"$$$$":
            n = 0
    return b"\n".join(lines)


def normalise(style, build, out, err):
    if style == "sdf":
        out = mask_sdf_time(out)
    if build == "windows":
        err = err.replace(b"\r\n", b"\n")
    return out, err


def per_file(text):
    """{file name: its part of TEXT}, from the "==> FILE <==" lines (a file whose text ends
    without a line end has the next file's mark at the end of its last line)."""
    marks = list(FILE_MARK.finditer(text))
    return {m.group(1).decode("latin-1"): text[m.end():marks[k + 1].start() if k + 1 < len(marks) else len(text)]
            for k, m in enumerate(marks)}


def differences(results):
    """[(style, size, what, detail)] for every stream or status that differs."""
    found = []
    for (style, size), by_build in results.items():
        lo, le = normalise(style, "linux", *by_build["linux"][:2])
        wo, we = normalise(style, "windows", *by_build["windows"][:2])
        ls, ws = by_build["linux"][2], by_build["windows"][2]
        if lo != wo:
            found.append((style, size, "stdout", first_difference(lo, wo)))
        if le != we:
            found.append((style, size, "stderr", first_difference(le, we)))
        if ls != ws:
            found.append((style, size, "status", "Linux %s, Windows %s" % (ls, ws)))
        if ls == "timeout" or (isinstance(ls, int) and (ls < 0 or ls >= 124)):
            found.append((style, size, "status", "Linux qxext did not finish normally: %s" % ls))
    return found


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d: Linux %r, Windows %r" % (i + 1, x[:160], y[:160])
    return "Linux %d lines, Windows %d lines" % (len(la), len(lb))


def differing_files(results, files):
    """The files of a batch whose own output differs (all of them when it cannot tell)."""
    culprits = set()
    for (style, size), by_build in results.items():
        lo, le = normalise(style, "linux", *by_build["linux"][:2])
        wo, we = normalise(style, "windows", *by_build["windows"][:2])
        for a, b in ((lo, wo), (le, we)):
            if a == b:
                continue
            pa, pb = per_file(a), per_file(b)
            named = {f for f in set(pa) | set(pb) if pa.get(f) != pb.get(f)} & set(files)
            culprits |= named if named else set(files)
        if by_build["linux"][2] != by_build["windows"][2]:
            culprits |= set(files)
    return [f for f in files if f in culprits]


# ---------------------------------------------------------------------------------------------
# Minimising

def minimise(runner, path, jobs, deadline):
    """Removes chunks of lines, then of bytes, from PATH while its difference stays."""
    with open(os.path.join(runner.work, path), "rb") as f:
        data = f.read()
    folder = os.path.dirname(path)
    ext = os.path.splitext(path)[1]
    rounds = 0

    def still_differs(candidates):
        names = []
        for k, c in enumerate(candidates):
            name = os.path.join(folder, "min%03d_%02d%s" % (rounds, k, ext))
            with open(os.path.join(runner.work, name), "wb") as f:
                f.write(c)
            names.append(name)
        keep = None
        for k, name in enumerate(names):
            if keep is None and differences(runner.run([name], jobs)):
                keep = candidates[k]
        for name in names:
            os.unlink(os.path.join(runner.work, name))
        return keep

    for unit in ("lines", "bytes"):
        pieces = split_lines(data) if unit == "lines" else [bytes([c]) for c in data]
        chunk = max(1, len(pieces) // 2)
        while chunk >= 1 and time.monotonic() < deadline and len(pieces) > 1:
            if unit == "bytes" and len(pieces) > 400 and chunk < len(pieces) // 64:
                break
            candidates = [b"".join(pieces[:i] + pieces[i + chunk:])
                          for i in range(0, len(pieces), chunk)][:12]
            rounds += 1
            kept = still_differs(candidates)
            if kept is not None:
                data = kept
                pieces = split_lines(data) if unit == "lines" else [bytes([c]) for c in data]
                chunk = min(chunk, max(1, len(pieces) // 2))
            else:
                chunk //= 2
    return data


# ---------------------------------------------------------------------------------------------

def fixture_list(source, linux, wanted=None):
    """Every file of tests/data that qxext reads as a format (type > 0; of the types WANTED when
    given), sorted."""
    root = os.path.join(source, "tests", "data")
    files = sorted(os.path.relpath(os.path.join(d, f), source)
                   for d, _, names in os.walk(root) for f in names)
    out = subprocess.run([linux, "type"] + files, cwd=source, capture_output=True, check=False).stdout
    types = out.decode().split()
    readable = []
    for line in out.decode().splitlines():
        fields = line.rsplit(None, 1)
        if (len(fields) == 2 and fields[1].isdigit() and int(fields[1]) > 0
                and (wanted is None or int(fields[1]) in wanted)):
            readable.append(fields[0].rstrip(":"))
    if not readable and types:
        raise SystemExit("cannot read the output of qxext type:\n" + out.decode()[:500])
    return readable, len(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--seed", default="1")
    parser.add_argument("--batch", type=int, default=150)
    parser.add_argument("--save-dir", help="save minimised differences as SAVE_DIR/FORMAT/mutants/NAME.EXT")
    parser.add_argument("--only", type=int, help="rebuild and compare mutant ONLY alone")
    parser.add_argument("--minimise-seconds", type=float, default=120)
    parser.add_argument("--wineprefix")
    parser.add_argument("--types", help="only the fixtures of these format types, e.g. 4 or 2,10")
    parser.add_argument("--parallel", type=int, default=6, help="conversions of a batch at once")
    args = parser.parse_args()
    wanted = {int(t) for t in args.types.split(",")} if args.types else None
    args.source = os.path.realpath(args.source)
    os.makedirs(args.work, exist_ok=True)
    args.work = os.path.realpath(args.work)
    args.wineprefix = os.path.realpath(args.wineprefix or os.environ.get("QX_WINEPREFIX")
                                       or os.path.join(args.work, "wineprefix"))
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(["bash", "-c", '. "$1/wine_env.sh" "$2" && wine_prefix_ready', "-", here, args.wineprefix],
                   check=True)
    # One wineserver for the run (it ends 10 s after the last wine process), detached from our output.
    subprocess.run(["wineserver", "-p10"], env=Runner(args).env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    fixtures, all_files = fixture_list(args.source, os.path.realpath(args.linux), wanted)
    if not fixtures:
        raise SystemExit("no fixture of type(s) %s under tests/data" % args.types)
    contents = {}
    for f in fixtures:
        with open(os.path.join(args.source, f), "rb") as fh:
            contents[f] = fh.read()
    runner = Runner(args)
    batches = os.path.join(args.work, "batches")
    shutil.rmtree(batches, ignore_errors=True)
    os.makedirs(batches)

    def fmt(fixture):
        return fixture.split("/")[2]

    compared = Counter()
    found = []  # (index, fixture, mutations, batch path, [differences])
    start = time.monotonic()
    index = 0 if args.only is None else args.only
    batch_number = 0
    while True:
        if args.only is not None:
            if batch_number:
                break
            count = 1
        elif time.monotonic() - start >= args.seconds:
            break
        else:
            count = args.batch
        folder = "batches/%05d" % batch_number
        os.makedirs(os.path.join(args.work, folder))
        files, meta, length = [], {}, 0
        while len(files) < count and length < 16000:
            fixture, names, data = make_mutant(args.seed, index, fixtures, contents)
            name = "%s/m%07d_%s" % (folder, index, os.path.basename(fixture))
            with open(os.path.join(args.work, name), "wb") as fh:
                fh.write(data)
            files.append(name)
            meta[name] = (index, fixture, names)
            length += len(name) + 3
            index += 1
        size = BUFFERS[batch_number % len(BUFFERS)]
        jobs = [(style, size) for style in STYLES]
        results = runner.run(files, jobs)
        for name in files:
            compared[os.path.splitext(meta[name][1])[1].lower()] += 1
        # Both builds missing the files would compare equal: every file must have been read.
        marked = per_file(results[jobs[0]]["linux"][0])
        if not set(files) <= set(marked):
            print("the Linux qxext did not convert the files of %s/%s (%d of %d marked); its standard error:\n%s"
                  % (args.work, folder, len(set(marked) & set(files)), len(files),
                     results[jobs[0]]["linux"][1][-2000:].decode("latin-1")))
            return 1
        if differences(results):
            culprits = differing_files(results, files)
            alone_any = False
            for name in culprits:
                alone = differences(runner.run([name], jobs))
                if alone:
                    alone_any = True
                    found.append((meta[name], name, jobs, alone))
            if not alone_any:
                found.append(((None, "batch", []), folder, jobs, differences(results)))
        else:
            shutil.rmtree(os.path.join(args.work, folder))
        batch_number += 1

    elapsed = time.monotonic() - start
    print("%d mutants of %d fixtures (%d files under tests/data) compared in %d batches, %d processes, "
          "%.0f s; styles %s, buffer sizes %s" % (sum(compared.values()), len(fixtures), all_files,
                                                  batch_number, runner.processes, elapsed,
                                                  " ".join(STYLES), " ".join(map(str, BUFFERS))))
    for f in sorted(compared):
        print("  %-8s %7d mutants" % (f, compared[f]))

    minimise_deadline = time.monotonic() + args.minimise_seconds
    for (idx, fixture, names), path, jobs, diffs in found:
        if idx is None:
            print("DIFFERENT in batch %s only (not for any file alone): files in %s/%s" % (path, args.work, path))
            for d in diffs[:6]:
                print("    %s --buffer %s %s: %s" % d)
            continue
        print("DIFFERENT: mutant %d of seed %s (%s, mutations %s): %s/%s" %
              (idx, args.seed, fixture, "+".join(names), args.work, path))
        for d in diffs[:6]:
            print("    %s --buffer %s %s: %s" % d)
        small = minimise(runner, path, jobs, minimise_deadline)
        ext = os.path.splitext(fixture)[1]
        target_root = args.save_dir or os.path.join(args.work, "saved")
        target = os.path.join(target_root, fmt(fixture), "mutants",
                              "%s_seed%s_%d%s" % (os.path.splitext(os.path.basename(fixture))[0],
                                                  args.seed, idx, ext))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as fh:
            fh.write(small)
        print("    minimised to %d bytes (from %d): %s" % (len(small), os.path.getsize(os.path.join(args.work, path)), target))
    if found:
        print("%d difference(s) between the Linux and the Windows build" % len(found))
        return 1
    print("Linux and Windows builds give the same bytes for every mutant")
    return 0


if __name__ == "__main__":
    sys.exit(main())
