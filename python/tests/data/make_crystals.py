#!/usr/bin/python3
"""Writes the crystal fixtures of python/tests/data: an asymmetric unit with the full list of
symmetry operators of its space group, as gemmi gives them, in the legacy operator loop.

    /usr/bin/python3 python/tests/data/make_crystals.py python/tests/data

(Debian python3-gemmi and python3-ase.) Each crystal has an atom on a special position, whose
images coincide and must be merged; the number of atoms in the filled cell is checked against
ASE's own reading of the file that was written.
"""
import os
import sys

import gemmi
from ase.io import read

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

# name, space group, a b c alpha beta gamma, atoms (label, element, x, y, z), atoms in the cell
CRYSTALS = [
    # Lithium oxide, antifluorite: O on 4a, Li on 8c.
    ("li2o_fm3m", "F m -3 m", (4.6114, 4.6114, 4.6114, 90, 90, 90),
     [("O1", "O", 0, 0, 0), ("Li1", "Li", 0.25, 0.25, 0.25)], 12),
    # A monoclinic cell: one atom on an inversion centre (2a), two in general positions (4e).
    ("fecl_p21c", "P 21/c", (5.512, 7.104, 9.317, 90, 103.2, 90),
     [("Fe1", "Fe", 0, 0, 0), ("Cl1", "Cl", 0.2113, 0.1342, 0.3717), ("O1", "O", 0.6205, 0.4117, 0.0821)], 10),
    # Molybdenite-like layers, hexagonal: Mo on 2c, S on 4f; thirds written with six decimals.
    ("mos2_p63mmc", "P 63/m m c", (3.1604, 3.1604, 12.295, 90, 90, 120),
     [("Mo1", "Mo", 0.333333, 0.666667, 0.25), ("S1", "S", 0.333333, 0.666667, 0.621)], 6),
]


def cif_text(name, group, cell, atoms):
    lines = [f"# Written by make_crystals.py: the asymmetric unit and gemmi's operators of {group}.",
             f"data_{name}"]
    for tag, value in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
        lines.append(f"_cell_{tag:<12} {value}")
    lines.append(f"_symmetry_space_group_name_H-M '{group}'")
    lines += ["", "loop_", "_symmetry_equiv_pos_as_xyz"]
    lines += [f"'{op.triplet()}'" for op in gemmi.SpaceGroup(group).operations()]
    lines += ["", "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
              "_atom_site_fract_y", "_atom_site_fract_z"]
    lines += [f"{label} {element} {x} {y} {z}" for label, element, x, y, z in atoms]
    return "\n".join(lines) + "\n"


for name, group, cell, atoms, count in CRYSTALS:
    path = os.path.join(out, name + ".cif")
    with open(path, "w") as f:
        f.write(cif_text(name, group, cell, atoms))
    assert len(read(path)) == count, (path, len(read(path)))
