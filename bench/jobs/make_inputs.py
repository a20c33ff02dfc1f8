#!/usr/bin/python3
"""Writes the inputs of the -j benchmark into a folder:
  cif/   2000 small CIF files, one crystal each (P 21/c, 24 to 60 atoms in the asymmetric unit);
  sdf/   20 SD files of 5000 records each (bench/interchange/make_sdf.py, needs RDKit).
Usage: /usr/bin/python3 bench/jobs/make_inputs.py OUTDIR [CIF_COUNT=2000] [SDF_FILES=20] [RECORDS=5000]"""
import os
import random
import subprocess
import sys

out = sys.argv[1]
cif_count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
sdf_files = int(sys.argv[3]) if len(sys.argv) > 3 else 20
records = int(sys.argv[4]) if len(sys.argv) > 4 else 5000
rng = random.Random(11)
elements = ["C", "N", "O", "S", "H", "Cl"]

os.makedirs(os.path.join(out, "cif"), exist_ok=True)
for i in range(cif_count):
    atoms = rng.randint(24, 60)
    lines = [f"data_crystal_{i:04d}",
             f"_cell_length_a {rng.uniform(8, 20):.4f}", f"_cell_length_b {rng.uniform(8, 20):.4f}",
             f"_cell_length_c {rng.uniform(8, 20):.4f}", "_cell_angle_alpha 90",
             f"_cell_angle_beta {rng.uniform(92, 110):.2f}", "_cell_angle_gamma 90",
             "_symmetry_space_group_name_H-M 'P 21/c'", "loop_", "_atom_site_label", "_atom_site_type_symbol",
             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"]
    for k in range(atoms):
        e = rng.choice(elements)
        lines.append(f"{e}{k + 1} {e} {rng.random():.5f} {rng.random():.5f} {rng.random():.5f}")
    with open(os.path.join(out, "cif", f"crystal_{i:04d}.cif"), "w") as f:
        f.write("\n".join(lines) + "\n")

here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(out, "sdf"), exist_ok=True)
first = os.path.join(out, "sdf", "records_00.sdf")
if sdf_files > 0:
    subprocess.run(["/usr/bin/python3", os.path.join(here, "..", "interchange", "make_sdf.py"), first, str(records)],
                   check=True, stdout=subprocess.DEVNULL)
    text = open(first, "rb").read()
    for n in range(1, sdf_files):
        with open(os.path.join(out, "sdf", f"records_{n:02d}.sdf"), "wb") as f:
            f.write(text)
print(f"{cif_count} CIF files and {sdf_files} SD files of {records} records in {out}")
