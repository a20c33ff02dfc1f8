#!/usr/bin/python3
"""Writes one xyz structure of about 10^6 atoms made of real molecules: the drug-like molecules
(20 atoms or more) of the bond-order reference set (tests/data/mm3/bond_order_reference.sdf,
RDKit ETKDG geometries), copied in turn onto a cubic lattice with 3 A between the copies'
bounding boxes. Deterministic.

usage: make_input.py OUT.xyz [ATOMS]
"""
import sys
from pathlib import Path

from rdkit import Chem

root = Path(__file__).resolve().parents[2]


def main():
    out = sys.argv[1]
    target = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    mols = [m for m in Chem.SDMolSupplier(str(root / "tests/data/mm3/bond_order_reference.sdf"), removeHs=False)
            if m is not None and m.GetNumAtoms() >= 20]
    shapes = []
    for m in mols:
        pos = m.GetConformer().GetPositions()
        low = pos.min(axis=0)
        shapes.append(([a.GetSymbol() for a in m.GetAtoms()], pos - low, (pos - low).max()))
    spacing = max(s[2] for s in shapes) + 3.0
    copies = []
    atoms = 0
    k = 0
    while atoms < target:
        copies.append(shapes[k % len(shapes)])
        atoms += len(copies[-1][0])
        k += 1
    side = 1
    while side ** 3 < len(copies):
        side += 1
    with open(out, "w") as f:
        f.write("%d\n%d copies of %d molecules of the bond-order reference set\n" % (atoms, len(copies), len(shapes)))
        rows = []
        for index, (symbols, pos, _) in enumerate(copies):
            ox, oy, oz = (index % side) * spacing, (index // side % side) * spacing, (index // side // side) * spacing
            for s, p in zip(symbols, pos):
                rows.append("%-2s %12.6f %12.6f %12.6f\n" % (s, p[0] + ox, p[1] + oy, p[2] + oz))
            if len(rows) > 100000:
                f.write("".join(rows))
                rows = []
        f.write("".join(rows))
    print("%d atoms, %d copies" % (atoms, len(copies)))


if __name__ == "__main__":
    main()
