"""RDKit molecules and ASE atoms from the plug-in's text, checked against the peers' own readers."""

import sys

import pytest

import qxext
from qxext._native import parse_native
from support import flat, DATA, WATER, skip_if_not_built, xyz_atoms


def strictly(function, *args, **kw):
    try:
        return function(*args, strict=True, **kw)
    except qxext.ReadError as error:
        skip_if_not_built(error)


def test_rdkit_molecules_from_the_sdf_text():
    pytest.importorskip("rdkit")
    molecules = strictly(qxext.to_rdkit, WATER, removeHs=False)
    assert len(molecules) == 2
    for mol, (numbers, positions) in zip(molecules, xyz_atoms(WATER)):
        assert [a.GetAtomicNum() for a in mol.GetAtoms()] == numbers
        assert flat(mol.GetConformer().GetPositions().tolist()) == pytest.approx(flat(positions), abs=1e-4)
    assert molecules[1].GetProp("_Name") == "second water"


def test_rdkit_reads_the_mol2_text():
    Chem = pytest.importorskip("rdkit.Chem")
    structures = strictly(lambda **kw: list(qxext.read(WATER, to="mol2", **kw)))
    for s, (numbers, positions) in zip(structures, xyz_atoms(WATER)):
        mol = Chem.MolFromMol2Block(s.text, removeHs=False)
        assert mol is not None, s.text
        assert [a.GetAtomicNum() for a in mol.GetAtoms()] == numbers
        assert flat(mol.GetConformer().GetPositions().tolist()) == pytest.approx(flat(positions), abs=1e-4)


def test_rdkit_molecules_keep_bonds_of_an_sdf_file(tmp_path):
    Chem = pytest.importorskip("rdkit.Chem")
    from rdkit.Chem import AllChem
    path = tmp_path / "peers.sdf"
    writer = Chem.SDWriter(str(path))
    originals = []
    for smiles in ["CCO", "c1ccccc1C(=O)O", "C#N"]:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        AllChem.EmbedMolecule(mol, randomSeed=7)
        writer.write(mol)
        originals.append(mol)
    writer.close()
    molecules = strictly(qxext.to_rdkit, path)
    assert [Chem.MolToSmiles(m) for m in molecules] == [Chem.MolToSmiles(Chem.RemoveHs(m)) for m in originals]
    unsanitized = strictly(qxext.to_rdkit, path, sanitize=False, removeHs=False)
    assert [m.GetNumAtoms() for m in unsanitized] == [m.GetNumAtoms() for m in originals]


def test_ase_atoms_without_a_cell():
    pytest.importorskip("ase")
    frames = qxext.to_ase(WATER, strict=True)
    assert len(frames) == 2
    for atoms, (numbers, positions) in zip(frames, xyz_atoms(WATER)):
        assert atoms.numbers.tolist() == numbers
        assert flat(atoms.positions.tolist()) == pytest.approx(flat(positions), abs=1e-9)
        assert not atoms.pbc.any() and not atoms.cell.any()
    assert frames[0].info == {"name": "water", "charge": 0, "multiplicity": 1}


def test_ase_atoms_with_the_cell_of_a_cif_file():
    ase_io = pytest.importorskip("ase.io")
    path = DATA / "triclinic_p1.cif"
    [atoms] = strictly(qxext.to_ase, path)
    reference = ase_io.read(path)
    assert atoms.numbers.tolist() == reference.numbers.tolist()
    assert atoms.pbc.all()
    # The cell vectors travel with five decimals; lengths, angles and fractional coordinates do
    # not depend on how the cell is oriented.
    assert atoms.cell.cellpar() == pytest.approx(reference.cell.cellpar(), abs=1e-3)
    assert atoms.get_scaled_positions() == pytest.approx(reference.get_scaled_positions(), abs=1e-5)
    assert atoms.info["spacegroup"] == "P 1"
    assert atoms.info["symmetry_operators"] == ["x, y, z"]


def test_native_cell_block_is_parsed():
    text = (" SOPT MMFF\nENDCART\n-1 2\n 6   0.000000000   0.000000000   0.000000000\n"
            " 8   1.200000000   0.000000000   0.000000000\nENDCART\nFROZEN\nENDFROZEN\n"
            "BEGINCOMMENTS\n UNITCELL\nENDCOMMENTS\nUNITCELL\n      0.50000      0.00000      0.00000\n"
            "      4.00000      0.00000      0.00000\n      0.00000      5.00000      0.00000\n"
            "      1.00000      0.00000      6.00000\n   0   1\n   0   1\n   0   1\n P 21/c\n"
            "x, y, z\n-x, y+1/2, -z+1/2\n\nENDUNITCELL\n")
    native = parse_native(text)
    assert (native.charge, native.multiplicity, native.numbers) == (-1, 2, [6, 8])
    assert native.positions == [(0.0, 0.0, 0.0), (1.2, 0.0, 0.0)]
    assert native.cell.origin == (0.5, 0.0, 0.0)
    assert native.cell.vectors == [(4.0, 0.0, 0.0), (0.0, 5.0, 0.0), (1.0, 0.0, 6.0)]
    assert native.cell.space_group == "P 21/c"
    assert native.cell.symmetry_operators == ["x, y, z", "-x, y+1/2, -z+1/2"]


@pytest.mark.parametrize("function, module, package", [
    (qxext.to_rdkit, "rdkit.Chem", "python3-rdkit"),
    (qxext.to_ase, "ase", "python3-ase"),
])
def test_a_missing_peer_is_named(monkeypatch, function, module, package):
    monkeypatch.setitem(sys.modules, module, None)
    with pytest.raises(ImportError, match=package):
        function(WATER)
