#!/usr/bin/python3
"""The SDF and mol2 texts of qxext are read by RDKit and Open Babel as qxext itself sees them.

  /usr/bin/python3 tests/interop/check_interop.py QXEXT DATA_DIR...

Every fixture under the DATA_DIRs that qxext reads (by its extension; files in bad/ folders and
files qxext reports failures for are left out) is converted with --to native, --to sdf and
--to mol2. The native text gives each structure's elements, coordinates and bonds; RDKit
(its default strict parsing, sanitize=False, removeHs=False) and Open Babel must read every
SDF and mol2 record without an error and find the same elements, the same coordinates to the
written precision (4 decimals in SDF, 9 in mol2) and the same bonds with their orders.

SDF inputs are also read by RDKit directly, and what qxext makes of them must keep what makes
each molecule chemically itself: with sanitisation on, RDKit's canonical SMILES of every
record of qxext's SDF output is that of the input record (formal charges, isotopes and
radicals included; stereo is left out, since the SDF text carries no stereo flags), and that
of the data item SMILES where the input has one (the charged fixtures, the MM3 reference); the
native charge line gives the sum of the input's formal charges and one more than its radical
electrons; RDKit and Open Babel read the same formal charge and isotope for every atom of the
SDF output as RDKit reads from the input.

Open Babel turns aromatic bonds into alternating single and double bonds on reading, so an
aromatic bond (code 5) is matched by an Open Babel order of 1 or 2 there. A dummy atom (0)
written to mol2 as type "Du" is matched by any element in Open Babel, which takes the element
from the atom name for types it does not know. RDKit's mol2 parser refuses a molecule without
atoms; such a record is left to Open Babel.

Exit status 0 all agree, 1 a disagreement, 77 the peers are not importable (skipped).
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    from rdkit import Chem, RDLogger
    from openbabel import openbabel as ob
except ImportError as e:  # pragma: no cover
    print("SKIPPED: RDKit and Open Babel are needed (Debian python3-rdkit, python3-openbabel): %s" % e)
    sys.exit(SKIP)

RDKIT_ORDERS = {
    Chem.BondType.SINGLE: 1,
    Chem.BondType.DOUBLE: 2,
    Chem.BondType.TRIPLE: 3,
    Chem.BondType.AROMATIC: 5,
    Chem.BondType.UNSPECIFIED: 4,
}
SECTIONS = {
    "FROZEN": "ENDFROZEN",
    "ATOMLABELS": "ENDATOMLABELS",
    "HESSIAN": "ENDHESS",
    "BEGINCOMMENTS": "ENDCOMMENTS",
    "UNITCELL": "ENDUNITCELL",
    "BEGIN_CELL_DEFINITIONS": "END_CELL_DEFINITIONS",
    "BEGIN_ARCHIVE": "END_ARCHIVE",
}


class Structure:
    def __init__(self):
        self.atoms = []  # (Z, x, y, z)
        self.bonds = []  # (first, second, order), atoms from 1
        self.data = {}   # cell definitions name=value
        self.charge = 0
        self.multiplicity = 1


def parse_native(text):
    """The structures of a native text: header lines, atoms to ENDCART, then sections."""
    lines = text.split("\n")
    structures = []
    i = 0
    while i < len(lines):
        if not lines[i].strip() and i == len(lines) - 1:
            break
        s = Structure()
        s.charge, s.multiplicity = (int(w) for w in lines[i + 2].split())
        i += 3  # keyword line, title, charge and multiplicity
        while i < len(lines) and lines[i] != "ENDCART":
            f = lines[i].split()
            s.atoms.append((int(f[0]), float(f[1]), float(f[2]), float(f[3])))
            i += 1
        i += 1
        while i < len(lines) and (lines[i] in SECTIONS or lines[i].startswith("BEGINCOMMENTS")
                                  or lines[i].startswith("BEGIN_CELL_DEFINITIONS")):
            head = lines[i].strip()
            end = SECTIONS[head]
            i += 1
            body = []
            while i < len(lines) and not lines[i].endswith(end):
                body.append(lines[i])
                i += 1
            i += 1
            if head.startswith("BEGIN_CELL_DEFINITIONS"):
                for line in body:
                    if "=" in line:
                        name, value = line.strip().split("=", 1)
                        s.data[name] = value.strip()
            if head == "HESSIAN":
                numbers = [int(w) for line in body for w in line.split()]
                rest = numbers[len(s.atoms):]
                s.bonds = [tuple(rest[k:k + 3]) for k in range(0, len(rest) - 2, 3)]
        structures.append(s)
    return structures


def sdf_record(text):
    """RDKit's reading of one SD record, data items included (strict parsing is the default)."""
    supplier = Chem.SDMolSupplier()
    supplier.SetData(text, sanitize=False, removeHs=False)
    return next(iter(supplier), None)


def sdf_inputs(path):
    """RDKit's readings of the records of an SDF input: (sanitised or None, unsanitised)."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    sanitised = Chem.SDMolSupplier()
    sanitised.SetData(text)
    raw = Chem.SDMolSupplier()
    raw.SetData(text, sanitize=False, removeHs=False)
    return list(zip(sanitised, raw))


def canonical(mol):
    """RDKit's canonical SMILES without stereo, formal charges and isotopes kept. Written, read
    and written again: a double bond marked "either" in a file ranks its atoms differently
    from the same molecule read from SMILES."""
    mol = Chem.Mol(mol)
    Chem.RemoveStereochemistry(mol)
    return Chem.MolToSmiles(Chem.MolFromSmiles(Chem.MolToSmiles(mol)))


def atom_properties(atoms):
    """(formal charge, isotope) of RDKit or Open Babel atoms, which spell both alike."""
    return [(a.GetFormalCharge(), a.GetIsotope()) for a in atoms]


def generated_inputs(folder):
    """Inputs the fixtures lack: a molecule beyond V2000's counts and one beyond its
    coordinate columns, both of which the SDF output writes as V3000, and a chain beyond
    V2000's counts with formal charges, isotopes and radicals, which V3000 writes as keys."""
    mol = Chem.RWMol()
    conf = Chem.Conformer(1100)
    for k in range(1100):
        mol.AddAtom(Chem.Atom(6 if k % 3 else 7))
        conf.SetAtomPosition(k, (1.25 * k - 600.0, 0.8 * (k % 2), 0.01 * k))
        if k:
            mol.AddBond(k - 1, k, Chem.BondType.DOUBLE if k % 5 == 0 else Chem.BondType.SINGLE)
    mol.AddConformer(conf)
    big = os.path.join(folder, "chain1100.sdf")
    w = Chem.SDWriter(big)
    w.write(mol)
    w.close()
    # Every 150th atom (a nitrogen) a cation, every 70th a 13C or 15N, one carbon a radical.
    for k in range(0, 1100, 150):
        mol.GetAtomWithIdx(k).SetFormalCharge(1)
    for k in range(1, 1100, 70):
        a = mol.GetAtomWithIdx(k)
        a.SetIsotope(13 if a.GetAtomicNum() == 6 else 15)
    mol.GetAtomWithIdx(1000).SetNumRadicalElectrons(1)
    mol.GetAtomWithIdx(1000).SetNoImplicit(True)
    charged = os.path.join(folder, "charged_chain1100.sdf")
    w = Chem.SDWriter(charged)
    w.write(mol)
    w.close()
    far = os.path.join(folder, "far.xyz")
    with open(far, "w") as f:
        f.write("3\nfar away water\nO -12345.678 0.0 0.117\nH -12345.678 0.757 -0.467\nH -12345.678 -0.757 -0.467\n")
    return [big, charged, far]


def run(qxext, path, style):
    p = subprocess.run([qxext, "convert", "--to", style, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


class Checker:
    def __init__(self):
        self.failures = []
        self.compared = 0

    def fail(self, where, what):
        self.failures.append("%s: %s" % (where, what))

    def compare(self, where, want, atoms, bonds, tolerance, aromatic_any=False, dummy_any=False):
        """atoms: (Z, x, y, z); bonds: (first, second, order) from 1."""
        self.compared += 1
        if len(atoms) != len(want.atoms):
            return self.fail(where, "%d atoms, expected %d" % (len(atoms), len(want.atoms)))
        for k, (a, w) in enumerate(zip(atoms, want.atoms)):
            if a[0] != w[0] and not (dummy_any and w[0] == 0):
                self.fail(where, "atom %d is element %d, expected %d" % (k + 1, a[0], w[0]))
            if any(abs(a[c] - w[c]) > tolerance for c in (1, 2, 3)):
                self.fail(where, "atom %d at %s, expected %s" % (k + 1, a[1:], w[1:]))
        got = sorted((min(a, b), max(a, b), o) for a, b, o in bonds)
        exp = sorted((min(a, b), max(a, b), o) for a, b, o in want.bonds)
        if len(got) != len(exp):
            return self.fail(where, "%d bonds, expected %d" % (len(got), len(exp)))
        for g, e in zip(got, exp):
            same = g == e or (aromatic_any and g[:2] == e[:2] and e[2] == 5 and g[2] in (1, 2))
            if not same:
                self.fail(where, "bond %s, expected %s" % (g, e))

    def rdkit(self, where, mol, want, tolerance, data=False):
        if mol is None:
            return self.fail(where, "RDKit cannot read the record")
        if data:
            got = {k: mol.GetProp(k).strip() for k in mol.GetPropNames()}
            if got != want.data:
                self.fail(where, "data items %s, expected %s" % (got, want.data))
        conf = mol.GetConformer() if mol.GetNumConformers() else None
        atoms = []
        for a in mol.GetAtoms():
            p = conf.GetAtomPosition(a.GetIdx()) if conf else None
            atoms.append((a.GetAtomicNum(), p.x if p else 0.0, p.y if p else 0.0, p.z if p else 0.0))
        bonds = [(b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, RDKIT_ORDERS.get(b.GetBondType(), -1))
                 for b in mol.GetBonds()]
        self.compare(where, want, atoms, bonds, tolerance)

    def openbabel(self, where, fmt, text, want, tolerance):
        ob.obErrorLog.ClearLog()
        conv = ob.OBConversion()
        conv.SetInFormat(fmt)
        mol = ob.OBMol()
        if not conv.ReadString(mol, text):
            return self.fail(where, "Open Babel cannot read the record")
        # The SDF atom lines carry stereo parity 3 ("either or unmarked"), as the host's SDF text
        # always has; Open Babel logs a complaint for such an atom with too few neighbours and
        # reads the record all the same. Any other error counts.
        errors = [e for e in ob.obErrorLog.GetMessagesOfLevel(ob.obError)
                  if not (fmt == "sdf" and "OBTetrahedralStereo::SetConfig" in e)]
        if errors:
            self.fail(where, "Open Babel reports " + " | ".join(e.strip() for e in errors))
        atoms = [(a.GetAtomicNum(), a.GetX(), a.GetY(), a.GetZ()) for a in ob.OBMolAtomIter(mol)]
        bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx(), b.GetBondOrder()) for b in ob.OBMolBondIter(mol)]
        self.compare(where, want, atoms, bonds, tolerance, aromatic_any=True, dummy_any=(fmt == "mol2"))
        return mol

    def chemistry(self, where, given, record, obmol, want):
        """given: RDKit's (sanitised or None, unsanitised) reading of an SDF input record;
        record: qxext's SDF text of it, obmol Open Babel's reading of that (or None); want: its
        native structure."""
        sanitised, raw = given
        if raw is None:
            return
        self.compared += 1
        charge = sum(a.GetFormalCharge() for a in raw.GetAtoms())
        multiplicity = 1 + sum(a.GetNumRadicalElectrons() for a in raw.GetAtoms())
        if (want.charge, want.multiplicity) != (charge, multiplicity):
            self.fail(where, "native charge line %d %d, expected %d %d" % (want.charge, want.multiplicity, charge, multiplicity))
        expected = atom_properties(list(raw.GetAtoms()))
        unsanitised = sdf_record(record)
        if unsanitised is not None and atom_properties(list(unsanitised.GetAtoms())) != expected:
            self.fail(where, "RDKit reads charges and isotopes %s, expected %s"
                      % (atom_properties(list(unsanitised.GetAtoms())), expected))
        if obmol is not None:
            got = atom_properties(list(ob.OBMolAtomIter(obmol)))
            if got != expected:
                self.fail(where, "Open Babel reads charges and isotopes %s, expected %s" % (got, expected))
        if sanitised is None:
            return  # RDKit cannot sanitise the input itself
        supplier = Chem.SDMolSupplier()
        supplier.SetData(record)
        mol = next(iter(supplier), None)
        if mol is None:
            return self.fail(where, "RDKit cannot sanitise the record, but the input's record it can")
        if canonical(mol) != canonical(sanitised):
            self.fail(where, "RDKit reads %s, from the input %s" % (canonical(mol), canonical(sanitised)))
        if sanitised.HasProp("SMILES"):
            source = canonical(Chem.MolFromSmiles(sanitised.GetProp("SMILES")))
            if canonical(mol) != source:
                self.fail(where, "RDKit reads %s, the fixture was made from %s" % (canonical(mol), source))


# Fixtures made to exercise number spelling at the limits of a double: a coordinate of 1e308
# does not fit the native text's %13.9f column, so there is no structure to compare.
NOT_COMPARABLE = {"number_spellings.xyz"}


def fixtures(data_dir, qxext):
    for root, dirs, files in os.walk(data_dir):
        dirs[:] = sorted(d for d in dirs if d != "bad")
        for name in sorted(files):
            if name in NOT_COMPARABLE:
                continue
            path = os.path.join(root, name)
            ext = name.rsplit(".", 1)[-1] if "." in name else ""
            if ext in ("mol2", "sdf", "mol"):
                yield path
                continue
            out = subprocess.run([qxext, "type", path], stdout=subprocess.PIPE).stdout.decode()
            # Type 1, the host's own list, is passed through as it stands, whatever the style.
            if out.strip().endswith(": 0") or out.strip().endswith(": 1") or not out.strip():
                continue
            yield path


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    qxext, data_dirs = sys.argv[1], sys.argv[2:]
    RDLogger.DisableLog("rdApp.warning")
    ob.obErrorLog.SetOutputLevel(ob.obError)
    check = Checker()
    files = 0
    scratch = tempfile.mkdtemp(prefix="qx_interop_")
    inputs = [(d, p) for d in data_dirs for p in fixtures(d, qxext)] + [(scratch, p) for p in generated_inputs(scratch)]
    for data_dir, path in inputs:
        rel = os.path.join(os.path.basename(os.path.normpath(data_dir)), os.path.relpath(path, data_dir))
        rc, native, err = run(qxext, path, "native")
        if rc != 0:
            print("skipped %s: qxext reports failures (%s)" % (rel, err.strip().splitlines()[0] if err.strip() else rc))
            continue
        try:
            want = parse_native(native)
        except (ValueError, IndexError, KeyError) as e:
            check.fail(rel, "the native text does not parse: %r" % e)
            continue
        files += 1

        rc, sdf, err = run(qxext, path, "sdf")
        records = [r + "$$$$\n" for r in sdf.split("$$$$\n")[:-1]]
        if rc != 0 or len(records) != len(want):
            check.fail(rel, "--to sdf gave %d records for %d structures (%s)" % (len(records), len(want), err.strip()))
        given = sdf_inputs(path) if path.endswith((".sdf", ".mol")) else []
        if given and len(given) != len(want):
            check.fail(rel, "RDKit reads %d records, qxext %d structures" % (len(given), len(want)))
            given = []
        for k, (record, w) in enumerate(zip(records, want)):
            where = "%s structure %d (sdf)" % (rel, k + 1)
            check.rdkit(where + " RDKit", sdf_record(record), w, 5.1e-5, data=True)
            obmol = check.openbabel(where + " Open Babel", "sdf", record, w, 5.1e-5)
            if given:
                check.chemistry(where + " chemistry", given[k], record, obmol, w)

        rc, mol2, err = run(qxext, path, "mol2")
        records = ["@<TRIPOS>MOLECULE" + r for r in mol2.split("@<TRIPOS>MOLECULE")[1:]]
        if rc != 0 or len(records) != len(want):
            check.fail(rel, "--to mol2 gave %d records for %d structures (%s)" % (len(records), len(want), err.strip()))
        for k, (record, w) in enumerate(zip(records, want)):
            where = "%s structure %d (mol2)" % (rel, k + 1)
            mol = Chem.MolFromMol2Block(record, sanitize=False, removeHs=False)
            if mol is None and not w.atoms:
                continue  # RDKit's mol2 parser refuses molecules without atoms
            check.rdkit(where + " RDKit", mol, w, 5.1e-9)
            check.openbabel(where + " Open Babel", "mol2", record, w, 5.1e-9)

    shutil.rmtree(scratch, ignore_errors=True)
    for f in check.failures:
        print("FAIL " + f)
    print("%d fixtures, %d peer readings compared, %d disagreements" % (files, check.compared, len(check.failures)))
    if files == 0:
        print("no fixture was converted")
        return 1
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
