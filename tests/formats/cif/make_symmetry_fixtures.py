#!/usr/bin/python3
"""Writes the small CIF fixtures of symmetry named by symbols (tests/data/cif/symmetry_*.cif)
and their reference operators, gemmi's, made by (Debian python3-gemmi):

    /usr/bin/python3 tests/formats/cif/make_symmetry_fixtures.py tests/data/cif

Each block has one carbon atom and the cell of its setting. symmetry_*.ops lists, per block,
gemmi's operators of the setting the block names, written as qxext writes operators and sorted,
translations in [0, 1); a block whose operators the file lists has the file's list there.
"""
import os
import sys
from fractions import Fraction

import gemmi

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/cif"

MONOCLINIC_B = (7.1, 8.2, 9.3, 90, 101.5, 90)
TETRAGONAL = (6.5, 6.5, 9.3, 90, 90, 90)
HEXAGONAL = (6.5, 6.5, 9.3, 90, 90, 120)
RHOMBOHEDRAL = (5.1, 5.1, 5.1, 81.5, 81.5, 81.5)
ORTHORHOMBIC = (7.1, 8.2, 9.3, 90, 90, 90)
TRICLINIC = (7.1, 8.2, 9.3, 85, 95, 100)
CUBIC_LI2O = (4.6114, 4.6114, 4.6114, 90, 90, 90)


def text_of(op):
    parts = []
    for i in range(3):
        s = ""
        for j, name in enumerate("xyz"):
            c = op.rot[i][j] // gemmi.Op.DEN
            if c:
                s += ("-" if c < 0 else ("+" if s else "")) + name
        t = Fraction(op.tran[i], gemmi.Op.DEN) % 1
        if t:
            s += "+%s" % t
        parts.append(s)
    return ", ".join(parts)


def operators(hm):
    return sorted(text_of(op) for op in gemmi.SpaceGroup(hm).operations())


def block(name, cell, items, atoms="C1 C 0.1 0.2 0.3\n"):
    a, b, c, al, be, ga = cell
    return ("data_%s\n_cell_length_a %s\n_cell_length_b %s\n_cell_length_c %s\n_cell_angle_alpha %s\n"
            "_cell_angle_beta %s\n_cell_angle_gamma %s\n%s"
            "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
            "_atom_site_fract_z\n%s\n" % (name, a, b, c, al, be, ga, items, atoms))


def write(fixture, note, blocks):
    with open(os.path.join(out, fixture + ".cif"), "w") as f:
        f.write("# %s\n# Written by tests/formats/cif/make_symmetry_fixtures.py.\n" % note)
        for name, cell, items, _, atoms in blocks:
            f.write(block(name, cell, items, atoms))
    with open(os.path.join(out, fixture + ".ops"), "w") as f:
        f.write("# gemmi %s: the operators of each block's setting, sorted\n" % gemmi.__version__)
        for name, _, _, ops, _ in blocks:
            f.write("block %s\n" % name.upper())
            for o in ops:
                f.write("  %s\n" % o)


C = "C1 C 0.1 0.2 0.3\n"

# Operators from the symbol: blocks that list none.
write("symmetry_from_symbols", "Blocks that list no operators: a Hall symbol, Hermann-Mauguin symbols in other settings, a number.", [
    ("hall_p21n", MONOCLINIC_B, "_space_group_name_Hall '-P 2yn'\n", operators("P 1 21/n 1"), C),
    ("hm_p21n", MONOCLINIC_B, "_space_group_name_H-M_alt 'P 1 21/n 1'\n_space_group_IT_number 14\n",
     operators("P 1 21/n 1"), C),
    ("short_p21n", MONOCLINIC_B, "_symmetry_space_group_name_H-M 'P 21/n'\n", operators("P 1 21/n 1"), C),
    ("i2a", MONOCLINIC_B, "_symmetry_space_group_name_H-M 'I 2/a'\n", operators("I 1 2/a 1"), C),
    ("pbnm", ORTHORHOMBIC, "_symmetry_space_group_name_H-M 'Pbnm'\n", operators("P b n m"), C),
    ("fd3m_origin_1", (3.5668,) * 3 + (90,) * 3, "_space_group_name_H-M_alt 'F d -3 m :1'\n", operators("F d -3 m:1"), C),
    ("number_62", ORTHORHOMBIC, "_space_group_IT_number 62\n", operators("P n m a"), C),
])

# A Hall symbol is read as Hall: "P 4 2" is P 4 2 2, "P 6 2" is P 6 2 2.
write("symmetry_hall_symbols", "Hall symbols that read as other groups' Hermann-Mauguin symbols.", [
    ("hall_p422", TETRAGONAL, "_space_group_name_Hall 'P 4 2'\n", operators("P 4 2 2"), C),
    ("hall_p622", HEXAGONAL, "_symmetry_space_group_name_Hall 'P 6 2'\n", operators("P 6 2 2"), C),
])

# Every listed operator is kept: Li2O (antifluorite) in F m -3 m lists 192.
li2o = operators("F m -3 m")
write("symmetry_li2o_192", "Li2O in F m -3 m with all 192 operators listed: Li on 8c, O on 4a.", [
    ("li2o", CUBIC_LI2O, "_space_group_name_H-M_alt 'F m -3 m'\nloop_\n_space_group_symop_operation_xyz\n" +
     "".join("'%s'\n" % o.replace(" ", "") for o in li2o), sorted(o.replace(" ", "") for o in li2o),
     "Li1 Li 0.25 0.25 0.25\nO1 O 0 0 0\n"),
])

# Labels name the file's setting, or none.
write("symmetry_own_setting", "Symbols whose setting the table has no row for, or a row the number item overrode.", [
    ("c_centred", TRICLINIC, "_space_group_name_H-M_alt 'C -1'\n_space_group_IT_number 2\n", operators("C -1"), C),
    ("p21a", MONOCLINIC_B, "_symmetry_space_group_name_H-M 'P21/a'\n", operators("P 1 21/a 1"), C),
    ("p21a_listed", MONOCLINIC_B, "_symmetry_space_group_name_H-M 'P21/a'\nloop_\n_symmetry_equiv_pos_as_xyz\n" +
     "".join("'%s'\n" % o for o in operators("P 1 21/a 1")), operators("P 1 21/a 1"), C),
])

# Rhombohedral groups: the cell tells the axes.
write("symmetry_rhombohedral", "R symbols on rhombohedral and hexagonal cells.", [
    ("r3m_rhombohedral", RHOMBOHEDRAL, "_space_group_name_H-M_alt 'R -3 m :R'\n", operators("R -3 m:R"), C),
    ("r3m_plain_rhombohedral", RHOMBOHEDRAL, "_symmetry_space_group_name_H-M 'R -3 m'\n", operators("R -3 m:R"), C),
    ("r3m_hexagonal", HEXAGONAL, "_space_group_name_H-M_alt 'R -3 m :H'\n", operators("R -3 m:H"), C),
])
