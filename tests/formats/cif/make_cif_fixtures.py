#!/usr/bin/python3
"""Writes the CIF fixtures of tests/data/cif that come from independent programs: ASE
(small-molecule CIF of the current dictionary, several blocks), Open Babel (small-molecule CIF
with the legacy operator loop), gemmi (mmCIF with two chains; chemical-component files in the
PDB component and monomer-library layouts, coordinates from Open Babel's 3D builder).

Regenerate with (Debian python3-ase, python3-openbabel, python3-gemmi):
    /usr/bin/python3 tests/formats/cif/make_cif_fixtures.py tests/data/cif
then refresh the readings the tests compare with:
    /usr/bin/python3 tests/formats/cif/gemmi_reference.py tests/data/cif
"""
import os
import subprocess
import sys

import gemmi
from ase import Atoms
from ase.io import write
from ase.spacegroup import crystal
from openbabel import pybel

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/cif"


def path(name):
    return os.path.join(out, name)


# ASE: a triclinic cell and a monoclinic P21/c crystal (expanded to P 1) in two blocks, and
# alpha-quartz in a hexagonal cell.
triclinic = Atoms("CONH", scaled_positions=[(0.1, 0.2, 0.3), (0.25, 0.22, 0.35), (0.05, 0.4, 0.31), (0.6, 0.7, 0.8)],
                  cell=[5.1, 6.2, 7.3, 81.5, 95.2, 103.7], pbc=True)
monoclinic = crystal(["Na", "Cl"], basis=[(0.1, 0.2, 0.3), (0.35, 0.1, 0.6)], spacegroup=14,
                     cellpar=[6.1, 7.2, 8.3, 90, 107.3, 90])
write(path("ase_two_blocks.cif"), [triclinic, monoclinic])
quartz = crystal(["Si", "O"], basis=[(0.4697, 0, 0), (0.4135, 0.2669, 0.1191)], spacegroup=154,
                 cellpar=[4.916, 4.916, 5.405, 90, 90, 120])
write(path("ase_quartz.cif"), quartz)

# Open Babel: the triclinic block rewritten by its CIF writer.
subprocess.run(["obabel", "-icif", path("ase_two_blocks.cif"), "-l", "1", "-ocif", "-O", path("obabel_triclinic.cif")],
               check=True, capture_output=True)

# gemmi: an mmCIF model with two chains of two residues each.
st = gemmi.Structure()
st.name = "twochains"
st.cell = gemmi.UnitCell(30.1, 40.2, 50.3, 90, 90, 90)
st.spacegroup_hm = "P 21 21 21"
model = gemmi.Model("1")
residue_atoms = {"N": (1.0, 2.0, 3.0), "CA": (2.4, 2.1, 3.2), "C": (3.0, 3.5, 3.1), "O": (2.3, 4.5, 3.0),
                 "CB": (2.9, 1.2, 4.3)}
for chain_name, numbers in (("A", (1, 2)), ("B", (11, 12))):
    chain = gemmi.Chain(chain_name)
    for k, number in enumerate(numbers):
        residue = gemmi.Residue()
        residue.name = "ALA"
        residue.seqid = gemmi.SeqId(number, " ")
        residue.entity_type = gemmi.EntityType.Polymer
        for atom_name, (x, y, z) in residue_atoms.items():
            atom = gemmi.Atom()
            atom.name = atom_name
            atom.element = gemmi.Element(atom_name[0])
            shift = 3.8 * k + (10 if chain_name == "B" else 0)
            atom.pos = gemmi.Position(x + shift, y + 0.3 * k, z - 0.2 * k)
            atom.occ = 1
            atom.b_iso = 20
            residue.add_atom(atom)
        chain.add_residue(residue)
    model.add_chain(chain)
st.add_model(model)
st.setup_entities()
for entity in st.entities:
    entity.full_sequence = ["ALA"] * 12
st.assign_label_seq_id(True)
st.make_mmcif_document().write_file(path("gemmi_two_chains.cif"))


# Chemical components: 2-hydroxybenzonitrile (aromatic ring, a triple bond) and acetate (two
# delocalised C-O bonds), coordinates from Open Babel.
def component(smiles, code):
    mol = pybel.readstring("smi", smiles)
    mol.addh()
    mol.make3D(forcefield="mmff94", steps=50)
    counts = {}
    names = []
    for atom in mol.atoms:
        symbol = gemmi.Element(atom.atomicnum).name
        counts[symbol] = counts.get(symbol, 0) + 1
        names.append("%s%d" % (symbol.upper(), counts[symbol]))
    atoms = [(names[i], gemmi.Element(a.atomicnum).name.upper(), a.coords) for i, a in enumerate(mol.atoms)]
    bonds = []
    for bond in pybel.ob.OBMolBondIter(mol.OBMol):
        i, j = bond.GetBeginAtomIdx() - 1, bond.GetEndAtomIdx() - 1
        order = {1: "SING", 2: "DOUB", 3: "TRIP"}[bond.GetBondOrder()]
        if bond.IsAromatic():
            order = "AROM"
        elif code == "ZZA" and {atoms[i][1], atoms[j][1]} == {"C", "O"}:
            order = "DELO"
        bonds.append((names[i], names[j], order))
    return atoms, bonds


components = {"ZZP": ("Oc1ccccc1C#N", "2-hydroxybenzonitrile", "C7 H5 N O"),
              "ZZA": ("CC(=O)[O-]", "acetate", "C2 H3 O2")}
built = {code: component(smiles, code) for code, (smiles, _, _) in components.items()}

doc = gemmi.cif.Document()
for code, (smiles, name, formula) in components.items():
    atoms, bonds = built[code]
    block = doc.add_new_block(code)
    block.set_pair("_chem_comp.id", code)
    block.set_pair("_chem_comp.name", gemmi.cif.quote(name))
    block.set_pair("_chem_comp.type", "NON-POLYMER")
    block.set_pair("_chem_comp.formula", gemmi.cif.quote(formula))
    loop = block.init_mmcif_loop("_chem_comp_atom.", ["comp_id", "atom_id", "type_symbol", "charge",
                                                      "model_Cartn_x", "model_Cartn_y", "model_Cartn_z"])
    for atom_id, symbol, (x, y, z) in atoms:
        loop.add_row([code, atom_id, symbol, "0", "%.3f" % x, "%.3f" % y, "%.3f" % z])
    loop = block.init_mmcif_loop("_chem_comp_bond.", ["comp_id", "atom_id_1", "atom_id_2", "value_order"])
    for first, second, order in bonds:
        loop.add_row([code, first, second, order])
doc.write_file(path("ccd_components.cif"))

# The monomer-library layout: a data_comp_list block of metadata, then the component with
# Cartesian x, y, z columns and bond types in words.
doc = gemmi.cif.Document()
block = doc.add_new_block("comp_list")
loop = block.init_mmcif_loop("_chem_comp.", ["id", "three_letter_code", "name", "group", "number_atoms_all"])
atoms, bonds = built["ZZP"]
loop.add_row(["ZZP", "ZZP", gemmi.cif.quote("2-hydroxybenzonitrile"), "non-polymer", str(len(atoms))])
block = doc.add_new_block("comp_ZZP")
loop = block.init_mmcif_loop("_chem_comp_atom.", ["comp_id", "atom_id", "type_symbol", "type_energy", "x", "y", "z"])
for atom_id, symbol, (x, y, z) in atoms:
    loop.add_row(["ZZP", atom_id, symbol, symbol, "%.3f" % x, "%.3f" % y, "%.3f" % z])
loop = block.init_mmcif_loop("_chem_comp_bond.", ["comp_id", "atom_id_1", "atom_id_2", "type", "value_dist",
                                                  "value_dist_esd"])
words = {"SING": "single", "DOUB": "double", "TRIP": "triple", "AROM": "aromatic", "DELO": "deloc"}
for first, second, order in bonds:
    loop.add_row(["ZZP", first, second, words[order], "1.400", "0.020"])
doc.write_file(path("monlib_component.cif"))
