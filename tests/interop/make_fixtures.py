#!/usr/bin/python3
"""Writes the reader fixtures of the interchange formats with the peer toolkits, once.

  /usr/bin/python3 tests/interop/make_fixtures.py

RDKit's SDWriter writes tests/data/sdf/peers_v2000.sdf and, with forceV3000,
tests/data/sdf/peers_v3000.sdf (each record with data items); Open Babel writes
tests/data/mol2/peers.mol2 and tests/data/mmd/peers.mmd from the same molecules. Beside each
fixture a .ref file lists the writer's molecule as the readers must see it:

  molecule NAME
  atoms N            then N lines: Z x y z
  bonds M            then M lines: first second order   (atoms from 1; 5 = aromatic, "ar")
  data NAME=VALUE    (SDF data items, first word of the value)

RDKit's SDWriter also writes tests/data/sdf/charged_v2000.sdf and (forceV3000)
charged_v3000.sdf: ions, zwitterions, isotope-labelled molecules and radicals, with the
SMILES each was made from as the data item SMILES. In V2000 they carry "M  CHG", "M  ISO" and
"M  RAD" lines (hexanitrobenzene's 12 charges and perdeuteropentane's 12 masses take two lines
each), in V3000 CHG=, MASS= and RAD= keys. check_interop.py reads them back through qxext.
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem, Descriptors
from openbabel import openbabel as ob

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

# Aromatic rings, charges and halogens, small enough to keep the fixtures short.
SMILES = [
    ("benzene", "c1ccccc1"),
    ("pyridine", "c1ccncc1"),
    ("chlorobenzene", "Clc1ccccc1"),
    ("bromofluorobenzene", "Fc1ccc(Br)cc1"),
    ("iodotoluene", "Cc1ccc(I)cc1"),
    ("phenol", "Oc1ccccc1"),
    ("aniline", "Nc1ccccc1"),
    ("pyrrole", "c1cc[nH]c1"),
    ("furan", "c1ccoc1"),
    ("thiophene", "c1ccsc1"),
    ("imidazole", "c1cnc[nH]1"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("acetate", "CC(=O)[O-]"),
    ("ammonium", "[NH4+]"),
    ("pyridinium", "c1cc[nH+]cc1"),
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1"),
    ("tetramethylammonium", "C[N+](C)(C)C"),
    ("trifluoroacetate", "FC(F)(F)C(=O)[O-]"),
    ("dichloromethane", "ClCCl"),
    ("chloroform", "ClC(Cl)Cl"),
    ("bromoethane", "CCBr"),
    ("acetonitrile", "CC#N"),
    ("ethylene", "C=C"),
    ("acetylene", "C#C"),
    ("water", "O"),
    ("methanol", "CO"),
    ("acetone", "CC(C)=O"),
    ("glycine zwitterion", "[NH3+]CC(=O)[O-]"),
    ("benzoate", "[O-]C(=O)c1ccccc1"),
    ("chloropyrimidine", "Clc1ncccn1"),
    ("phenylsulfonate", "[O-]S(=O)(=O)c1ccccc1"),
    ("trichlorophenol", "Oc1c(Cl)cc(Cl)cc1Cl"),
]


def rdkit_molecules():
    mols = []
    for i, (name, smiles) in enumerate(SMILES):
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        if AllChem.EmbedMolecule(mol, randomSeed=20240614 + i) != 0:
            sys.exit("embedding failed for " + name)
        AllChem.MMFFOptimizeMolecule(mol)
        mol.SetProp("_Name", name)
        mol.SetProp("ID", "QX%03d" % (i + 1))
        mol.SetProp("MW", "%.3f" % Descriptors.MolWt(mol))
        mol.SetProp("FORMULA", Chem.rdMolDescriptors.CalcMolFormula(mol))
        Chem.Kekulize(mol, clearAromaticFlags=True)
        mols.append(mol)
    return mols


# Formal charges, isotopes and radicals; the radicals' hydrogens are written out, so that the
# radical electrons are what the file says.
CHARGED_SMILES = [
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1"),
    ("acetate", "CC(=O)[O-]"),
    ("ammonium", "[NH4+]"),
    ("glycine zwitterion", "[NH3+]CC(=O)[O-]"),
    ("sulfate", "[O-]S(=O)(=O)[O-]"),
    ("sodium chloride", "[Na+].[Cl-]"),
    ("hexanitrobenzene", "O=[N+]([O-])c1c([N+](=O)[O-])c([N+](=O)[O-])c([N+](=O)[O-])c([N+](=O)[O-])c1[N+](=O)[O-]"),
    ("methane-13C", "[13CH4]"),
    ("methane-d1", "[2H]C"),
    ("tritiated water", "[3H]O"),
    ("acetate-18O", "CC(=O)[18O-]"),
    ("perdeuteropentane", "[2H]C([2H])([2H])C([2H])([2H])C([2H])([2H])C([2H])([2H])C([2H])([2H])[2H]"),
    ("methyl radical", "[CH3]"),
    ("methylene triplet", "[CH2]"),
    ("di-tert-butyl nitroxide", "CC(C)(C)N([O])C(C)(C)C"),
    ("ammonia radical cation", "[NH3+]"),
    ("benzyl radical 13C", "[13CH2]c1ccccc1"),
]


def charged_molecules():
    mols = []
    for i, (name, smiles) in enumerate(CHARGED_SMILES):
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        if AllChem.EmbedMolecule(mol, randomSeed=20240701 + i) != 0:
            sys.exit("embedding failed for " + name)
        mol.SetProp("_Name", name)
        mol.SetProp("SMILES", smiles)
        Chem.Kekulize(mol, clearAromaticFlags=True)
        mols.append(mol)
    return mols


def write_ref(path, molecules):
    with open(path, "w") as f:
        for m in molecules:
            f.write("molecule %s\n" % m["name"])
            f.write("atoms %d\n" % len(m["atoms"]))
            for z, x, y, zc in m["atoms"]:
                f.write("%d %.6f %.6f %.6f\n" % (z, x, y, zc))
            f.write("bonds %d\n" % len(m["bonds"]))
            for a, b, o in m["bonds"]:
                f.write("%d %d %d\n" % (a, b, o))
            for k, v in m.get("data", []):
                f.write("data %s=%s\n" % (k, v))


def rdkit_ref(mol):
    conf = mol.GetConformer()
    atoms = []
    for a in mol.GetAtoms():
        p = conf.GetAtomPosition(a.GetIdx())
        atoms.append((a.GetAtomicNum(), p.x, p.y, p.z))
    bonds = [(b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, int(b.GetBondTypeAsDouble())) for b in mol.GetBonds()]
    data = [(k, mol.GetProp(k).split()[0]) for k in ("ID", "MW", "FORMULA")]
    return {"name": mol.GetProp("_Name"), "atoms": atoms, "bonds": bonds, "data": data}


def openbabel_ref(obmol, fmt, text):
    atoms = [(a.GetAtomicNum(), a.GetX(), a.GetY(), a.GetZ()) for a in ob.OBMolAtomIter(obmol)]
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx(), b.GetBondOrder()) for b in ob.OBMolBondIter(obmol)]
    if fmt == "mol2":
        # The mol2 writer marks aromatic rings and also carboxylate-like groups "ar": the bond
        # orders as written are those RDKit reads from the text.
        mol = Chem.MolFromMol2Block(text, sanitize=False, removeHs=False)
        if mol is None or mol.GetNumAtoms() != len(atoms):
            sys.exit("RDKit cannot read back the mol2 text of " + obmol.GetTitle())
        bonds = [(b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1,
                  5 if b.GetBondType() == Chem.BondType.AROMATIC else int(b.GetBondTypeAsDouble()))
                 for b in mol.GetBonds()]
    return {"name": obmol.GetTitle(), "atoms": atoms, "bonds": bonds}


def main():
    mols = rdkit_molecules()
    sdf_dir = os.path.join(DATA, "sdf")
    os.makedirs(sdf_dir, exist_ok=True)
    for version, path in (("V2000", "peers_v2000.sdf"), ("V3000", "peers_v3000.sdf")):
        w = Chem.SDWriter(os.path.join(sdf_dir, path))
        w.SetForceV3000(version == "V3000")
        for m in mols:
            w.write(m)
        w.close()
        write_ref(os.path.join(sdf_dir, path[:-4] + ".ref"), [rdkit_ref(m) for m in mols])
    charged = charged_molecules()
    for version, path in (("V2000", "charged_v2000.sdf"), ("V3000", "charged_v3000.sdf")):
        w = Chem.SDWriter(os.path.join(sdf_dir, path))
        w.SetForceV3000(version == "V3000")
        for m in charged:
            w.write(m)
        w.close()

    # Open Babel reads the V2000 file and writes mol2 (aromatic bonds as "ar") and MacroModel.
    for fmt, folder in (("mol2", "mol2"), ("mmd", "mmd")):
        conv = ob.OBConversion()
        conv.SetInAndOutFormats("sdf", fmt)
        os.makedirs(os.path.join(DATA, folder), exist_ok=True)
        out_path = os.path.join(DATA, folder, "peers." + fmt)
        refs = []
        with open(out_path, "w") as out:
            obmol = ob.OBMol()
            more = conv.ReadFile(obmol, os.path.join(sdf_dir, "peers_v2000.sdf"))
            while more:
                text = conv.WriteString(obmol)
                out.write(text)
                refs.append(openbabel_ref(obmol, fmt, text))
                obmol = ob.OBMol()
                more = conv.Read(obmol)
        write_ref(os.path.join(DATA, folder, "peers.ref"), refs)


if __name__ == "__main__":
    main()
