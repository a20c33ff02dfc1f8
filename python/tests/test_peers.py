"""RDKit molecules and ASE atoms from the plug-in's text, checked against the peers' own readers."""

import sys

import pytest

import qxext
from qxext._native import parse_native
from support import flat, CHECKOUT, DATA, WATER, skip_if_not_built, xyz_atoms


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


@pytest.mark.parametrize("path, formulas", [
    (WATER, ["H2O", "H2O"]),
    (CHECKOUT / "tests" / "data" / "zmt" / "water.zmt", ["H2O"]),
])
@pytest.mark.parametrize("sanitize, removeHs", [(True, True), (True, False), (False, False)])
def test_rdkit_adds_no_hydrogens_to_atoms_without_bonds(path, formulas, sanitize, removeHs):
    Chem = pytest.importorskip("rdkit.Chem")
    from rdkit.Chem.rdMolDescriptors import CalcMolFormula
    molecules = strictly(qxext.to_rdkit, path, sanitize=sanitize, removeHs=removeHs, bonds=False)
    for mol in molecules:
        mol.UpdatePropertyCache(strict=False)
    assert [CalcMolFormula(m) for m in molecules] == formulas
    assert [m.GetNumAtoms() for m in molecules] == [3] * len(formulas)
    # By default the bonds of these coordinates are perceived: water, whatever RDKit folds.
    bonded = strictly(qxext.to_rdkit, path, sanitize=sanitize, removeHs=removeHs)
    for mol in bonded:
        mol.UpdatePropertyCache(strict=False)
    assert [CalcMolFormula(m) for m in bonded] == formulas


def sdf_of(tmp_path, smiles, setup):
    Chem = pytest.importorskip("rdkit.Chem")
    from rdkit.Chem import AllChem
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=11)
    setup(mol)
    path = tmp_path / "record.sdf"
    writer = Chem.SDWriter(str(path))
    writer.write(mol)
    writer.close()
    return path, mol


def test_a_charged_sdf_record_keeps_its_charges_through_to_rdkit(tmp_path):
    # Glycine as a zwitterion: the charges must survive, or N with four bonds fails sanitising.
    path, original = sdf_of(tmp_path, "[NH3+]CC(=O)[O-]", lambda mol: None)
    [mol] = strictly(qxext.to_rdkit, path, removeHs=False)
    assert mol is not None
    assert [a.GetFormalCharge() for a in mol.GetAtoms()] == [a.GetFormalCharge() for a in original.GetAtoms()]


def test_an_isotope_of_an_sdf_record_comes_through_to_rdkit(tmp_path):
    path, original = sdf_of(tmp_path, "CC(=O)O", lambda mol: mol.GetAtomWithIdx(1).SetIsotope(13))
    [mol] = strictly(qxext.to_rdkit, path, removeHs=False)
    assert [a.GetIsotope() for a in mol.GetAtoms()] == [a.GetIsotope() for a in original.GetAtoms()]


def test_sd_data_items_become_molecule_properties(tmp_path):
    pytest.importorskip("rdkit")
    path, _ = sdf_of(tmp_path, "CCO", lambda mol: (mol.SetProp("_Name", "ethanol"), mol.SetProp("source", "rdkit")))
    [mol] = strictly(qxext.to_rdkit, path)
    assert (mol.GetProp("_Name"), mol.GetProp("source")) == ("ethanol", "rdkit")
    # An MM3 file's heat of formation and its options travel as data items of the SDF text.
    first, second = strictly(qxext.to_rdkit, CHECKOUT / "tests" / "data" / "mm3" / "two_jobs.mm3")
    assert {k: first.GetProp(k) for k in ("MM4_POPI", "EXPT_HOF")} == {"MM4_POPI": "1.500000",
                                                                      "EXPT_HOF": "-25.950000"}
    assert not second.HasProp("EXPT_HOF")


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


def same_sites(atoms, reference):
    """True when each atom of one matches an atom of the same element of the other, in
    fractional coordinates modulo the lattice (1e-4), one to one."""
    import numpy as np
    ours, theirs = atoms.get_scaled_positions(wrap=True), reference.get_scaled_positions(wrap=True)
    unused = list(range(len(reference)))
    for number, f in zip(atoms.numbers, ours):
        for k in unused:
            d = theirs[k] - f
            if reference.numbers[k] == number and np.abs(d - np.round(d)).max() < 1e-4:
                unused.remove(k)
                break
        else:
            return False
    return not unused


# The fixtures are written by data/make_crystals.py: an asymmetric unit with all the operators
# of its group, an atom on a special position in each. F m -3 m has 192 operators, more than the
# 120 the native text keeps.
@pytest.mark.parametrize("name, atoms_in_cell", [
    ("li2o_fm3m.cif", 12),
    ("fecl_p21c.cif", 10),
    ("mos2_p63mmc.cif", 6),
    ("triclinic_p1.cif", None),
])
def test_ase_atoms_fill_the_unit_cell_as_ase_reads_it(name, atoms_in_cell):
    ase_io = pytest.importorskip("ase.io")
    path = DATA / name
    [atoms] = strictly(qxext.to_ase, path)
    reference = ase_io.read(path)
    assert atoms.get_chemical_formula() == reference.get_chemical_formula()
    if atoms_in_cell is not None:
        assert len(atoms) == atoms_in_cell
    assert atoms.pbc.all()
    assert atoms.cell.cellpar() == pytest.approx(reference.cell.cellpar(), abs=1e-3)
    assert same_sites(atoms, reference)
    # Inside the cell.
    assert ((atoms.get_scaled_positions(wrap=False) > -1e-9) & (atoms.get_scaled_positions(wrap=False) < 1)).all()


def test_an_operator_list_that_is_not_a_group_is_used_as_it_is():
    import numpy as np
    from qxext._crystal import fill_cell
    # A rotation by an angle that is no rational part of a turn generates no finite group.
    numbers, positions = fill_cell([6], [(1.0, 0.5, 0.25)], (0, 0, 0), np.eye(3) * 4,
                                   ["x, y, z", "0.6x-0.8y, 0.8x+0.6y, z"])
    assert numbers == [6, 6]
    assert flat(positions.tolist()) == pytest.approx([1.0, 0.5, 0.25, 0.2, 1.1, 0.25])


@pytest.mark.parametrize("text, rotation, translation", [
    ("x, y, z", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]),
    ("-x+1/2, y+1/2, -z+1/2", [[-1, 0, 0], [0, 1, 0], [0, 0, -1]], [0.5, 0.5, 0.5]),
    ("x-y,x,z+1/6", [[1, -1, 0], [1, 0, 0], [0, 0, 1]], [0, 0, 1 / 6]),
    ("'1/2+X, -Y, 0.25-Z'", [[1, 0, 0], [0, -1, 0], [0, 0, -1]], [0.5, 0, 0.25]),
])
def test_symmetry_operators_are_parsed(text, rotation, translation):
    from qxext._crystal import parse_operator
    r, t = parse_operator(text)
    assert r.tolist() == rotation
    assert t.tolist() == pytest.approx(translation)


@pytest.mark.parametrize("text", ["x, y", "x, y, w", "x, , z", "x, y, z+"])
def test_malformed_symmetry_operators_are_refused(text):
    from qxext._crystal import parse_operator
    with pytest.raises(ValueError):
        parse_operator(text)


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
