#!/usr/bin/python3
"""Every one of the 530 Hall settings through qxext, against spglib's database (Debian
python3-spglib): each setting is written three times as a one-atom CIF block, once with only
its Hall symbol, once with only its full Hermann-Mauguin symbol (with ":1"/":2" where the origin
is a choice), once with only its operators; the operators qxext hands over (the native output's
cell section) must equal spglib's as a set, translations taken modulo lattice translations. The
two blocks that name the setting must carry the label of the table row of that setting
(src/geometry/space_groups.cpp), or the label of unknown symmetry where the table has none.

usage: every_setting.py QXEXT SOURCE_DIR      (exit 77 when spglib is missing)
"""
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

try:
    import spglib
except ImportError:
    print("spglib is missing: skipped")
    sys.exit(77)

QXEXT, SOURCE = sys.argv[1], sys.argv[2]


def cell_of(number, choice):
    """A cell of the setting's lattice: the unique axis of a monoclinic setting its one oblique angle."""
    if number <= 2:
        return (7, 8, 9, 80, 85, 95)
    if number <= 15:
        axis = choice.lstrip("-")[0]
        return {"a": (7, 8, 9, 100, 90, 90), "b": (7, 8, 9, 90, 100, 90), "c": (7, 8, 9, 90, 90, 100)}[axis]
    if number <= 74:
        return (7, 8, 9, 90, 90, 90)
    if number <= 142:
        return (7, 7, 9, 90, 90, 90)
    if number <= 194:
        return (7, 7, 7, 80, 80, 80) if choice == "R" else (7, 7, 9, 90, 90, 120)
    return (8, 8, 8, 90, 90, 90)


def fraction_text(f):
    return "" if f == 0 else ("+%s" % f)


def operator_text(rotation, translation):
    parts = []
    for i in range(3):
        s = ""
        for j, name in enumerate("xyz"):
            c = int(rotation[i][j])
            if c:
                s += ("-" if c < 0 else ("+" if s else "")) + ("" if abs(c) == 1 else str(abs(c))) + name
        s += fraction_text(Fraction(translation[i]).limit_denominator(24) % 1)
        parts.append(s)
    return ", ".join(parts)


TERM = re.compile(r"([+-]?)(\d*)\*?([xyz])|([+-]?\d+(?:/\d+)?)")


def parse_operator(text):
    rotation, translation = [], []
    parts = text.replace(" ", "").split(",")
    if len(parts) != 3:
        raise ValueError(text)
    for part in parts:
        row, t = [0, 0, 0], Fraction(0)
        position = 0
        for m in TERM.finditer(part):
            if m.start() != position:
                raise ValueError(text)
            position = m.end()
            if m.group(3):
                row["xyz".index(m.group(3))] += (-1 if m.group(1) == "-" else 1) * int(m.group(2) or 1)
            else:
                t += Fraction(m.group(4))
        if position != len(part):
            raise ValueError(text)
        rotation.append(tuple(row))
        translation.append(t % 1)
    return (tuple(rotation), tuple(translation))


def spglib_set(hall):
    s = spglib.get_symmetry_from_database(hall)
    out = set()
    for r, t in zip(s["rotations"], s["translations"]):
        out.add((tuple(tuple(int(v) for v in row) for row in r),
                 tuple(Fraction(float(v)).limit_denominator(24) % 1 for v in t)))
    return out


# ---- the labels the table gives ----------------------------------------------------------

ROW = re.compile(r'\{(-?\d+), "([^"]*)", "([^"]*)", "([^"]*)", (-?\d+)\}')
OLDER_GLIDE = {39, 41, 64, 67, 68}


def table_rows():
    with open(os.path.join(SOURCE, "src/geometry/space_groups.cpp"), encoding="utf-8") as f:
        text = f.read()
    return [(int(m.group(1)), m.group(4), int(m.group(5))) for m in ROW.finditer(text) if int(m.group(1)) > 0]


def choice_fits(setting, choice):
    return {0: choice == "", 1: choice.lstrip("-")[:1] == "c", 2: choice.lstrip("-")[:1] == "b", 3: choice == "2",
            4: choice == "1", 5: choice == "H", 6: choice == "R"}.get(setting, False)


def expected_label(rows, t):
    full = t["international_full"]
    for number, row_full, setting in rows:
        if number != t["number"] or not choice_fits(setting, t["choice"]):
            continue
        same = re.sub(r"\((\d)\)", r"_\1", row_full) == full
        if same or (number in OLDER_GLIDE and t["choice"] in ("", "1", "2")):
            return row_full + {3: " i", 4: " -i", 6: " r"}.get(setting, "")
    return "P1<unknown>"


# ---- qxext ---------------------------------------------------------------------------------

def block(hall, t, items):
    a, b, c, al, be, ga = cell_of(t["number"], t["choice"])
    return ("data_h%d\n_cell_length_a %s\n_cell_length_b %s\n_cell_length_c %s\n_cell_angle_alpha %s\n"
            "_cell_angle_beta %s\n_cell_angle_gamma %s\n%s"
            "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n\n"
            % (hall, a, b, c, al, be, ga, items))


def sections(output):
    """Each structure's (label, operators) from the native text's cell sections."""
    out = []
    lines = output.split("\n")
    i = 0
    while i < len(lines):
        if lines[i] == "UNITCELL":
            label = lines[i + 8].strip()
            ops = []
            i += 9
            while lines[i] != "ENDUNITCELL":
                ops.append(lines[i].strip())
                i += 1
            out.append((label, ops))
        i += 1
    return out


def main():
    types = {h: spglib.get_spacegroup_type(h) for h in range(1, 531)}
    # The full symbol, with the origin where that is a choice; where that still names more than
    # one setting (the e-glide groups: C m m e in abc and ba-c), with spglib's choice text. The
    # two settings of a rhombohedral group share their symbol: the block's cell tells the axes.
    first_of_hall = {}
    for h, t in types.items():
        first_of_hall.setdefault(t["hall_symbol"], h)
    named = {}
    for h, t in types.items():
        name = t["international_full"] + (" :" + t["choice"][0] if t["choice"][:1] in ("1", "2") else "")
        named.setdefault((name, t["choice"] in ("H", "R") and t["choice"]), set()).add(t["hall_symbol"])
    full_names = {}
    for h, t in types.items():
        name = t["international_full"] + (" :" + t["choice"][0] if t["choice"][:1] in ("1", "2") else "")
        if len(named[(name, t["choice"] in ("H", "R") and t["choice"])]) > 1 and t["choice"] not in ("", "1", "2"):
            name = t["international_full"] + " :" + t["choice"]
        full_names[h] = name
    variants = {
        "Hall symbol": lambda h, t: "_space_group_name_Hall '%s'\n" % t["hall_symbol"],
        "full symbol": lambda h, t: "_space_group_name_H-M_alt '%s'\n" % full_names[h],
        "operators": lambda h, t: "loop_\n_space_group_symop_operation_xyz\n" + "".join(
            "'%s'\n" % operator_text(r, tr) for r, tr in zip(*[spglib.get_symmetry_from_database(h)[k]
                                                              for k in ("rotations", "translations")])),
    }
    rows = table_rows()
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for variant, items in variants.items():
            path = os.path.join(tmp, "settings.cif")
            with open(path, "w") as f:
                for h, t in types.items():
                    f.write(block(h, t, items(h, t)))
            run = subprocess.run([QXEXT, "convert", path], capture_output=True, text=True)
            got = sections(run.stdout)
            if run.returncode != 0 or len(got) != 530:
                print("%s: qxext exit %d, %d structures" % (variant, run.returncode, len(got)))
                failures += 1
                continue
            bad = 0
            for h, (label, ops) in zip(range(1, 531), got):
                t = types[h]
                try:
                    mine = [parse_operator(o) for o in ops]
                except ValueError as e:
                    mine, bad = [], bad + 1
                    print("%s, Hall number %d: unreadable operator %s" % (variant, h, e))
                    continue
                problem = []
                if len(mine) != len(set(mine)) or set(mine) != spglib_set(h):
                    problem.append("%d operators, not spglib's %d" % (len(mine), len(spglib_set(h))))
                # settings with one Hall symbol have one set of operators, and so one label
                same = types[first_of_hall[t["hall_symbol"]]]
                want = "P1<unknown>" if variant == "operators" else expected_label(rows, same)
                if label != want:
                    problem.append("label '%s', not '%s'" % (label, want))
                if problem:
                    bad += 1
                    if bad <= 20:
                        print("%s, Hall number %d (%s, %s): %s" % (variant, h, t["hall_symbol"], full_names[h],
                                                                  "; ".join(problem)))
            print("%s: %d of 530 settings agree with spglib %s" % (variant, 530 - bad, spglib.__version__))
            failures += bad
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
