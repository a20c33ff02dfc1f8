"""read(..., bonds=True): bonds, orders and formal charges for a file of coordinates only."""

import pytest

import qxext

Chem = pytest.importorskip("rdkit.Chem")
AllChem = pytest.importorskip("rdkit.Chem.AllChem")

MOLECULES = ["c1cc[nH+]cc1", "CC(=O)[O-]", "[NH3+]CC(=O)[O-]", "O=[N+]([O-])c1ccccc1", "CS(C)=O"]


def canonical(mol):
    return Chem.MolToSmiles(Chem.RemoveHs(mol), isomericSmiles=False)


@pytest.fixture
def coordinates_only(tmp_path):
    path = tmp_path / "molecules.xyz"
    with open(path, "w") as out:
        for smiles in MOLECULES:
            mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
            AllChem.EmbedMolecule(mol, randomSeed=3)
            conf = mol.GetConformer()
            out.write("%d\n%s\n" % (mol.GetNumAtoms(), smiles))
            for atom in mol.GetAtoms():
                p = conf.GetAtomPosition(atom.GetIdx())
                out.write("%s %.5f %.5f %.5f\n" % (atom.GetSymbol(), p.x, p.y, p.z))
    return path


def test_bonds_give_the_molecules_with_their_charges(coordinates_only):
    molecules = qxext.to_rdkit(coordinates_only, bonds=True)
    assert [canonical(m) for m in molecules] == [canonical(Chem.MolFromSmiles(s)) for s in MOLECULES]


def test_without_bonds_the_atoms_stay_unbonded(coordinates_only):
    molecules = qxext.to_rdkit(coordinates_only, sanitize=False, removeHs=False, bonds=False)
    assert [m.GetNumBonds() for m in molecules] == [0] * len(MOLECULES)


def test_to_rdkit_perceives_bonds_of_coordinate_formats_by_default(coordinates_only):
    molecules = qxext.to_rdkit(coordinates_only)
    assert [canonical(m) for m in molecules] == [canonical(Chem.MolFromSmiles(s)) for s in MOLECULES]
