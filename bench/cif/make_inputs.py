#!/usr/bin/python3
"""Writes the CIF benchmark inputs into a folder: big_atom_site.cif (one block, 100000 atom_site
rows with fractional coordinates) and many_blocks.cif (2000 small blocks of 12 atoms each).
Usage: /usr/bin/python3 bench/cif/make_inputs.py OUTDIR"""
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(7)
elements = ["C", "N", "O", "S", "H", "Cl"]

HEADER = """_cell_length_a 41.2(1)
_cell_length_b 52.3(1)
_cell_length_c 63.4(2)
_cell_angle_alpha 90
_cell_angle_beta 101.5(1)
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 21/c'
_symmetry_Int_Tables_number 14
loop_
_symmetry_equiv_pos_as_xyz
'x, y, z'
'-x, y+1/2, -z+1/2'
'-x, -y, -z'
'x, -y-1/2, z-1/2'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
"""


def rows(n, lines):
    for i in range(n):
        el = elements[i % len(elements)]
        lines.append("%s%d %s %.5f(3) %.5f(3) %.5f(3) 0.0%d(1)" % (el, i + 1, el, rng.random(), rng.random(),
                                                                  rng.random(), 1 + i % 9))


lines = ["data_big", HEADER.rstrip("\n")]
rows(100000, lines)
with open(os.path.join(out, "big_atom_site.cif"), "w") as f:
    f.write("\n".join(lines) + "\n")

lines = []
for b in range(2000):
    lines.append("data_block%d" % (b + 1))
    lines.append("_audit_creation_method 'benchmark generator'")
    lines.append(HEADER.rstrip("\n"))
    rows(12, lines)
    lines.append("")
with open(os.path.join(out, "many_blocks.cif"), "w") as f:
    f.write("\n".join(lines) + "\n")
