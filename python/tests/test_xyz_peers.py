"""xyz and Z-matrix files as ASE and Open Babel write them, read by the plug-in and by the peer
that wrote them: the same atoms, positions to the written precision, and the same cell."""

import numpy as np
import pytest

import qxext
from support import skip_if_not_built


def frames_of(path):
    try:
        return qxext.to_ase(path, strict=True)
    except qxext.ReadError as error:
        skip_if_not_built(error)


def expect_same_frames(frames, references, where):
    assert len(frames) == len(references), where
    for k, (atoms, reference) in enumerate(zip(frames, references)):
        what = f"{where}, frame {k + 1}"
        assert atoms.numbers.tolist() == reference.numbers.tolist(), what
        # ASE writes eight decimals and the native text carries nine.
        assert np.abs(atoms.positions - reference.positions).max() < 1e-8, what
        if reference.pbc.any():
            # The cell vectors travel with five decimals.
            assert atoms.cell.array == pytest.approx(reference.cell.array, abs=1e-5), what
        else:
            assert not atoms.cell.any(), what


def qm9_footer(atoms, rng):
    frequencies = "\t".join("%.4f" % f for f in np.sort(rng.uniform(100, 3500, 3 * len(atoms) - 6)))
    formula = atoms.get_chemical_formula()
    return f"{frequencies}\nsmiles{len(atoms)}\tsmiles{len(atoms)}\t\nInChI=1S/{formula}\tInChI=1S/{formula}\n"


def test_qm9_style_records_give_only_their_atoms(tmp_path):
    ase_io = pytest.importorskip("ase.io")
    from ase.build import molecule
    rng = np.random.default_rng(9)
    names = ["CH4", "NH3", "H2O", "CH3CH2OH", "C6H6", "CH3COOH"]
    records, references = [], []
    for i, name in enumerate(names):
        atoms = molecule(name)
        atoms.positions += rng.uniform(-0.01, 0.01, atoms.positions.shape)
        atoms.set_initial_charges(rng.uniform(-0.5, 0.5, len(atoms)))
        # A count, a property line, rows with a charge column; then frequencies, SMILES, InChI.
        written = tmp_path / f"{name}.xyz"
        ase_io.write(written, atoms, format="extxyz", columns=["symbols", "positions", "initial_charges"],
                     write_info=False)
        references.append(ase_io.read(written))
        lines = written.read_text().splitlines(keepends=True)
        properties = "\t".join("%.6f" % v for v in rng.uniform(-50, 50, 15))
        lines[1] = f"gdb {i + 1}\t{properties}\t\n"
        records.append("".join(lines) + qm9_footer(atoms, rng))
    path = tmp_path / "qm9_records.xyz"
    path.write_text("".join(records))
    expect_same_frames(frames_of(path), references, "QM9-style records")


def extended_frames():
    from ase import Atoms
    from ase.build import bulk, fcc111, molecule
    rng = np.random.default_rng(7)
    silicon = bulk("Si", "diamond", a=5.43).repeat((2, 1, 1))
    silicon.rattle(0.05, seed=3)
    silicon.arrays["forces"] = rng.normal(size=(len(silicon), 3))
    triclinic = Atoms("NaClK", scaled_positions=rng.uniform(0, 1, (3, 3)),
                      cell=[[4.1, 0.2, -0.3], [0.7, 5.2, 0.4], [-0.6, 0.9, 6.3]], pbc=True)
    triclinic.set_initial_charges([1.0, -1.0, 1.0])
    triclinic.set_momenta(rng.normal(size=(3, 3)))
    triclinic.arrays["tag"] = np.array([3, 1, 2])
    slab = fcc111("Cu", size=(2, 2, 2), vacuum=5.0)
    molecule_in_a_box = molecule("CH3CH2OH")
    molecule_in_a_box.set_cell([10.0, 11.0, 12.0])
    return {
        "periodic crystal with forces": [silicon],
        "triclinic cell, charges, momenta, integer column": [triclinic],
        "slab periodic in two directions": [slab],
        "molecule with a cell but pbc F F F": [molecule_in_a_box],
        "molecule without a cell": [molecule("H2O")],
        "trajectory of all of them": [silicon, triclinic, slab, molecule_in_a_box, molecule("NH3")],
    }


def test_extended_xyz_as_ase_writes_it(tmp_path):
    ase_io = pytest.importorskip("ase.io")
    for k, (what, frames) in enumerate(extended_frames().items()):
        path = tmp_path / f"extended_{k}.xyz"
        ase_io.write(path, frames, format="extxyz")
        expect_same_frames(frames_of(path), ase_io.read(path, index=":"), what)


def test_extended_xyz_with_the_columns_in_another_order(tmp_path):
    ase_io = pytest.importorskip("ase.io")
    frames = extended_frames()["trajectory of all of them"]
    lines = []
    for atoms in frames:
        lattice = " ".join("%.10f" % v for v in atoms.cell.array.ravel())
        pbc = " ".join("T" if p else "F" for p in atoms.pbc)
        lines.append(f"{len(atoms)}\n")
        lines.append(f'Properties=pos:R:3:Z:I:1:species:S:1:mass:R:1 Lattice="{lattice}" pbc="{pbc}"\n')
        for symbol, number, p, m in zip(atoms.get_chemical_symbols(), atoms.numbers, atoms.positions,
                                        atoms.get_masses()):
            lines.append("%16.8f %16.8f %16.8f %4d %-3s %10.5f\n" % (p[0], p[1], p[2], number, symbol, m))
    path = tmp_path / "reordered.xyz"
    path.write_text("".join(lines))
    expect_same_frames(frames_of(path), ase_io.read(path, index=":"), "pos:R:3:Z:I:1:species:S:1:mass:R:1")


def gaussian_zmatrix(text):
    """The Z-matrix and its variables of a Gaussian input, without the lines before it."""
    lines = text.splitlines(keepends=True)
    for i, line in enumerate(lines):
        words = line.split()
        if len(words) == 2 and all(w.lstrip("-").isdigit() for w in words):
            return "".join(lines[i + 1:])
    raise AssertionError("no charge/multiplicity line in\n" + text)


def distances(positions):
    p = np.asarray(positions, dtype=float)
    return np.linalg.norm(p[:, None, :] - p[None, :, :], axis=-1)


@pytest.mark.parametrize("smiles", ["CCO", "CC(=O)N", "c1ccccc1O", "C1CCCCC1", "OCC(N)C(=O)O", "FC(F)(F)c1ccncc1"])
def test_gaussian_zmatrices_as_open_babel_writes_and_reads_them(tmp_path, smiles):
    pybel = pytest.importorskip("openbabel.pybel")
    mol = pybel.readstring("smi", smiles)
    mol.addh()
    # Open Babel's builder alone places the atoms; its force-field clean-up adds nothing here.
    pybel.ob.OBBuilder().Build(mol.OBMol)
    written = mol.write("gzmat")
    reference = pybel.readstring("gzmat", written)
    path = tmp_path / "molecule.zmt"
    path.write_text(gaussian_zmatrix(written))
    [atoms] = frames_of(path)
    assert atoms.numbers.tolist() == [a.atomicnum for a in reference.atoms]
    assert np.abs(distances(atoms.positions) - distances([a.coords for a in reference.atoms])).max() < 1e-4
