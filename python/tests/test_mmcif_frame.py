"""mmCIF crystals through to_ase: the cell and the scaled positions of the file's own atoms agree
with gemmi's reading of the same files (tests/data/cif/mmcif_*.cif, non-orthogonal cells written
with gemmi by tests/formats/cif/make_mmcif_fixtures.py); one Atoms per model."""
from pathlib import Path

import numpy as np
import pytest

import qxext

DATA = Path(__file__).resolve().parents[2] / "tests" / "data" / "cif"


@pytest.mark.parametrize("name", ["mmcif_monoclinic.cif", "mmcif_hexagonal.cif", "mmcif_triclinic.cif"])
def test_cell_and_scaled_positions_agree_with_gemmi(name):
    gemmi = pytest.importorskip("gemmi")
    pytest.importorskip("ase")
    structure = gemmi.read_structure(str(DATA / name))
    structure.remove_alternative_conformations()
    frames = qxext.to_ase(str(DATA / name), strict=True)
    assert len(frames) == len(structure)
    cell = structure.cell
    lengths = [cell.a, cell.b, cell.c]
    angles = [cell.alpha, cell.beta, cell.gamma]
    for atoms, model in zip(frames, structure):
        assert np.allclose(atoms.cell.cellpar(), lengths + angles, atol=1e-4), name
        expected = [cell.fractionalize(c.atom.pos).tolist() for c in model.all()]
        # The file's own atoms come first, where the file puts them; images of the symmetry
        # operators follow.
        scaled = atoms.cell.scaled_positions(atoms.positions[: len(expected)] - atoms.info.get("cell_origin", np.zeros(3)))
        assert np.abs(scaled - np.array(expected)).max() < 1e-4, name
        assert [a.element.atomic_number for a in (c.atom for c in model.all())] == atoms.numbers[: len(expected)].tolist()
