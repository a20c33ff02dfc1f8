#!/usr/bin/python3
"""gemmi's reading of a CIF for the benchmark: the document, then a small structure per block.
Usage: /usr/bin/python3 bench/cif/gemmi_read.py FILE"""
import sys

import gemmi

atoms = 0
for block in gemmi.cif.read(sys.argv[1]):
    atoms += len(gemmi.make_small_structure_from_block(block).sites)
print(atoms, "atoms")
