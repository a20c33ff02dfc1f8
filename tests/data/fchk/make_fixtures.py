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


COUNTS = []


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
    COUNTS.append((name, result[1]))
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


def sections(path):
    """The checkpoint's sections: label -> (type letter, scalar text or list of value texts)."""
    lines = open(path).read().split('\n')
    out, order, i = {}, [], 2
    while i < len(lines):
        line = lines[i]
        i += 1
        if len(line) < 45 or line[43] not in 'IR':
            continue
        label, kind, rest = line[:43].strip(), line[43], line[44:].split()
        if rest and rest[0] == 'N=':
            n, values = int(rest[1]), []
            while len(values) < n:
                values += lines[i].split()
                i += 1
            out[label] = (kind, values)
        else:
            out[label] = (kind, rest[0])
        order.append(label)
    return out, order


def gaussian_shaped(source, name):
    """The closed-shell STO-3G water rewritten the way Gaussian writes it: its job line, upper-case
    E, both energies, and the oxygen's 2s and 2p shells (same exponents) merged into one S=P shell."""
    s, order = sections(source)
    types = [int(v) for v in s['Shell types'][1]]
    counts = [int(v) for v in s['Number of primitives per shell'][1]]
    atoms = [int(v) for v in s['Shell to atom map'][1]]
    exps, coefs = s['Primitive exponents'][1], s['Contraction coefficients'][1]
    # Shells: O 1s, O 2s, O 2p, H 1s, H 1s -> O 1s, O 2sp, H 1s, H 1s.
    assert types == [0, 0, 1, 0, 0] and exps[3:6] == exps[6:9]
    first = [0, 3, 6, 9, 12]
    new_types, new_counts, new_atoms, new_exps, new_s, new_p = [], [], [], [], [], []
    for k in range(5):
        if k == 2:
            continue
        new_types.append(-1 if k == 1 else types[k])
        new_counts.append(counts[k])
        new_atoms.append(atoms[k])
        for j in range(counts[k]):
            new_exps.append(exps[first[k] + j])
            new_s.append(coefs[first[k] + j])
            new_p.append(coefs[first[2] + j] if k == 1 else '0.0')
    s['Shell types'] = ('I', [str(v) for v in new_types])
    s['Number of primitives per shell'] = ('I', [str(v) for v in new_counts])
    s['Shell to atom map'] = ('I', [str(v) for v in new_atoms])
    s['Number of contracted shells'] = ('I', str(len(new_types)))
    s['Number of primitive shells'] = ('I', str(len(new_exps)))
    s['Primitive exponents'] = ('R', new_exps)
    s['Contraction coefficients'] = ('R', new_s)
    s['P(S=P) Contraction coefficients'] = ('R', new_p)
    s['SCF Energy'] = s['Total Energy']
    order.insert(order.index('Contraction coefficients') + 1, 'P(S=P) Contraction coefficients')
    order.insert(order.index('Total Energy'), 'SCF Energy')
    del s['Coordinates of each shell']
    order.remove('Coordinates of each shell')
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('water RB3LYP/STO-3G written in the Gaussian layout\n')
        f.write('%-10s%-30s%-30s\n' % ('FOpt', 'RB3LYP', 'STO-3G'))
        for label in order:
            kind, value = s[label]
            if isinstance(value, list):
                f.write('%-40s   %s   N=%12d\n' % (label, kind, len(value)))
                per, fmt = (6, '%12d') if kind == 'I' else (5, '%16.8E')
                for k in range(0, len(value), per):
                    conv = int if kind == 'I' else float
                    f.write(''.join(fmt % conv(v) for v in value[k:k + per]) + '\n')
            elif kind == 'I':
                f.write('%-40s   I     %12d\n' % (label, int(value)))
            else:
                f.write('%-40s   R     %22.15E\n' % (label, float(value)))


gaussian_shaped(os.path.join(HERE, 'water_rhf_sto3g.fchk'), 'water_gaussian_layout.fchk')


def relaxed_scan(source, name):
    """A relaxed scan's checkpoint: the Gaussian-layout water under the job type "Scan", which the
    conversion refuses; every section after the job line is the source's."""
    lines = open(source).read().split('\n')
    lines[0] = 'water RB3LYP/STO-3G relaxed scan in the Gaussian layout'
    lines[1] = '%-10s%-30s%-30s' % ('Scan', 'RB3LYP', 'STO-3G')
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('\n'.join(lines))


relaxed_scan(os.path.join(HERE, 'water_gaussian_layout.fchk'), 'water_relaxed_scan.fchk')

# What the program that wrote each file knows about it, for the tests: atoms, basis functions,
# orbitals, shells, primitives.
with open(os.path.join(HERE, 'psi4_counts.txt'), 'w') as f:
    for name, wfn in COUNTS:
        basis = wfn.basisset()
        f.write('%s %d %d %d %d %d\n' % (name, wfn.molecule().natom(), wfn.nso(), wfn.nmo(), basis.nshell(),
                                         basis.nprimitive()))
