#!/usr/bin/python3
"""Bonds, bond orders and formal charges from coordinates alone, against the reference set.

The molecules of the bond-order reference set (evaluate.py) are written as one xyz file, atoms
and coordinates only, optionally with every coordinate moved by Gaussian noise of a given
standard deviation (fixed seed); `qxext convert --bonds --to sdf` reads it back, and each
record is judged against the reference in three verdicts:
  connectivity  the same atom pairs are bonded;
  orders        connectivity right and the orders right, any Kekule or resonance form (the
                orders with the charges they imply give the reference's canonical SMILES or
                one of its resonance structures');
  exact         the record as written (orders and formal charges) sanitises in RDKit and gives
                the reference's canonical SMILES.
Open Babel's xyz reader (obabel -ixyz -osdf, which perceives bonds and orders itself) is judged
the same way with --openbabel. A small set of metal complexes (built here: ideal geometries of
ligands around a metal) is judged for connectivity and for an SDF record RDKit sanitises.

usage: geometry_bonds.py --qxext PATH [--sdf REF.sdf] [--noise A] [--openbabel] [--metals [--all-metals]]
                         [--min-connectivity P] [--min-orders-neutral P] [--min-orders-charged P]
                         [--min-exact-neutral P] [--min-exact-charged P] [--show-failures]
Exit status: 0 rates at or above the minimums, 1 below, 77 when RDKit is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from rdkit import Chem
    from rdkit import RDLogger
    from rdkit.Chem import AllChem
except ImportError:
    print("RDKit is not available: skipped")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import evaluate  # noqa: E402  (the verdict helpers: implied charges, canonical and resonance SMILES)

RDLogger.DisableLog("rdApp.*")


def write_xyz(molecules, path):
    with open(path, "w") as out:
        for mol in molecules:
            conf = mol.GetConformer()
            out.write("%d\n%s\n" % (mol.GetNumAtoms(), mol.GetProp("_Name")))
            for atom in mol.GetAtoms():
                p = conf.GetAtomPosition(atom.GetIdx())
                out.write("%-2s %14.6f %14.6f %14.6f\n" % (atom.GetSymbol(), p.x, p.y, p.z))


def records(text):
    """The SDF records of text, each as its own text."""
    return [r + "$$$$\n" for r in text.split("$$$$\n") if r.strip()]


def bond_table(record):
    """{(first, second): order} of a V2000 record, atoms counted from 0."""
    lines = record.split("\n")
    atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
    table = {}
    for line in lines[4 + atoms:4 + atoms + bonds]:
        a, b, order = int(line[0:3]) - 1, int(line[3:6]) - 1, int(line[6:9])
        table[(min(a, b), max(a, b))] = order
    return table


def reference_table(mol):
    return {(min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx())):
            int(b.GetBondTypeAsDouble()) for b in mol.GetBonds()}


def parse(record):
    """The record as RDKit reads it, sanitised, without the stereochemistry its 3D coordinates
    give (the reference is compared without stereochemistry); None when it does not sanitise."""
    mol = Chem.MolFromMolBlock(record, removeHs=False, sanitize=False)
    if mol is None:
        return None
    try:
        Chem.SanitizeMol(mol)
    except Exception:
        return None
    Chem.RemoveStereochemistry(mol)
    return mol


def sanitised_canonical(mol):
    """The canonical SMILES of a Kekule-form reference, aromaticity perceived again."""
    copy = Chem.Mol(mol)
    Chem.SanitizeMol(copy)
    return evaluate.canonical(copy)


def verdicts(mol, record):
    """(connectivity, orders, exact) of one output record against its reference."""
    ref = reference_table(mol)
    got = bond_table(record)
    if set(ref) != set(got):
        return False, False, False
    orders = [got[(min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()), max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()))]
              for b in mol.GetBonds()]
    right = orders == evaluate.reference_orders(mol)
    if not right:
        predicted = evaluate.canonical(evaluate.with_orders(mol, orders))
        right = predicted is not None and predicted in evaluate.resonance_smiles(mol)
    parsed = parse(record)
    exact = right and parsed is not None and evaluate.canonical(parsed) == sanitised_canonical(mol)
    return True, right, exact


def run_qxext(qxext, path):
    run = subprocess.run([qxext, "convert", "--bonds", "--to", "sdf", "-q", path], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        raise SystemExit("qxext convert failed")
    return records(run.stdout)


def run_openbabel(path):
    run = subprocess.run(["obabel", "-ixyz", path, "-osdf"], capture_output=True, text=True)
    return records(run.stdout)


def score(molecules, outputs, show, label):
    """{charged: [count, connectivity, orders, exact]}"""
    tally = {False: [0, 0, 0, 0], True: [0, 0, 0, 0]}
    if len(outputs) != len(molecules):
        raise SystemExit("%s: expected %d records, got %d" % (label, len(molecules), len(outputs)))
    for mol, record in zip(molecules, outputs):
        charged = mol.GetProp("CHARGED") == "1"
        result = verdicts(mol, record)
        row = tally[charged]
        row[0] += 1
        for k, ok in enumerate(result):
            row[k + 1] += 1 if ok else 0
        if show and not all(result):
            parsed = parse(record)
            print("%s %s: %s -> %s" % (label, "/".join("+" if ok else "-" for ok in result), mol.GetProp("SMILES"),
                                       evaluate.canonical(parsed) if parsed is not None else "(does not sanitise)"))
    return tally


def pct(part, whole):
    return 100.0 * part / whole if whole else 100.0


def report(label, t):
    count = t[False][0] + t[True][0]
    conn = pct(t[False][1] + t[True][1], count)
    figures = {"connectivity": conn,
               "orders_neutral": pct(t[False][2], t[False][0]), "orders_charged": pct(t[True][2], t[True][0]),
               "exact_neutral": pct(t[False][3], t[False][0]), "exact_charged": pct(t[True][3], t[True][0])}
    print("%-11s connectivity %6.2f%%  orders %6.2f%% / %6.2f%%  exact %6.2f%% / %6.2f%%  (neutral / charged)"
          % (label, conn, figures["orders_neutral"], figures["orders_charged"], figures["exact_neutral"],
             figures["exact_charged"]))
    return figures


# Metal complexes: metal, ligand directions, and per ligand its SMILES (explicit H made by
# RDKit), the donor atom's index and the metal-donor distance in angstrom.
OCTAHEDRAL = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
SQUARE = OCTAHEDRAL[:4]
TETRAHEDRAL = [(1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1)]
COMPLEXES = [
    ("cisplatin", "Pt", SQUARE, [("N", 0, 2.05), ("N", 0, 2.05), ("[Cl-]", 0, 2.32), ("[Cl-]", 0, 2.32)]),
    ("tetraamminecopper", "Cu", SQUARE, [("N", 0, 2.03)] * 4),
    ("hexaaquairon", "Fe", OCTAHEDRAL, [("O", 0, 2.12)] * 6),
    ("hexaamminecobalt", "Co", OCTAHEDRAL, [("N", 0, 1.97)] * 6),
    ("tetrachlorozincate", "Zn", TETRAHEDRAL, [("[Cl-]", 0, 2.28)] * 4),
    ("hexacarbonylchromium", "Cr", OCTAHEDRAL, [("[C-]#[O+]", 0, 1.92)] * 6),
    ("tetrapyridinenickel", "Ni", SQUARE, [("c1ccncc1", 3, 2.10)] * 4),
    ("hexaaquamagnesium", "Mg", OCTAHEDRAL, [("O", 0, 2.07)] * 6),
    ("diamminesilver", "Ag", [(1, 0, 0), (-1, 0, 0)], [("N", 0, 2.12)] * 2),
    ("tetraaquadichlororuthenium", "Ru", OCTAHEDRAL, [("O", 0, 2.10)] * 4 + [("[Cl-]", 0, 2.35)] * 2),
]


def place_ligand(smiles, donor, direction, distance):
    """Atoms (symbol, point) of a ligand with its donor at direction * distance from the origin and
    the rest of the ligand pointing away; and its bonds, counted from 0."""
    import numpy as np
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    if mol.GetNumAtoms() > 1:
        AllChem.EmbedMolecule(mol, randomSeed=11)
        xyz = np.array(mol.GetConformer().GetPositions())
    else:
        xyz = np.zeros((1, 3))
    xyz -= xyz[donor]
    u = np.array(direction, dtype=float)
    u /= np.linalg.norm(u)
    if len(xyz) > 1:
        # The donor's lone pair points opposite its neighbours' mean: turn that onto -u.
        nbrs = [a.GetIdx() for a in mol.GetAtomWithIdx(donor).GetNeighbors()]
        away = xyz[nbrs].mean(axis=0)
        away /= np.linalg.norm(away)
        v = np.cross(away, u)
        c = float(np.dot(away, u))
        if np.linalg.norm(v) < 1e-9:
            rot = np.eye(3) if c > 0 else -np.eye(3)
        else:
            k = np.array([[0, -v[2], v[1]], [v[2], 0, -v[0]], [-v[1], v[0], 0]])
            rot = np.eye(3) + k + k @ k * (1 / (1 + c))
        xyz = xyz @ rot.T
    xyz += u * distance
    atoms = [(a.GetSymbol(), xyz[a.GetIdx()]) for a in mol.GetAtoms()]
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    return atoms, bonds


def turned(placed, direction, angle):
    """The ligand's atoms turned by angle (radians) about the metal-donor axis."""
    import numpy as np
    u = np.array(direction, dtype=float)
    u /= np.linalg.norm(u)
    k = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    rot = np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * (k @ k)
    return [(symbol, rot @ np.array(p)) for symbol, p in placed]


def metal_complexes():
    """(name, atoms, expected bond set) of each complex; the metal is atom 0. Each ligand is
    turned about its metal-donor axis to keep farthest from the ligands placed before it."""
    import numpy as np
    out = []
    for name, metal, directions, ligands in COMPLEXES:
        atoms = [(metal, (0.0, 0.0, 0.0))]
        expected = set()
        for direction, (smiles, donor, distance) in zip(directions, ligands):
            placed, bonds = place_ligand(smiles, donor, direction, distance)

            def closest(candidate):
                return min((np.linalg.norm(np.array(p) - np.array(q)) for _, p in candidate for _, q in atoms[1:]),
                           default=10.0)
            placed = max((turned(placed, direction, np.radians(a)) for a in range(0, 360, 15)), key=closest)
            base = len(atoms)
            atoms.extend(placed)
            expected.update((base + a, base + b) if a < b else (base + b, base + a) for a, b in bonds)
            expected.add((0, base + donor))
        out.append((name, atoms, expected))
    return out


def judge_metals(qxext, openbabel, show):
    complexes = metal_complexes()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "metals.xyz")
        with open(path, "w") as f:
            for name, atoms, _ in complexes:
                f.write("%d\n%s\n" % (len(atoms), name))
                for symbol, p in atoms:
                    f.write("%-2s %14.6f %14.6f %14.6f\n" % (symbol, p[0], p[1], p[2]))
        results = [("QxExt", run_qxext(qxext, path))]
        if openbabel:
            results.append(("Open Babel", run_openbabel(path)))
    figures = {}
    for label, outputs in results:
        conn = sane = 0
        for (name, _, expected), record in zip(complexes, outputs):
            ok = set(bond_table(record)) == expected
            good = parse(record) is not None
            conn += ok
            sane += good
            if show and not (ok and good):
                print("%s metal %s: connectivity %s, sanitises %s" % (label, name, ok, good))
        print("%-11s metal complexes: connectivity %d/%d, RDKit sanitises %d/%d"
              % (label, conn, len(complexes), sane, len(complexes)))
        figures[label] = (conn, sane, len(complexes))
    return figures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdf", default=os.path.join(here, "..", "..", "data", "mm3", "bond_order_reference.sdf"))
    parser.add_argument("--qxext", required=True)
    parser.add_argument("--noise", type=float, default=0.0,
                        help="move every coordinate by Gaussian noise of this standard deviation (angstrom)")
    parser.add_argument("--openbabel", action="store_true")
    parser.add_argument("--metals", action="store_true")
    parser.add_argument("--all-metals", action="store_true",
                        help="with --metals: fail unless every complex's bonds are right and RDKit sanitises it")
    parser.add_argument("--show-failures", action="store_true")
    for name in ("connectivity", "orders-neutral", "orders-charged", "exact-neutral", "exact-charged"):
        parser.add_argument("--min-" + name, type=float, default=0.0)
    args = parser.parse_args()

    molecules = evaluate.reference_molecules(args.sdf, args.noise)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "reference.xyz")
        write_xyz(molecules, path)
        ours = score(molecules, run_qxext(args.qxext, path), args.show_failures, "qxext")
        theirs = None
        if args.openbabel and shutil.which("obabel"):
            theirs = score(molecules, run_openbabel(path), args.show_failures, "openbabel")
    print("molecules: %d neutral, %d charged; noise %.2f A" % (ours[False][0], ours[True][0], args.noise))
    figures = report("QxExt", ours)
    if theirs is not None:
        report("Open Babel", theirs)
    below = [name for name in figures if figures[name] < getattr(args, "min_" + name)]
    if args.metals:
        conn, sane, count = judge_metals(args.qxext, args.openbabel and shutil.which("obabel"), args.show_failures)["QxExt"]
        if args.all_metals and (conn < count or sane < count):
            below.append("metal complexes")
    if below:
        print("below the minimum: " + ", ".join(n if n == "metal complexes" else "%s %.2f%%" % (n, getattr(args, "min_" + n))
                                                for n in below))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
