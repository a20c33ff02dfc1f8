#!/usr/bin/python3
"""Writes a large 3D SD file for the interchange benchmark.

  /usr/bin/python3 bench/interchange/make_sdf.py OUT.sdf [COUNT=100000]

A few dozen drug-sized molecules are embedded once with RDKit; the file repeats them, each copy
rotated and moved at random and renamed, with three data items per record, so that every
record is a distinct 3D molecule of 10 to 60 atoms.
"""
import math
import random
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

SMILES = [
    "CC(=O)Oc1ccccc1C(=O)O", "CN1C=NC2=C1C(=O)N(C(=O)N2C)C", "CC(C)Cc1ccc(cc1)C(C)C(=O)O",
    "c1ccc2c(c1)ccc3ccccc32", "Clc1ccc(cc1)C(c1ccc(Cl)cc1)C(Cl)(Cl)Cl", "OC(=O)c1ccccc1O",
    "CCN(CC)CC(=O)Nc1c(C)cccc1C", "CC(=O)Nc1ccc(O)cc1", "c1ccncc1", "FC(F)(F)c1ccc(cc1)OC",
    "C[N+](C)(C)CCO", "O=C([O-])CC(O)(CC(=O)[O-])C(=O)[O-]", "Brc1ccc(cc1)C#N", "CCOC(=O)C1=CC=CC=C1",
    "CC12CCC3C(C1CCC2O)CCC4=CC(=O)CCC34C", "NC(Cc1ccc(O)cc1)C(=O)O", "c1ccc(cc1)S(=O)(=O)N",
    "COc1cc2c(cc1OC)C(=O)C(C2)CC1CCN(CC1)Cc1ccccc1", "OCC1OC(O)C(O)C(O)C1O", "Ic1ccccc1I",
]


def rotation(rng):
    a, b, c = (rng.uniform(0, 2 * math.pi) for _ in range(3))
    ca, sa, cb, sb, cc, sc = math.cos(a), math.sin(a), math.cos(b), math.sin(b), math.cos(c), math.sin(c)
    return [[cb * cc, -cb * sc, sb],
            [sa * sb * cc + ca * sc, -sa * sb * sc + ca * cc, -sa * cb],
            [-ca * sb * cc + sa * sc, ca * sb * sc + sa * cc, ca * cb]]


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(20261222)
    bases = []
    for i, smi in enumerate(SMILES):
        mol = Chem.AddHs(Chem.MolFromSmiles(smi))
        AllChem.EmbedMolecule(mol, randomSeed=i + 1)
        bases.append(mol)
    w = Chem.SDWriter(out)
    for k in range(count):
        mol = Chem.Mol(bases[k % len(bases)])
        conf = mol.GetConformer()
        r = rotation(rng)
        t = [rng.uniform(-50, 50) for _ in range(3)]
        for i in range(mol.GetNumAtoms()):
            p = conf.GetAtomPosition(i)
            v = (p.x, p.y, p.z)
            conf.SetAtomPosition(i, [sum(r[j][m] * v[m] for m in range(3)) + t[j] for j in range(3)])
        mol.SetProp("_Name", "mol%06d" % (k + 1))
        mol.SetProp("ID", str(k + 1))
        mol.SetProp("SCORE", "%.3f" % rng.uniform(-12, 0))
        mol.SetProp("SOURCE", "bench")
        w.write(mol)
    w.close()


if __name__ == "__main__":
    main()
