#!/usr/bin/python3
"""Writes obabel_geometry.txt: every fixture's atoms as Open Babel reads them (Debian package
python3-openbabel), an independent reading of the checkpoints' geometry. One line per fixture
("file N") followed by N lines "Z x y z" in angstrom."""
import glob
import os

from openbabel import openbabel

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, 'obabel_geometry.txt'), 'w') as out:
    for path in sorted(glob.glob(os.path.join(HERE, '*.fchk'))):
        conv = openbabel.OBConversion()
        conv.SetInFormat('fchk')
        mol = openbabel.OBMol()
        conv.ReadFile(mol, path)
        out.write('%s %d\n' % (os.path.basename(path), mol.NumAtoms()))
        for atom in openbabel.OBMolAtomIter(mol):
            out.write('%d %.10f %.10f %.10f\n' % (atom.GetAtomicNum(), atom.GetX(), atom.GetY(), atom.GetZ()))
