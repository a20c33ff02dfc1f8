#!/usr/bin/python3
"""mmCIF atoms and cell in one frame, against gemmi: for each fixture of a non-orthogonal cell
(tests/data/cif/mmcif_*.cif, written by make_mmcif_fixtures.py), qxext's native text gives one
structure per model, each with gemmi's atoms of that model (the first of each atom's alternative
locations), and the fractional coordinates that the UNITCELL vectors and origin give to the
Cartesian atoms equal gemmi's cell.fractionalize within 1e-4. The structure with passed-over
alternative locations says how many on the log.

usage: mmcif_frame.py QXEXT DATA_DIR   (exit 77 without Debian python3-gemmi)
"""
import subprocess
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

qxext, data = sys.argv[1], sys.argv[2]
FIXTURES = [  # file, models, alternative positions passed over per model
    ("mmcif_monoclinic.cif", 3, 0),
    ("mmcif_hexagonal.cif", 1, 5),
    ("mmcif_triclinic.cif", 1, 0),
]


def structures(text):
    """[(elements, positions, origin, axes)] of qxext's native text."""
    out = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip() != "SOPT MMFF":
            i += 1
            continue
        i += 3
        elements, positions = [], []
        while lines[i] != "ENDCART":
            w = lines[i].split()
            elements.append(int(w[0]))
            positions.append([float(v) for v in w[1:4]])
            i += 1
        while lines[i] != "UNITCELL":
            i += 1
        rows = [[float(v) for v in lines[i + k].split()] for k in range(1, 5)]
        out.append((elements, positions, rows[0], rows[1:]))
        i += 5
    return out


def solve(axes, v):
    """f with f[0] a + f[1] b + f[2] c = v (Cramer's rule)."""
    a, b, c = axes
    def det(p, q, r):
        return (p[0] * (q[1] * r[2] - q[2] * r[1]) - q[0] * (p[1] * r[2] - p[2] * r[1])
                + r[0] * (p[1] * q[2] - p[2] * q[1]))
    d = det(a, b, c)
    return [det(v, b, c) / d, det(a, v, c) / d, det(a, b, v) / d]


failures = []
for name, model_count, dropped in FIXTURES:
    path = data + "/" + name
    st = gemmi.read_structure(path)
    st.remove_alternative_conformations()
    done = subprocess.run([qxext, "convert", "-v", path], capture_output=True, text=True, check=True)
    got = structures(done.stdout)
    if len(got) != model_count or len(st) != model_count:
        failures.append("%s: %d structures, gemmi %d models" % (name, len(got), len(st)))
    logged = done.stderr.count("%d alternative atom positions passed over" % dropped)
    if logged != (model_count if dropped else 0):
        failures.append("%s: the passed-over positions logged %d times:\n%s" % (name, logged, done.stderr))
    for (elements, positions, origin, axes), model in zip(got, st):
        atoms = [c.atom for c in model.all()]
        if elements != [a.element.atomic_number for a in atoms]:
            failures.append("%s model %s: elements %s" % (name, model.name, elements))
        for k, (p, a) in enumerate(zip(positions, atoms)):
            f = solve(axes, [p[j] - origin[j] for j in range(3)])
            g = st.cell.fractionalize(a.pos)
            if max(abs(f[0] - g.x), abs(f[1] - g.y), abs(f[2] - g.z)) > 1e-4:
                failures.append("%s model %s atom %d: fractions %s, gemmi %s" % (name, model.name, k + 1, f, g))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
