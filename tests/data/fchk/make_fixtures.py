#!/usr/bin/python3
"""Writes the formatted-checkpoint fixtures of this folder with Psi4 (Debian package psi4).

Run from anywhere with the Debian interpreter: /usr/bin/python3 make_fixtures.py
Psi4 1.3 writes its reals with a lower-case e, no "SCF Energy" and no force constants; the
frequency fixture gets its "Cartesian Force Constants" section appended from Psi4's Hessian.
"""
import os
import sys

sys.path.insert(0, '/usr/lib/x86_64-linux-gnu')
import psi4  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
os.chdir('/tmp')  # Psi4 leaves a timer file in the working folder
psi4.set_memory('500 MB')
psi4.core.set_output_file(os.path.join('/tmp', 'qx_fchk_fixtures.out'), False)
psi4.set_num_threads(2)

WATER = """
0 1
O 0.000000 0.000000 0.117790
H 0.000000 0.755453 -0.471161
H 0.000000 -0.755453 -0.471161
symmetry c1
no_reorient
no_com
"""

METHYLENE = """
0 3
C 0.000000 0.000000 0.105000
H 0.000000 0.990000 -0.315000
H 0.000000 -0.990000 -0.315000
symmetry c1
no_reorient
no_com
"""


def write(wfn, name):
    path = os.path.join(HERE, name)
    psi4.fchk(wfn, path)
    return path


def run(name, geometry, options, method, driver=psi4.energy):
    psi4.core.clean()
    psi4.core.clean_options()
    psi4.geometry(geometry)
    psi4.set_options(dict({'scf_type': 'pk'}, **options))
    result = driver(method, return_wfn=True)
    return write(result[1], name), result[1]


# Closed shell, minimal basis.
run('water_rhf_sto3g.fchk', WATER, {'basis': 'sto-3g'}, 'scf')
# Open shell (triplet) with Cartesian d shells.
run('ch2_uhf_631gs_cart.fchk', METHYLENE, {'basis': '6-31g*', 'reference': 'uhf', 'puream': False}, 'scf')
# Correlated density with pure d shells: an MP2 gradient leaves the relaxed density on the
# wavefunction (density fitted), which the checkpoint writer stores as "Total CC Density".
run('water_mp2_ccpvdz.fchk', WATER, {'basis': 'cc-pvdz', 'scf_type': 'df', 'mp2_type': 'df'}, 'mp2',
    driver=psi4.gradient)

# Frequency job: the SCF Hessian appended as the packed lower triangle.
path, wfn = run('water_freq_sto3g.fchk', WATER, {'basis': 'sto-3g'}, 'scf', driver=psi4.hessian)
hessian = wfn.hessian().np
n = hessian.shape[0]
values = [hessian[i][j] for i in range(n) for j in range(i + 1)]
with open(path, 'a') as f:
    f.write('%-40s   R   N=%12d\n' % ('Cartesian Force Constants', len(values)))
    for k in range(0, len(values), 5):
        f.write(''.join('%16.8E' % v for v in values[k:k + 5]) + '\n')
