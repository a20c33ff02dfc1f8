#!/usr/bin/python3
"""Writes the mmCIF fixtures of non-orthogonal cells with gemmi (Debian python3-gemmi), from small
made-up peptides and waters:
    mmcif_monoclinic.cif  P 1 21 1, an NMR-style ensemble of three models
    mmcif_hexagonal.cif   P 61, atoms with alternative locations A and B
    mmcif_triclinic.cif   P 1, with its own fractionalisation (_atom_sites.fract_transf_*): the
                          standard frame turned by 30 degrees about z and shifted, atoms in it

Regenerate with:
    /usr/bin/python3 tests/formats/cif/make_mmcif_fixtures.py tests/data/cif
mmcif_frame.py checks the plug-in against gemmi's reading of these files.
"""
import math
import os
import sys

import gemmi

folder = sys.argv[1] if len(sys.argv) > 1 else "tests/data/cif"


def residue(name, number, atoms, shift, altlocs=""):
    r = gemmi.Residue()
    r.name = name
    r.seqid = gemmi.SeqId(number, " ")
    for j, (atom_name, element) in enumerate(atoms):
        for k, alt in enumerate(altlocs or "\0"):
            a = gemmi.Atom()
            a.name = atom_name
            a.element = gemmi.Element(element)
            a.altloc = alt
            a.occ = 1.0 / len(altlocs or "x")
            a.pos = gemmi.Position(shift[0] + 1.4 * j + 0.6 * k, shift[1] - 0.9 * j, shift[2] + 0.5 * j)
            r.add_atom(a)
    return r


def structure(cell, group, models, altlocs=""):
    st = gemmi.Structure()
    st.name = "made"
    st.cell = cell
    st.spacegroup_hm = group
    for m in range(1, models + 1):
        model = gemmi.Model(str(m))
        chain = gemmi.Chain("A")
        backbone = [("N", "N"), ("CA", "C"), ("C", "C"), ("O", "O")]
        chain.add_residue(residue("GLY", 1, backbone, (4.0 + 0.3 * m, 6.0, 8.0)))
        chain.add_residue(residue("SER", 2, backbone + [("OG", "O")], (9.0, 11.0 + 0.2 * m, 13.0), altlocs))
        model.add_chain(chain)
        waters = gemmi.Chain("B")
        for w in range(2):
            water = residue("HOH", 101 + w, [("O", "O")], (15.0 + 3 * w, 2.0, 20.0 - m))
            water.het_flag = "H"
            waters.add_residue(water)
        model.add_chain(waters)
        st.add_model(model)
    st.setup_entities()
    return st


def save(doc, name):  # the made-up structures, written by gemmi
    doc.write_file(os.path.join(folder, name))


save(structure(gemmi.UnitCell(30.1, 40.2, 25.3, 90, 107.5, 90), "P 1 21 1", 3).make_mmcif_document(),
     "mmcif_monoclinic.cif")
save(structure(gemmi.UnitCell(42.0, 42.0, 61.5, 90, 90, 120), "P 61", 1, "AB").make_mmcif_document(),
     "mmcif_hexagonal.cif")

# the triclinic cell in a frame of its own: the file's matrix and vector, the atoms in that frame
cell = gemmi.UnitCell(27.3, 31.9, 35.4, 78.2, 84.6, 101.3)
t = math.radians(30)
turn = gemmi.Mat33([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])
orth = turn.multiply(cell.orthogonalization_matrix)
frac = orth.inverse()
vector = gemmi.Vec3(0.1, 0.0, 0.05)
st = structure(cell, "P 1", 1)
for chain in st[0]:
    for r in chain:
        for a in r:
            f = cell.fractionalize(a.pos)  # the standard frame's fractions, put into the file's frame
            p = orth.multiply(gemmi.Vec3(f.x - vector.x, f.y - vector.y, f.z - vector.z))
            a.pos = gemmi.Position(p.x, p.y, p.z)
doc = st.make_mmcif_document()
m = frac.tolist()
for i in range(3):
    for j in range(3):
        doc[0].set_pair("_atom_sites.fract_transf_matrix[%d][%d]" % (i + 1, j + 1), "%.10f" % m[i][j])
for i, v in enumerate((vector.x, vector.y, vector.z)):
    doc[0].set_pair("_atom_sites.fract_transf_vector[%d]" % (i + 1), "%.5f" % v)
save(doc, "mmcif_triclinic.cif")
