#!/usr/bin/python3
"""gemmi's reading of each CIF fixture in tests/data/cif, written next to it as NAME.gemmi: per
data block that holds atoms, the block name, the cell (or "cell none") and every atom as
listed, with its element and Cartesian position in angstrom in gemmi's own orientation.
cif_files_test.cpp compares the plug-in's structures with these readings by element,
interatomic distances and cell lengths and angles, which do not depend on the orientation.

Regenerate with (Debian python3-gemmi):
    /usr/bin/python3 tests/formats/cif/gemmi_reference.py tests/data/cif
"""
import glob
import os
import sys

import gemmi

folder = sys.argv[1] if len(sys.argv) > 1 else "tests/data/cif"
FIXTURES = ["ase_two_blocks.cif", "ase_quartz.cif", "obabel_triclinic.cif", "gemmi_two_chains.cif",
            "ccd_components.cif", "monlib_component.cif", "legacy_p21c.cif", "current_dictionary.cif"]


def atoms_of(block):
    """(cell, [(element, x, y, z)]) of a block, or None when it lists no atom."""
    if block.find_value("_atom_site_fract_x") is not None or block.find_loop("_atom_site_fract_x"):
        small = gemmi.make_small_structure_from_block(block)
        cell = small.cell
        atoms = []
        for site in small.sites:
            p = cell.orthogonalize(site.fract)
            atoms.append((site.element.name, p.x, p.y, p.z))
        return cell, atoms
    if block.find_loop("_atom_site.Cartn_x"):
        st = gemmi.make_structure_from_block(block)
        atoms = [(a.element.name, a.pos.x, a.pos.y, a.pos.z) for a in (c.atom for c in st[0].all())]
        return (st.cell if st.cell.is_crystal() else None), atoms
    if block.find_loop("_chem_comp_atom.atom_id"):
        st = gemmi.make_structure_from_chemcomp_block(block)
        atoms = [(c.atom.element.name, c.atom.pos.x, c.atom.pos.y, c.atom.pos.z) for c in st[0].all()]
        return None, atoms
    return None


for name in FIXTURES:
    doc = gemmi.cif.read(os.path.join(folder, name))
    lines = ["# gemmi %s reading of %s, made by: /usr/bin/python3 tests/formats/cif/gemmi_reference.py %s"
             % (gemmi.__version__, name, folder)]
    for block in doc:
        found = atoms_of(block)
        if found is None:
            continue
        cell, atoms = found
        lines.append("block " + block.name.upper())
        if cell is None:
            lines.append("cell none")
        else:
            lines.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % (cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma))
        for el, x, y, z in atoms:
            lines.append("atom %s %.6f %.6f %.6f" % (el, x, y, z))
    with open(os.path.join(folder, name[:-4] + ".gemmi"), "w") as out:
        out.write("\n".join(lines) + "\n")
