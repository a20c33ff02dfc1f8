#!/usr/bin/python3
"""Writes the ASE-made Q-Chem inputs of this folder (Debian package python3-ase).

Run from anywhere with the Debian interpreter: /usr/bin/python3 make_ase_fixtures.py
ASE's Q-Chem writer puts $rem before $molecule and writes each parameter as "KEY   VALUE".
ethanol_angstrom.in holds ASE's ethanol in angstrom; ethanol_bohr.in the same atoms with their
positions divided by ASE's bohr and INPUT_BOHR TRUE in $rem.
"""
import os
import shutil
import tempfile

from ase.build import molecule
from ase.calculators.qchem import QChem
from ase.units import Bohr

HERE = os.path.dirname(os.path.abspath(__file__))


def write(atoms, name, **parameters):
    folder = tempfile.mkdtemp()
    calc = QChem(label=os.path.join(folder, 'job'), method='b3lyp', basis='6-31G*', **parameters)
    calc.write_input(atoms, properties=['energy'])
    shutil.copy(os.path.join(folder, 'job.inp'), os.path.join(HERE, name))
    shutil.rmtree(folder)


ethanol = molecule('CH3CH2OH')
write(ethanol, 'ethanol_angstrom.in')
in_bohr = ethanol.copy()
in_bohr.positions = ethanol.positions / Bohr
write(in_bohr, 'ethanol_bohr.in', input_bohr='true')
