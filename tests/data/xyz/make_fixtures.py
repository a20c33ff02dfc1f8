"""Writes the ASE-made xyz fixtures of this folder: run with /usr/bin/python3 (python3-ase)."""

from pathlib import Path

import numpy as np
from ase import Atoms
from ase.build import bulk, molecule
import ase.io

here = Path(__file__).resolve().parent

# Extended xyz as ASE writes it by default: a periodic crystal with a force column, a molecule
# without a cell (pbc="F F F"), and a slab periodic in two directions with an extra integer column.
silicon = bulk("Si", "diamond", a=5.43)
silicon.arrays["forces"] = np.array([[0.01, -0.02, 0.03], [-0.01, 0.02, -0.03]])
water = molecule("H2O")
slab = Atoms("CO", positions=[[0.5, 0.5, 1.0], [0.5, 0.5, 2.128]], cell=[[3.0, 0.0, 0.0], [0.0, 3.0, 0.0], [0.0, 0.0, 10.0]],
             pbc=[True, True, False])
slab.arrays["tag"] = np.array([1, 2])
ase.io.write(here / "ase_extended.xyz", [silicon, water, slab], format="extxyz")
