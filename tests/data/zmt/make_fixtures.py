"""Writes the Open Babel fixtures of this folder: run with /usr/bin/python3 (python3-openbabel).

obabel_acetamide.zmt is what `obabel -:"CC(=O)N" --gen3d -ogzmat` writes, without the Gaussian
input lines before the Z-matrix (route, title and charge/multiplicity lines). For it and for the
hand-written Z-matrices with variables, NAME.obabel holds the atoms as Open Babel's gzmat reader
places them (the rows given back their Gaussian input head, and the values put under one "Variables:"
heading, since that reader ends them at a blank line), for the tests to compare distances with.
"""

import subprocess
from pathlib import Path

from openbabel import pybel

here = Path(__file__).resolve().parent
HEAD = "#\n\ntitle\n\n0 1\n"


def zmatrix_of_gaussian_input(text):
    lines = text.splitlines(keepends=True)
    for i, line in enumerate(lines):
        words = line.split()
        if len(words) == 2 and all(w.lstrip("-").isdigit() for w in words):
            return "".join(lines[i + 1:])
    raise ValueError("no charge/multiplicity line")


def write_reference(zmt):
    rows, values = [], []
    for line in zmt.read_text().splitlines(keepends=True):
        if not line.strip() or line.strip().rstrip(":").lower() in ("variables", "constants"):
            values.append("")
        elif values:
            values.append(line)
        else:
            rows.append(line)
    path = Path("/tmp") / (zmt.stem + ".gzmat")
    path.write_text(HEAD + "".join(rows) + "Variables:\n" + "".join(values))
    mol = next(pybel.readfile("gzmat", str(path)))
    with open(zmt.with_suffix(".obabel"), "w") as f:
        f.write(f"molecule {zmt.stem}\natoms {len(mol.atoms)}\n")
        for atom in mol.atoms:
            f.write("%d %.6f %.6f %.6f\n" % ((atom.atomicnum,) + tuple(atom.coords)))


if __name__ == "__main__":
    written = subprocess.run(["obabel", "-:CC(=O)N", "--gen3d", "-ogzmat"], capture_output=True, text=True,
                             check=True).stdout
    (here / "obabel_acetamide.zmt").write_text(zmatrix_of_gaussian_input(written))
    for name in ["obabel_acetamide", "variables_after_blank_line", "variables_headings"]:
        write_reference(here / (name + ".zmt"))
