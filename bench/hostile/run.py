#!/usr/bin/env python3
"""Memory and time bounds of every reader and emitter on hostile inputs.

For every format type, every hostile shape of bench/hostile/shapes.py and every output style,
writes the shape at two sizes (about SIZE and 4 x SIZE bytes), converts each with
`qxext convert` to /dev/null and measures the child's peak resident memory (ru_maxrss) and wall
time. It reports per run

  extra/byte   (peak - base) / file size, base being the peak of converting an empty file;
  growth       log(t2 / t1) / log(size2 / size1): 1 is linear, 2 quadratic (meaningful when
               the larger run takes more than a few hundredths of a second);

  us/byte      (CPU time - CPU time of the empty file) / file size in microseconds, at both
               sizes (user + system time: a loaded machine stretches wall time, much less
               the CPU time a run takes);

and the largest extra/byte over the fixtures of tests/data. It fails (exit 1) when a peak
exceeds base + K x file size + SLACK, or a run exceeds its time limit, or growth is above
GROWTH for a run that takes long enough to tell, or (with --max-us) a run of either size takes
more than MAX_US microseconds of CPU per input byte.

--wine converts with the 32-bit DLL through BUILD/windows/bin/qxext.exe under Wine (prefix
BUILD/windows/wineprefix unless --wineprefix says otherwise): its base is Wine's own start-up
and memory, taken the same way from the empty file.

usage: bench/hostile/run.py [--build DIR] [--size BYTES] [--types 1,2,..] [--styles 0,1,2]
                            [--k K] [--slack MB] [--growth G] [--timeout S] [--keep DIR]
                            [--wine] [--wineprefix DIR] [--max-us US]
"""
import argparse
import math
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import shapes  # noqa: E402

STYLE_NAMES = {0: "native", 1: "mol2", 2: "sdf"}
FIXTURE_TYPES = {"cvlist": 1, "mol2": 2, "mmd": 3, "cif": 4, "qchem": 5, "xyz": 6, "zmt": 7, "mm3": 8,
                 "cvipa": 9, "sdf": 10, "amsol": 11, "archive": 12, "fchk": 13}
# Address space of a child: a reader that allocates for a declared count fails or is caught here
# rather than taking the machine down.
ADDRESS_LIMIT = 6 << 30
TIME = "/usr/bin/time"  # Debian package time


def limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_LIMIT, ADDRESS_LIMIT))


class Converter:
    """Runs `qxext convert`, natively or as qxext.exe under Wine."""

    def __init__(self, build, wine, wineprefix):
        self.wine = wine
        self.env = None
        if wine:
            exe = os.path.realpath(os.path.join(build, "windows", "bin", "qxext.exe"))
            if not os.path.isfile(exe):
                sys.exit("no qxext.exe in %s/windows/bin: configure with -DQX_WINDOWS_CHECKS=ON and build" % build)
            prefix = os.path.realpath(wineprefix or os.path.join(build, "windows", "wineprefix"))
            here = os.path.join(ROOT, "tests", "windows")
            subprocess.run(["bash", "-c", '. "$1/wine_env.sh" "$2" && wine_prefix_ready', "-", here, prefix],
                           check=True)
            self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win32",
                            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LC_ALL="C")
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                self.env.pop(name, None)
            # One wineserver for the whole bench, started outside any measured run (it ends 30 s
            # after the last Wine process).
            subprocess.run(["wineserver", "-p30"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            self.command = ["wine", exe]
        else:
            qxext = os.path.realpath(os.path.join(build, "bin", "qxext"))
            if not os.access(qxext, os.X_OK):
                sys.exit("no qxext in %s/bin: build first" % build)
            self.command = [qxext]

    def __call__(self, path, ftype, style, option, timeout):
        """Peak RSS in bytes, wall seconds, exit status (None: timeout) and CPU seconds of one
        conversion.

        The peak is measured by /usr/bin/time around qxext: a child forked from this interpreter
        would carry the interpreter's own pages into its peak. Under Wine the file is named
        relative to its folder (the current one of the run) and the output goes to the null
        device through standard output."""
        folder, name = os.path.split(os.path.abspath(path))
        args = self.command + ["convert", "--format", str(ftype), "--to", STYLE_NAMES[style]]
        if not self.wine:
            args += ["-o", os.devnull]
        if option:
            args += ["--option", str(option)]
        args.append(name)
        with tempfile.NamedTemporaryFile("r", prefix="qx_rss_") as report:
            start = time.perf_counter()
            # In a session of its own, so that a run past its time limit goes with its child.
            proc = subprocess.Popen([TIME, "-f", "%M %U %S %x", "-o", report.name] + args, cwd=folder, env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    preexec_fn=limit_child, start_new_session=True)
            try:
                proc.wait(timeout=timeout)
                elapsed = time.perf_counter() - start
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                return 0, timeout, None, timeout
            fields = report.read().split()
        # "Command terminated by signal N" comes first when qxext died of a signal.
        if len(fields) >= 4 and fields[-4].isdigit():
            rss, cpu, code = int(fields[-4]) * 1024, float(fields[-3]) + float(fields[-2]), int(fields[-1])
            if "signal" in fields:
                code = -int(fields[fields.index("signal") + 1])
            return rss, elapsed, code, cpu
        return 0, elapsed, -1, elapsed


def sized(shape, target):
    """The shape's n for about target bytes (shapes grow linearly in n)."""
    probe = 2000
    per = max(1.0, len(shape(probe)) / probe)
    return max(16, int(target / per))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--size", type=float, default=1e6, help="bytes of the smaller input of each shape")
    p.add_argument("--types", default=",".join(str(t) for t in shapes.SHAPES))
    p.add_argument("--styles", default="0,1,2")
    p.add_argument("--k", type=float, default=128.0, help="allowed extra bytes of peak memory per input byte")
    p.add_argument("--slack", type=float, default=4.0, help="allowed extra MB on top of k x size")
    p.add_argument("--growth", type=float, default=1.4, help="largest tolerated time growth exponent")
    p.add_argument("--min-time", type=float, default=0.15, help="growth is judged only above this time (s)")
    p.add_argument("--timeout", type=float, default=120.0)
    p.add_argument("--keep", help="write the inputs into this folder and keep them")
    p.add_argument("--wine", action="store_true", help="the 32-bit DLL: qxext.exe under Wine")
    p.add_argument("--wineprefix")
    p.add_argument("--max-us", type=float, default=0.0,
                   help="largest tolerated CPU microseconds per input byte (0: not checked)")
    args = p.parse_args()

    convert = Converter(args.build, args.wine, args.wineprefix)
    types = [int(t) for t in args.types.split(",") if t]
    styles = [int(s) for s in args.styles.split(",") if s]
    work = args.keep or tempfile.mkdtemp(prefix="qx_hostile_")
    os.makedirs(work, exist_ok=True)
    failures = []

    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    base = {}
    base_cpu = {}
    for t in types:
        runs = [convert(empty, t, s, 0, args.timeout) for s in styles]
        base[t] = max(r[0] for r in runs)
        base_cpu[t] = min(r[3] for r in runs)

    # The fixtures: the figures every ordinary file stays within (the ratio over files of 10 kB
    # and more; below that the fixed storage of a reader dominates).
    worst_extra = (0.0, "")
    worst_ratio = (0.0, "")
    for folder, t in sorted(FIXTURE_TYPES.items()):
        if t not in types:
            continue
        d = os.path.join(ROOT, "tests", "data", folder)
        for name in sorted(os.listdir(d)):
            path = os.path.join(d, name)
            if not os.path.isfile(path) or name.endswith((".md", ".py", ".ref", ".expected", ".gemmi", ".txt", ".tsv")):
                continue
            for s in styles:
                rss, _, _, _ = convert(path, t, s, 0, args.timeout)
                size = os.path.getsize(path)
                where = "%s %s" % (os.path.relpath(path, ROOT), STYLE_NAMES[s])
                worst_extra = max(worst_extra, ((rss - base[t]) / 1e6, where))
                if size >= 10000:
                    worst_ratio = max(worst_ratio, ((rss - base[t]) / size, where))
    print("fixtures: largest peak - base %.2f MB (%s); largest (peak - base) / size of files from 10 kB %.1f (%s)" %
          (worst_extra + worst_ratio))
    print("base peak (empty input) per type: " + ", ".join("%d: %.1f MB" % (t, base[t] / 1e6) for t in types))
    print()
    print("base CPU time (empty input) per type: " + ", ".join("%d: %.3f s" % (t, base_cpu[t]) for t in types))
    print()
    print("%-4s %-28s %-6s %9s %8s %9s %10s %7s %8s %8s %s" % ("type", "shape", "style", "MB", "s", "peak MB",
                                                              "extra/byte", "growth", "us/B 1x", "us/B 4x",
                                                              "note"))
    worst_k = 0.0
    worst_us = (0.0, "")
    for t in types:
        for shape in shapes.SHAPES[t]:
            options = [0, 1] if shape in shapes.OPTION_ONE else [0]
            n = sized(shape, args.size)
            files = []
            for factor in (1, 4):
                path = os.path.join(work, "%d_%s_%d" % (t, shape.__name__, factor))
                with open(path, "wb") as f:
                    f.write(shape(n * factor))
                files.append(path)
            for option in options:
                for s in styles:
                    runs = [convert(path, t, s, option, args.timeout) for path in files]
                    sizes = [os.path.getsize(path) for path in files]
                    notes = []
                    label = shape.__name__ + (" opt1" if option else "")
                    per_byte = [max(0.0, cpu - base_cpu[t]) / size * 1e6 for (_, _, _, cpu), size in zip(runs, sizes)]
                    worst_us = max(worst_us, (max(per_byte), "%d %s %s" % (t, label, STYLE_NAMES[s])))
                    if args.max_us and max(per_byte) > args.max_us:
                        notes.append("SLOW")
                    for (rss, secs, code, _), size in zip(runs, sizes):
                        extra = (rss - base[t]) / size
                        worst_k = max(worst_k, extra)
                        if code is None:
                            notes.append("TIMEOUT")
                        elif code < 0:
                            notes.append("signal %d" % -code)
                        if rss > base[t] + args.k * size + args.slack * 1e6:
                            notes.append("MEMORY")
                    (_, t1, _, _), (rss2, t2, _, _) = runs
                    ratio = sizes[1] / sizes[0]
                    growth = math.log(max(t2, 1e-4) / max(t1, 1e-4)) / math.log(ratio) if ratio > 1.5 else float("nan")
                    if t2 >= args.min_time and growth > args.growth:
                        notes.append("GROWTH")
                    print("%-4d %-28s %-6s %9.2f %8.3f %9.1f %10.2f %7.2f %8.3f %8.3f %s" % (
                        t, label, STYLE_NAMES[s], sizes[1] / 1e6, t2, rss2 / 1e6, (rss2 - base[t]) / sizes[1],
                        growth, per_byte[0], per_byte[1], " ".join(notes)), flush=True)
                    if notes:
                        failures.append("%d %s %s: %s" % (t, label, STYLE_NAMES[s], " ".join(notes)))
            if not args.keep:
                for path in files:
                    os.unlink(path)
    print()
    print("largest (peak - base) / size over the hostile shapes: %.1f" % worst_k)
    print("largest CPU microseconds per input byte: %.3f (%s)" % worst_us)
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
