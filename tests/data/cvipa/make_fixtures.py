#!/usr/bin/env python3
"""Writes the concatenated-file and list fixtures from real emitted text.

The input sections are the plug-in's own native text of two xyz structures; the archive of the
water molecule is the one the checkpoint conversion writes for tests/data/fchk/water_rhf_sto3g.fchk;
the property sections and the ammonia archive are written here. Run from the source tree after a
build:  python3 tests/data/cvipa/make_fixtures.py build/bin/qxext
"""
import pathlib
import subprocess
import sys
import tempfile

here = pathlib.Path(__file__).resolve().parent
data = here.parent
cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/qxext"

XYZ = """3
water one
O 0.0 0.0 0.117
H 0.0 0.757 -0.467
H 0.0 -0.757 -0.467
4
ammonia
N 0 0 0.1
H 0.94 0 -0.27
H -0.47 0.81 -0.27
H -0.47 -0.81 -0.27
"""


def convert(path):
    return subprocess.run([cli, "convert", str(path)], check=True, capture_output=True).stdout.decode()


with tempfile.TemporaryDirectory() as tmp:
    xyz = pathlib.Path(tmp) / "two.xyz"
    xyz.write_text(XYZ)
    emitted = convert(xyz)
structures = [" SOPT MMFF\n" + s for s in emitted.split(" SOPT MMFF\n")[1:]]

fchk_text = convert(data / "fchk" / "water_rhf_sto3g.fchk")
water_archive = fchk_text.split("BEGIN_ARCHIVE\n", 1)[1].split("END_ARCHIVE\n", 1)[0]

water_properties = """BEGINPROPARC
 properties of water one
PROP VALUE ORIGINAL_ATOM_COUNT = 3
PROP VALUE ORIGINAL_COORDS BYATOM 3
   0.000000000   0.000000000   0.120000000
   0.000000000   0.750000000  -0.470000000
   0.000000000  -0.750000000  -0.470000000
END
PROP STRING:STATIC METHOD = "RHF/STO-3G"
PROP VALUE ENERGY = -74.9659011
PROP VALUE CHARGES BYATOM 1
-0.36
0.18
0.18
END
DIPOLE
0.0 0.0 0.6
ENDPROPARC
"""

ammonia_properties = """BEGINPROPARC
 properties of ammonia
PROP VALUE ENERGY = -55.45
ENDPROPARC
"""

ammonia_archive = """ ammonia archive
 written by hand
   4   0   0   0   0   1
GEOMETRY
  7  0.0  0.0  0.19
  1  1.78  0.0 -0.51
  1 -0.89  1.53 -0.51
  1 -0.89 -1.53 -0.51
ENERGY
 -55.45
"""

cvipa = (structures[0] + "ENDINPUT\n" + water_properties + water_archive + "ENDARCH\n" +
         structures[1] + "ENDINPUT\n" + ammonia_properties + ammonia_archive + "ENDARCH\n")
(here / "water_ammonia.cvipa").write_text(cvipa)

names = ["water one", "ammonia, pyramidal"]
cvlist = "\n\n" + "".join("BEGINCORVANE " + n + "\n" + s for n, s in zip(names, structures))
(data / "cvlist" / "two_molecules.cvlist").write_text(cvlist)
(data / "cvlist" / "two_molecules.expected").write_text(emitted)
