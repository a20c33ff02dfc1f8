#!/usr/bin/python3
"""Bond-order accuracy of the companion module against the reference set.

Every reference molecule is written as an MM3 input job (atoms with element symbols and
coordinates, connectivity as attached pairs, all bonds single), all jobs in one file; the
plug-in converts the file through the qxext host (--to sdf, or native text where the plug-in
has no SDF output) and the perceived orders are read back from the bond block. A molecule counts as right when its perceived
bond orders, with the formal charges those orders imply by valence, give the same RDKit
canonical SMILES as the reference or as one of the reference's resonance structures (so Kekule
forms and resonance forms are equal). Open Babel's perception (PerceiveBondOrders on the same
atoms, single bonds and coordinates) is judged the same way, for comparison.

usage: evaluate.py --qxext PATH [--sdf REF.sdf] [--min-neutral P] [--min-charged P]
                   [--backend qxext|direct --qxmin LIB] [--openbabel] [--show-failures]
Exit status: 0 rates at or above the minimums, 1 below, 77 when RDKit is missing.
"""
import argparse
import os
import subprocess
import sys
import tempfile

try:
    from rdkit import Chem
    from rdkit import RDLogger
except ImportError:
    print("RDKit is not available: skipped")
    sys.exit(77)

RDLogger.DisableLog("rdApp.*")

# MM3 atom types for the elements of the set; any other element is written with type 0 (the
# reader takes the element from the symbol columns).
MM_TYPE = {"C": 1, "H": 5, "O": 6, "N": 8, "F": 11, "Cl": 12, "Br": 13, "I": 14, "S": 15, "Si": 19,
           "P": 25, "B": 26}


def field(value, width):
    text = str(value)
    if len(text) > width:
        raise ValueError("field too wide: " + text)
    return text.rjust(width)


def write_mm3_job(mol, title, out):
    """One MM3 job: title line, control line, attached-pair lines, atom lines two per line."""
    n = mol.GetNumAtoms()
    bonds = [(b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1) for b in mol.GetBonds()]
    out.write(title[:60].ljust(60) + "0" + field(n, 4) + "    0\n")
    out.write(" " + field(0, 4) + " " * 20 + field(len(bonds), 5) + "\n")
    for start in range(0, len(bonds), 8):
        out.write("".join(field(a, 5) + field(b, 5) for a, b in bonds[start:start + 8]) + "\n")
    conf = mol.GetConformer()
    cells = []
    for atom in mol.GetAtoms():
        p = conf.GetAtomPosition(atom.GetIdx())
        symbol = atom.GetSymbol()
        cells.append("%10.5f%10.5f%10.5f%2s%3d     " % (p.x, p.y, p.z, symbol.ljust(2), MM_TYPE.get(symbol, 0)))
    for start in range(0, n, 2):
        out.write("".join(cells[start:start + 2]).rstrip() + "\n")


def read_native_bonds(text):
    """Bond lists (first, second, order; counted from 1) of every structure of native text."""
    structures = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].strip() == "HESSIAN":
            i += 1
            block = []
            while i < len(lines) and lines[i].strip() != "ENDHESS":
                block.append([int(x) for x in lines[i].split()])
                i += 1
            structures.append([tuple(row) for row in block if len(row) == 3 and row[0] > 0])
        i += 1
    return structures


IMPLIED_CHARGE = {
    7: {4: 1, 2: -1}, 15: {4: 1, 2: -1}, 33: {4: 1, 2: -1},
    8: {3: 1, 1: -1}, 16: {3: 1, 1: -1, 5: 1}, 34: {3: 1, 1: -1},
    5: {4: -1}, 6: {3: None, 2: None}, 17: {2: 1}, 35: {2: 1}, 53: {2: 1},
}


def with_orders(reference, orders):
    """The reference's atoms and coordinates with the given bond orders and the formal charges
    those orders imply; None when the result is no valid molecule."""
    rw = Chem.RWMol()
    carbon_charge = sum(a.GetFormalCharge() for a in reference.GetAtoms() if a.GetAtomicNum() == 6)
    for atom in reference.GetAtoms():
        a = Chem.Atom(atom.GetAtomicNum())
        a.SetNoImplicit(True)
        rw.AddAtom(a)
    kinds = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}
    for bond, order in zip(reference.GetBonds(), orders):
        rw.AddBond(bond.GetBeginAtomIdx(), bond.GetEndAtomIdx(), kinds.get(order, Chem.BondType.SINGLE))
    for atom in rw.GetAtoms():
        valence = sum(int(b.GetBondTypeAsDouble()) for b in atom.GetBonds())
        rule = IMPLIED_CHARGE.get(atom.GetAtomicNum(), {})
        if valence in rule:
            charge = rule[valence]
            if charge is None:  # a three-valent carbon: cation or anion, as the reference's carbons say
                charge = 1 if carbon_charge > 0 else -1
            atom.SetFormalCharge(charge)
        elif atom.GetAtomicNum() in (17, 35, 53) and valence == 0:
            atom.SetFormalCharge(-1)
    mol = rw.GetMol()
    try:
        Chem.SanitizeMol(mol)
    except Exception:
        return None
    return mol


def canonical(mol):
    # Stereochemistry is left out: the perceived molecule has none, the reference may.
    return Chem.MolToSmiles(Chem.RemoveHs(mol, sanitize=False), isomericSmiles=False) if mol is not None else None


def resonance_smiles(reference):
    out = {canonical(reference)}
    flags = (Chem.KEKULE_ALL | Chem.ALLOW_INCOMPLETE_OCTETS | Chem.ALLOW_CHARGE_SEPARATION
             | Chem.UNCONSTRAINED_ANIONS | Chem.UNCONSTRAINED_CATIONS)
    try:
        supplier = Chem.ResonanceMolSupplier(reference, flags, 256)
        for form in supplier:
            if form is None:
                continue
            form = Chem.Mol(form)
            try:
                Chem.SanitizeMol(form)
                out.add(canonical(form))
            except Exception:
                pass
    except Exception:
        pass
    return out


def reference_orders(mol):
    return [int(b.GetBondTypeAsDouble()) for b in mol.GetBonds()]


def openbabel_orders(mol):
    from openbabel import openbabel as ob
    obmol = ob.OBMol()
    conf = mol.GetConformer()
    for atom in mol.GetAtoms():
        a = obmol.NewAtom()
        a.SetAtomicNum(atom.GetAtomicNum())
        p = conf.GetAtomPosition(atom.GetIdx())
        a.SetVector(p.x, p.y, p.z)
    for bond in mol.GetBonds():
        obmol.AddBond(bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1, 1)
    obmol.PerceiveBondOrders()
    orders = []
    for bond in mol.GetBonds():
        b = obmol.GetBond(bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1)
        orders.append(b.GetBondOrder() if b is not None else 1)
    return orders


def read_sdf_bonds(text):
    """Bond lists (first, second, order; counted from 1) of every V2000 record of SDF text."""
    structures = []
    for record in text.split("$$$$\n"):
        lines = record.split("\n")
        if len(lines) < 4 or not lines[3].strip():
            continue
        atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
        block = lines[4 + atoms:4 + atoms + bonds]
        structures.append([(int(l[0:3]), int(l[3:6]), int(l[6:9])) for l in block])
    return structures


def qxext_orders(molecules, qxext):
    """Perceived orders per molecule, through an MM3 file and the plug-in: SDF output where the
    plug-in offers it, else the connectivity section of the native text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "reference.mm3")
        with open(path, "w") as out:
            for index, mol in enumerate(molecules):
                write_mm3_job(mol, mol.GetProp("_Name"), out)
        run = subprocess.run([qxext, "convert", "--to", "sdf", path], capture_output=True, text=True)
        if run.returncode == 2 and "not available" in run.stderr:
            run = subprocess.run([qxext, "convert", path], capture_output=True, text=True)
            reader = read_native_bonds
        else:
            reader = read_sdf_bonds
        if run.returncode != 0:
            print(run.stderr, file=sys.stderr)
            raise SystemExit("qxext convert failed")
        structures = reader(run.stdout)
    if len(structures) != len(molecules):
        raise SystemExit("expected %d structures, got %d" % (len(molecules), len(structures)))
    result = []
    for mol, bonds in zip(molecules, structures):
        found = {(min(a, b), max(a, b)): order for a, b, order in bonds}
        result.append([found.get((min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) + 1,
                                  max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) + 1), 0) for b in mol.GetBonds()])
    return result


def direct_orders(molecules, library, geometry=True):
    """Perceived orders per molecule, calling the module's entry points directly."""
    import ctypes
    lib = ctypes.CDLL(library)
    lib.createMmMolecule.restype = ctypes.c_void_p
    lib.createMmMolecule.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    lib.setMmAtom.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_double), ctypes.c_int]
    lib.setMmBond.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    lib.generateMultiBonds.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_int]
    lib.freeMmMolecule.argtypes = [ctypes.c_void_p]
    result = []
    for mol in molecules:
        n = mol.GetNumAtoms()
        handle = lib.createMmMolecule(n + 1, 1, b"", 0)
        conf = mol.GetConformer()
        for atom in mol.GetAtoms():
            p = conf.GetAtomPosition(atom.GetIdx())
            xyz = (ctypes.c_double * 3)(p.x, p.y, p.z)
            lib.setMmAtom(handle, atom.GetIdx() + 1, atom.GetAtomicNum(), 0, 0, xyz if geometry else None, 0)
        for bond in mol.GetBonds():
            lib.setMmBond(handle, bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1, 1)
        orders = (ctypes.c_int * (8 * (n + 5)))()
        lib.generateMultiBonds(handle, orders, 0)
        lib.freeMmMolecule(handle)
        result.append([orders[k] for k in range(mol.GetNumBonds())])
    return result


def reference_molecules(sdf, noise):
    """The reference molecules of an SD file, kekulised, every atom moved by a random offset of
    standard deviation noise (angstrom; a fixed seed) when noise > 0."""
    molecules = [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True) if m is not None]
    for m in molecules:
        Chem.Kekulize(m, clearAromaticFlags=True)
    if noise > 0:
        import random
        from rdkit.Geometry import Point3D
        rng = random.Random(7)
        for m in molecules:
            conf = m.GetConformer()
            for i in range(m.GetNumAtoms()):
                p = conf.GetAtomPosition(i)
                conf.SetAtomPosition(i, Point3D(p.x + rng.gauss(0, noise), p.y + rng.gauss(0, noise),
                                                p.z + rng.gauss(0, noise)))
    return molecules


def judge(molecules, predictions, show, label):
    tally = {False: [0, 0], True: [0, 0]}
    for mol, orders in zip(molecules, predictions):
        charged = mol.GetProp("CHARGED") == "1"
        tally[charged][1] += 1
        ok = orders == reference_orders(mol)
        if not ok:
            predicted = canonical(with_orders(mol, orders))
            ok = predicted is not None and predicted in resonance_smiles(mol)
            if not ok and show:
                print("%s wrong: %s %s -> %s" % (label, mol.GetProp("_Name"), mol.GetProp("SMILES"), predicted))
        if ok:
            tally[charged][0] += 1
    return tally


def rate(t):
    return 100.0 * t[0] / t[1] if t[1] else 100.0


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--sdf", default=os.path.join(here, "..", "..", "data", "mm3", "bond_order_reference.sdf"))
    parser.add_argument("--qxext")
    parser.add_argument("--qxmin")
    parser.add_argument("--backend", choices=["qxext", "direct"], default="qxext")
    parser.add_argument("--openbabel", action="store_true")
    parser.add_argument("--show-failures", action="store_true")
    parser.add_argument("--no-geometry", action="store_true", help="direct backend: atoms without coordinates")
    parser.add_argument("--noise", type=float, default=0.0,
                        help="move every atom by a random offset of this standard deviation (angstrom), fixed seed")
    parser.add_argument("--min-neutral", type=float, default=0.0)
    parser.add_argument("--min-charged", type=float, default=0.0)
    args = parser.parse_args()

    molecules = reference_molecules(args.sdf, args.noise)
    if args.backend == "qxext":
        predictions = qxext_orders(molecules, args.qxext)
    else:
        predictions = direct_orders(molecules, args.qxmin, not args.no_geometry)
    ours = judge(molecules, predictions, args.show_failures, "qxmin")
    print("molecules: %d neutral, %d charged" % (ours[False][1], ours[True][1]))
    print("QxMin:      neutral %6.2f%%  charged %6.2f%%" % (rate(ours[False]), rate(ours[True])))
    if args.openbabel:
        theirs = judge(molecules, [openbabel_orders(m) for m in molecules], args.show_failures, "openbabel")
        print("Open Babel: neutral %6.2f%%  charged %6.2f%%" % (rate(theirs[False]), rate(theirs[True])))
    if rate(ours[False]) < args.min_neutral or rate(ours[True]) < args.min_charged:
        print("below the minimum: neutral %.2f%%, charged %.2f%%" % (args.min_neutral, args.min_charged))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
