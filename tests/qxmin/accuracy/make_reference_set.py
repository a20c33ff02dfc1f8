#!/usr/bin/python3
"""Builds the bond-order reference set: molecules with known (Kekule) bond orders, explicit
hydrogens and 3D coordinates, written as one SDF. Hand-picked molecules cover the functional
groups the perception must get right, neutral and charged; joined fragment pairs add drug-like
variety. Coordinates come from ETKDG with a fixed seed, so the file is reproducible.

usage: make_reference_set.py OUTPUT.sdf
"""
import random
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

HAND_PICKED = [
    # hydrocarbons, cumulated and conjugated systems
    "C=C", "C#C", "C=C=C", "C=C=C=C", "CC#CC", "C#CC#C", "C=CC=C", "C1=CC=CC=C1", "c1ccc2ccccc2c1",
    "c1ccc2cc3ccccc3cc2c1", "c1ccc2c(c1)ccc1ccccc12", "C1=CC=CC1", "C1=CCC=C1", "c1ccc(cc1)C=C",
    "c1ccc(cc1)C#C", "C=CC=CC=CC=C", "C1=CC=CC=CC=C1", "CC(C)=C=C(C)C", "c1ccc2c(c1)Cc1ccccc1-2",
    "C1=CC2=CC=CC2=C1", "c1cc2ccc3cccc4ccc(c1)c2c34",
    # carbonyls and relatives
    "CC=O", "CC(C)=O", "O=C1CCCCC1", "CC(=O)O", "CC(=O)OC", "CC(N)=O", "CN(C)C=O", "O=C=O", "CC(=O)Cl",
    "O=Cc1ccccc1", "CC(=O)C=C", "O=C1C=CC(=O)C=C1", "NC(N)=O", "COC(=O)N", "O=C(O)C(=O)O", "CC(=O)OC(C)=O",
    "C=C=O", "CC(=O)SC", "CC(=S)N", "S=C=S", "NC(N)=S", "O=C1NC(=O)C=C1", "CC1=CC(=O)C=CC1=O",
    # nitriles, isonitriles, imines, oximes, hydrazones
    "CC#N", "N#Cc1ccccc1", "N#CC#N", "C=CC#N", "N#CCC#N", "CC=NO", "CC(C)=NN", "CN=C", "C[N+]#[C-]",
    "c1ccc(cc1)[N+]#[C-]", "CC(=N)N", "N#CN", "CN=C=O", "CN=C=S", "C(=NC1CCCCC1)=NC1CCCCC1",
    # nitrogen heteroaromatics
    "c1ccncc1", "c1ccc2ncccc2c1", "c1cnccn1", "c1cncnc1", "c1ccnnc1", "c1ncncn1", "c1cc[nH]c1",
    "c1c[nH]cn1", "c1cn[nH]c1", "c1nn[nH]n1", "c1nc[nH]n1", "c1ccc2[nH]ccc2c1", "c1ccc2[nH]cnc2c1",
    "c1ncc2[nH]cnc2n1", "Nc1ncnc2[nH]cnc12", "O=c1[nH]cnc2[nH]cnc12", "Cc1c[nH]c(=O)[nH]c1=O",
    "Nc1cc[nH]c(=O)n1", "O=c1cc[nH]cc1", "O=c1cccc[nH]1", "c1ccc2c(c1)[nH]c1ccccc12", "c1cnc2ncccc2c1",
    "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "c1ccc(cc1)-c1ccccn1", "c1cc2cccc3ccc4cccc1c4c32",
    # oxygen and sulfur heteroaromatics
    "c1ccoc1", "c1ccsc1", "c1cocn1", "c1cscn1", "c1conc1", "c1csnc1", "c1ccc2occc2c1", "c1ccc2sccc2c1",
    "c1nnco1", "c1nncs1", "O=c1ccc2ccccc2o1", "O=c1cccco1", "c1ccc2c(c1)oc1ccccc12", "Cc1ccc(o1)C=O",
    # nitro, N-oxides, azides, diazo, azo
    "C[N+](=O)[O-]", "O=[N+]([O-])c1ccccc1", "Cc1c(cc(cc1[N+](=O)[O-])[N+](=O)[O-])[N+](=O)[O-]",
    "[O-][n+]1ccccc1", "C[N+](C)(C)[O-]", "CN=[N+]=[N-]", "[N-]=[N+]=Nc1ccccc1", "[N-]=[N+]=C",
    "CC(=O)C=[N+]=[N-]", "CN=NC", "c1ccc(cc1)N=Nc1ccccc1", "CON=O", "CN=O", "O=NN(C)C",
    "CO[N+](=O)[O-]", "C[N+]([O-])=Cc1ccccc1", "O=[N+]([O-])c1ccc(o1)C=NN",
    # sulfur and phosphorus
    "CS(C)=O", "CS(C)(=O)=O", "CS(N)(=O)=O", "CS(=O)(=O)O", "CSC", "CSSC", "CS", "COS(=O)(=O)OC",
    "Cc1ccc(cc1)S(=O)(=O)N", "NS(=O)(=O)c1ccc(N)cc1", "CS(=O)Cl", "O=S1(=O)CCCC1", "CS(=O)(=O)Cl",
    "C1CCS(=O)C1", "CN=S(C)(C)=O", "COP(=O)(OC)OC", "CP(C)C", "CP(C)(C)=O", "OP(O)(O)=O", "CCOP(=S)(OCC)OCC",
    "COP(=O)(C)OC", "c1ccc(cc1)P(c1ccccc1)c1ccccc1", "CSC(=S)SC", "CC(=O)OS(C)(=O)=O", "O=S(=O)(O)O",
    "NS(=O)(=O)N", "CS(=O)(=O)NC(=O)C", "O=C1NS(=O)(=O)c2ccccc12", "FS(F)(F)(F)(F)F",
    # halogens, boron, silicon
    "CF", "CCl", "CBr", "CI", "FC(F)(F)c1ccccc1", "Clc1ccccc1", "OB(O)c1ccccc1", "CB(C)C", "C[Si](C)(C)C",
    "C[Si](C)(C)OC", "ClC(Cl)=C(Cl)Cl", "FC(F)=C(F)F", "IC#CI", "BrC=CBr",
    # drug-like neutral molecules
    "CC(=O)Oc1ccccc1C(=O)O", "CC(=O)Nc1ccc(O)cc1", "CN1C=NC2=C1C(=O)N(C)C(=O)N2C",
    "CC(C)Cc1ccc(cc1)C(C)C(=O)O", "COc1ccc2[nH]cc(CCNC(C)=O)c2c1", "CN1CCC[C@H]1c1cccnc1",
    "Clc1ccc2c(c1)C(=NCC(=O)N2C)c1ccccc1", "CCN(CC)C(=O)c1cccc(C)c1", "O=C(O)c1ccccc1O",
    "CC12CCC3c4ccc(O)cc4CCC3C1CCC2O", "NC(=O)c1cccnc1", "Cc1ccccc1NC(=O)C(C)N1CCCC1",
    "COc1cc(C=O)ccc1O", "O=C1c2ccccc2C(=O)c2ccccc12", "OC(=O)C=Cc1ccccc1", "CC(C)NCC(O)c1ccc(O)c(O)c1",
    "Cc1onc(c1C(=O)NC1C(=O)N2C1SC(C)(C)C2C(=O)O)-c1ccccc1", "CC1=C(C(=O)OC)C(c2ccccc2[N+](=O)[O-])C(C(=O)OC)=C(C)N1",
    "Nc1nc(=O)n(cc1)C1CCC(CO)O1", "CC(=O)c1ccc(cc1)S(=O)(=O)NC(=O)NC1CCCCC1", "O=C(NC1CC1)c1cc2ccccc2[nH]1",
    "Cc1cc(NS(=O)(=O)c2ccc(N)cc2)no1", "CN(C)CCCN1c2ccccc2Sc2ccccc21", "Fc1ccc(cc1)C(=O)CCCN1CCC(O)(CC1)c1ccc(Cl)cc1",
    "O=c1c2ccccc2[nH]c2ccccc12", "CC(C)(C)c1ccc(cc1)C(O)CCCN1CCC(CC1)C(O)(c1ccccc1)c1ccccc1",
    "c1ccc2c(c1)ncn2C1CCCCC1", "N#Cc1ccc(cc1)C(c1ccc(C#N)cc1)n1cncn1", "COc1ccc(cc1)C1=CC(=O)c2ccccc2O1",
    "CC(=O)NC1=NN=C(S1)S(N)(=O)=O", "C#CC1(O)CCC2C3CCc4cc(O)ccc4C3CCC21C", "O=C1CN=C(c2ccccc2)c2cc(Cl)ccc2N1",
    "Cn1c(=O)c2c(ncn2C)n(C)c1=O", "OC(=O)CCC(=O)O", "NCCc1c[nH]c2ccc(O)cc12", "CSc1nc2ccccc2[nH]1",
    "Cc1nccn1CC1CCc2c(C1=O)c1ccccc1n2C", "O=C(O)C1=CN(C2CC2)c2cc(N3CCNCC3)c(F)cc2C1=O",
    # charged: anions
    "CC(=O)[O-]", "[O-]C(=O)c1ccccc1", "[O-]c1ccccc1", "CS(=O)(=O)[O-]", "COP(=O)([O-])OC", "OP(=O)([O-])[O-]",
    "O=C([O-])C(=O)[O-]", "CC(=O)[CH-]C(C)=O", "[cH-]1cccc1", "c1nn[n-]n1", "[N-]=[N+]=[N-]", "[S-]c1ccccc1",
    "[O-][N+](=O)[O-]", "O=C([O-])CC(O)(CC(=O)[O-])C(=O)[O-]", "[O-]S(=O)(=O)c1ccc(C)cc1", "CC(C)[O-]",
    "O=C1[N-]C(=O)c2ccccc12", "[O-]c1ccc(cc1)[N+](=O)[O-]", "OC(=O)C[C@H](N)C(=O)[O-]", "[O-][Cl+3]([O-])([O-])[O-]",
    "C[S-]", "N#C[S-]", "[C-]#N", "O=C([O-])c1ccccc1O", "CC(=O)N[N-]S(C)(=O)=O",
    # charged: cations
    "C[NH3+]", "C[N+](C)(C)C", "c1cc[nH+]cc1", "C[n+]1ccccc1", "NC(N)=[NH2+]", "CC(N)=[NH2+]",
    "c1c[nH+]c[nH]1", "Cn1cc[n+](C)c1", "C[S+](C)C", "C[P+](C)(C)C", "c1cc[cH+]ccc1", "CC(C)=[N+](C)C",
    "C[NH+]1CCCC1", "NC(=[NH2+])c1ccccc1", "C[O+](C)C", "c1ccc(cc1)[N+]#N", "CC(=O)c1cc[n+](C)cc1",
    "CN(C)c1ccc(cc1)C(c1ccc(cc1)N(C)C)=C1C=CC(=[N+](C)C)C=C1",
    # zwitterions
    "[NH3+]CC(=O)[O-]", "C[C@H]([NH3+])C(=O)[O-]", "NC(=[NH2+])NCCC[C@H]([NH3+])C(=O)[O-]",
    "C[N+](C)(C)CC(=O)[O-]", "[NH3+]CCS(=O)(=O)[O-]", "[O-]C(=O)c1cccc[n+]1C", "C[N+](C)(C)CCOP(=O)([O-])OC",
    "[NH3+][C@@H](Cc1c[nH]cn1)C(=O)[O-]", "[NH3+][C@@H](Cc1ccc(O)cc1)C(=O)[O-]", "O=C([O-])C1CCC[NH2+]1",
    "[O-]C(=O)C[n+]1ccccc1", "C[n+]1cccc(c1)C(=O)[O-]",
    # harder systems: large and odd conjugation, ylides, 1,3-dipoles, unusual heteroatoms
    "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3", "c1ccc2cccc-2cc1", "O=c1cccccc1O", "OC1=C(O)C(=O)C1=O",
    "C=P(c1ccccc1)(c1ccccc1)c1ccccc1", "C[S+](C)[CH2-]", "CC#[N+][O-]", "C[N+]([O-])=CC", "CC1=CC(=O)C(=O)C=C1",
    "O=C1C=CC=CC1=O", "c1ccc2ncncc2c1", "c1ccc2nonc2c1", "c1ccc2nsnc2c1", "O=c1[nH]c(=O)c2ccccc2[nH]1",
    "c1csc2ccsc12", "C[Se]C", "c1cc[se]c1", "O=[Se](C)C", "CC(=O)C=C(C)O", "CC(=O)CC(C)=O", "N#CC(C#N)=C(C#N)C#N",
    "O=C1OC(=O)C=C1", "c1ccc2c(c1)C(=O)c1ccccc1C2=O", "CN1C(=O)C=CC1=O", "C1=CC=C2C=CC=CC2=C1", "c1cn2ccccc2n1",
    "c1ccc2c(c1)cc1ccc3cccc4ccc2c1c34", "O=C(N=[N+]=[N-])c1ccccc1", "[O-][N+]1=CC=CC=C1", "CC(C)=[N+]([O-])C",
    "OB1OCCO1", "c1ccc(cc1)B(O)O", "[BH4-]", "C[B-](F)(F)F", "FB(F)F", "O=S(=O)([O-])C(F)(F)F", "[O-]S(=O)(=O)OC",
    "C[n+]1c2ccccc2cc2ccccc12", "c1ccc2[o+]c3ccccc3cc2c1", "Cc1cc(C)[o+]c(C)c1", "[O-]c1c(cc(cc1[N+](=O)[O-])[N+](=O)[O-])[N+](=O)[O-]",
    "O=C([O-])[C@@H]1CCCN1C(=O)[C@@H]1CCC[NH2+]1", "CC(=O)[N-]S(=O)(=O)c1ccccc1", "[NH3+]CCCC[C@H]([NH3+])C(=O)[O-]",
    "NC(=[NH2+])c1ccc(cc1)C(N)=[NH2+]", "c1ccc(cc1)[I+]c1ccccc1", "C[N+]1=CC=CC=C1[O-]", "[O-][n+]1c(C)cccc1C",
    "CC(=O)OCC[N+](C)(C)C", "C[N+](C)=CC=CC=CN(C)C",
]

# Fragments joined pairwise at [*]: substituents and ring systems common in drug-like molecules.
FRAGMENTS = [
    "[*]c1ccccc1", "[*]c1ccncc1", "[*]c1ccccn1", "[*]c1cccs1", "[*]c1ccco1", "[*]c1cc[nH]c1", "[*]c1ncc[nH]1",
    "[*]c1ccc2ccccc2c1", "[*]c1ccc2[nH]ccc2c1", "[*]c1nc2ccccc2[nH]1", "[*]c1ncccn1", "[*]c1cnoc1", "[*]c1nccs1",
    "[*]C(=O)O", "[*]C(=O)N", "[*]C(=O)OC", "[*]C#N", "[*]C=O", "[*]C(C)=O", "[*][N+](=O)[O-]", "[*]S(N)(=O)=O",
    "[*]S(C)(=O)=O", "[*]S(C)=O", "[*]N", "[*]NC(C)=O", "[*]OC", "[*]O", "[*]F", "[*]Cl", "[*]C(F)(F)F",
    "[*]N=[N+]=[N-]", "[*]C=C", "[*]C#C", "[*]N1CCOCC1", "[*]N1CCNCC1", "[*]C(=O)[O-]", "[*][NH3+]", "[*]CC(=O)[O-]",
    "[*]C(N)=[NH2+]", "[*]P(=O)(OC)OC", "[*]OP(=O)([O-])O", "[*]S(=O)(=O)[O-]", "[*]C[N+](C)(C)C", "[*]c1cc[n+](C)cc1",
    "[*]c1nn[nH]n1", "[*]C1=NCCN1", "[*]NC(N)=O", "[*]NS(C)(=O)=O", "[*]C=NO", "[*]c1ccc(O)cc1", "[*]CC=C",
    "[*]SC", "[*]C(=O)c1ccccc1", "[*]N(C)C", "[*]c1cnc2ccccc2c1", "[*]C1=CC(=O)C=CC1=O", "[*]C(=S)N", "[*]n1ccnc1",
]


def join(a, b):
    combo = Chem.CombineMols(Chem.MolFromSmiles(a), Chem.MolFromSmiles(b))
    dummies = [atom.GetIdx() for atom in combo.GetAtoms() if atom.GetAtomicNum() == 0]
    ends = [combo.GetAtomWithIdx(d).GetNeighbors()[0].GetIdx() for d in dummies]
    rw = Chem.RWMol(combo)
    rw.AddBond(ends[0], ends[1], Chem.BondType.SINGLE)
    for d in sorted(dummies, reverse=True):
        rw.RemoveAtom(d)
    mol = rw.GetMol()
    Chem.SanitizeMol(mol)
    return Chem.MolToSmiles(mol)


def main():
    out_path = sys.argv[1]
    rng = random.Random(20261222)
    smiles = []
    seen = set()
    for s in HAND_PICKED:
        mol = Chem.MolFromSmiles(s)
        if mol is None:
            raise SystemExit("bad SMILES in the hand-picked list: " + s)
        can = Chem.MolToSmiles(mol)
        if can not in seen:
            seen.add(can)
            smiles.append(("hand", can))
    pairs = [(a, b) for i, a in enumerate(FRAGMENTS) for b in FRAGMENTS[i:]]
    rng.shuffle(pairs)
    joined = 0
    for a, b in pairs:
        if joined >= 260:
            break
        try:
            can = join(a, b)
        except Exception:
            continue
        if can in seen:
            continue
        seen.add(can)
        smiles.append(("joined", can))
        joined += 1

    writer = Chem.SDWriter(out_path)
    writer.SetKekulize(True)
    written = 0
    for index, (origin, s) in enumerate(smiles):
        mol = Chem.AddHs(Chem.MolFromSmiles(s))
        params = AllChem.ETKDGv3()
        params.randomSeed = 0xF00D
        if AllChem.EmbedMolecule(mol, params) != 0:
            print("no coordinates for", s, file=sys.stderr)
            continue
        Chem.Kekulize(mol, clearAromaticFlags=True)
        charged = any(atom.GetFormalCharge() != 0 for atom in mol.GetAtoms())
        mol.SetProp("_Name", "ref%03d" % index)
        mol.SetProp("SMILES", s)
        mol.SetProp("ORIGIN", origin)
        mol.SetProp("CHARGED", "1" if charged else "0")
        writer.write(mol)
        written += 1
    writer.close()
    print("wrote", written, "molecules to", out_path)


if __name__ == "__main__":
    main()
