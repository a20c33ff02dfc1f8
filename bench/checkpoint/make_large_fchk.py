#!/usr/bin/python3
"""Writes a large, valid formatted checkpoint for the conversion benchmark: the cc-pVDZ water of
tests/data/fchk/water_mp2_ccpvdz.fchk repeated K times on a grid (24 basis functions each), with
random orbitals and densities of the right sizes. K = 40 gives 960 basis functions.

usage: make_large_fchk.py K OUTPUT
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..', '..', 'tests', 'data', 'fchk', 'water_mp2_ccpvdz.fchk')


def sections(path):
    lines = open(path).read().split('\n')
    out, i = {}, 2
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
            out[label] = [float(v) if kind == 'R' else int(v) for v in values]
        else:
            out[label] = float(rest[0]) if kind == 'R' else int(rest[0])
    return out


def main():
    k, output = int(sys.argv[1]), sys.argv[2]
    s = sections(SOURCE)
    random.seed(7)
    nat, nbf = 3 * k, 24 * k
    coords, numbers, types, prims, shell_atoms, exps, coefs = [], [], [], [], [], [], []
    for m in range(k):
        dx, dy, dz = 6.0 * (m % 4), 6.0 * ((m // 4) % 4), 6.0 * (m // 16)
        for a in range(3):
            x, y, z = s['Current cartesian coordinates'][3 * a:3 * a + 3]
            coords += [x + dx, y + dy, z + dz]
        numbers += s['Atomic numbers']
        types += s['Shell types']
        prims += s['Number of primitives per shell']
        shell_atoms += [a + 3 * m for a in s['Shell to atom map']]
        exps += s['Primitive exponents']
        coefs += s['Contraction coefficients']
    energies = sorted(random.uniform(-20, 5) for _ in range(nbf))
    tri = nbf * (nbf + 1) // 2

    def rnd(n):
        return (random.uniform(-1, 1) for _ in range(n))

    with open(output, 'w') as f:
        def scalar(label, kind, v):
            f.write('%-40s   %s     %s\n' % (label, kind, ('%12d' % v) if kind == 'I' else ('%22.15E' % v)))

        def array(label, kind, values):
            values = list(values) if not isinstance(values, list) else values
            f.write('%-40s   %s   N=%12d\n' % (label, kind, len(values)))
            per, fmt = (6, '%12d') if kind == 'I' else (5, '%16.8E')
            for i in range(0, len(values), per):
                f.write(''.join(fmt % v for v in values[i:i + per]) + '\n')

        f.write('water cluster, %d molecules\n' % k)
        f.write('%-10s%-30s%-30s\n' % ('SP', 'RMP2-FC', 'cc-pVDZ'))
        scalar('Number of atoms', 'I', nat)
        scalar('Charge', 'I', 0)
        scalar('Multiplicity', 'I', 1)
        scalar('Number of electrons', 'I', 10 * k)
        scalar('Number of alpha electrons', 'I', 5 * k)
        scalar('Number of beta electrons', 'I', 5 * k)
        scalar('Number of basis functions', 'I', nbf)
        array('Atomic numbers', 'I', numbers)
        array('Nuclear charges', 'R', [float(z) for z in numbers])
        array('Current cartesian coordinates', 'R', coords)
        scalar('Number of contracted shells', 'I', len(types))
        scalar('Highest angular momentum', 'I', 2)
        scalar('Largest degree of contraction', 'I', 8)
        scalar('Number of primitive shells', 'I', len(exps))
        array('Shell types', 'I', types)
        array('Number of primitives per shell', 'I', prims)
        array('Shell to atom map', 'I', shell_atoms)
        array('Primitive exponents', 'R', exps)
        array('Contraction coefficients', 'R', coefs)
        scalar('SCF Energy', 'R', -76.0 * k)
        scalar('Total Energy', 'R', -76.2 * k)
        array('Alpha Orbital Energies', 'R', energies)
        array('Alpha MO coefficients', 'R', rnd(nbf * nbf))
        array('Total SCF Density', 'R', rnd(tri))
        array('Total MP2 Density', 'R', rnd(tri))


main()
