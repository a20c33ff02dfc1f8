"""Hostile input shapes per format type, for the memory and time bounds (bench/hostile/run.py).

Every shape is a function of a size n that returns the file's bytes; the file grows linearly in
n. The shapes are what careless writers and attackers produce: huge declared counts with little
behind them, very long lines, many tiny structures, one huge structure, many labels, bonds,
blocks and items, and the per-format constructs that make a reader look back or ahead.
"""


def _lines(rows):
    return ("\n".join(rows) + "\n").encode()


# ---- 1: host list ----------------------------------------------------------------------------

def list_one_structure(n):
    return _lines(["BEGINCORVANE big", " SOPT MMFF", "big", "0 1"] +
                  [" 6   %d.0 0.0 0.0" % i for i in range(n)] + ["ENDCART"])


def list_many_structures(n):
    return _lines(["BEGINCORVANE m%d\n x\nENDCART" % i for i in range(n // 3)])


def list_long_lines(n):
    return _lines(["BEGINCORVANE long", "x" * (8 * n)])


def list_many_markers(n):
    return _lines(["BEGINCORVANE a"] * n)


# ---- 2: mol2 -----------------------------------------------------------------------------------

def mol2_one_molecule(n):
    atoms = ["%d C%d %d.0 0.0 0.0 C.3" % (i + 1, i + 1, i) for i in range(n)]
    bonds = ["%d %d %d 1" % (i + 1, i + 1, i + 2) for i in range(n - 1)]
    return _lines(["@<TRIPOS>MOLECULE", "big", "%d %d" % (n, n - 1), "@<TRIPOS>ATOM"] + atoms +
                  ["@<TRIPOS>BOND"] + bonds)


def mol2_many_molecules(n):
    one = "@<TRIPOS>MOLECULE\nm\n2 1\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n2 O 1 0 0 O.2\n@<TRIPOS>BOND\n1 1 2 2"
    return _lines([one] * (n // 8))


def mol2_huge_counts(n):
    one = "@<TRIPOS>MOLECULE\nm\n2147483647 2147483647\n@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n@<TRIPOS>BOND\n1 1 1 1"
    return _lines([one] * (n // 8))


def mol2_empty_atom_lines(n):
    # Every line of the atom block is an atom, even an empty one: the most atoms per byte.
    return _lines(["@<TRIPOS>MOLECULE", "m", "%d 0" % n, "@<TRIPOS>ATOM"] + [""] * n)


def mol2_same_names(n):
    return _lines(["@<TRIPOS>MOLECULE", "m", "%d 0" % n, "@<TRIPOS>ATOM"] +
                  ["%d C 0 0 0 C.3" % (i + 1) for i in range(n)])


def mol2_long_lines(n):
    return _lines(["@<TRIPOS>MOLECULE", "x" * (4 * n), "1 0", "@<TRIPOS>ATOM", "1 C 0 0 0 C.3 " + "y" * (4 * n)])


def mol2_many_bonds(n):
    atoms = ["%d C%d %d.0 0.0 0.0 C.3" % (i + 1, i + 1, i) for i in range(10)]
    bonds = ["%d %d %d 1" % (i + 1, 1 + i % 10, 1 + (i * 7 + 1) % 10) for i in range(n)]
    return _lines(["@<TRIPOS>MOLECULE", "m", "10 %d" % n, "@<TRIPOS>ATOM"] + atoms + ["@<TRIPOS>BOND"] + bonds)


# ---- 3: MacroModel -----------------------------------------------------------------------------

def _mmd_atom(i, n):
    partner = i + 2 if i + 2 <= n else 0
    return " %d %d 1 0 0 0 0 0 0 0 0 0 0 %d.0 0.0 0.0 0 0 0.0 0.0 x C%d" % (3, partner, i, i + 1)


def mmd_one_structure(n):
    return _lines([" %d [big," % n] + [_mmd_atom(i, n) for i in range(n)])


def mmd_many_structures(n):
    return _lines([" 2 [m,\n%s\n%s" % (_mmd_atom(0, 2), _mmd_atom(1, 2))] * (n // 4))


def mmd_huge_counts(n):
    return _lines([" 2000000000 [huge,"] + [_mmd_atom(i, 2000000000) for i in range(n)])


def mmd_empty_lines(n):
    return _lines([" %d [e," % n] + ["x"] * n)


# ---- 4: CIF ------------------------------------------------------------------------------------

_CELL = ["_cell_length_a 10", "_cell_length_b 11", "_cell_length_c 12", "_cell_angle_alpha 90",
         "_cell_angle_beta 100", "_cell_angle_gamma 90", "_symmetry_space_group_name_H-M 'P 1 21/c 1'"]


def cif_many_atoms(n):
    return _lines(["data_big"] + _CELL + ["loop_", "_atom_site_label", "_atom_site_type_symbol",
                                         "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"] +
                  ["C%d C 0.%d 0.5 0.5" % (i, i % 10) for i in range(n)])


def cif_many_bonds(n):
    atoms = max(2, n // 4)
    return _lines(["data_comp", "loop_", "_chem_comp_atom.comp_id", "_chem_comp_atom.atom_id",
                   "_chem_comp_atom.type_symbol", "_chem_comp_atom.model_Cartn_x",
                   "_chem_comp_atom.model_Cartn_y", "_chem_comp_atom.model_Cartn_z"] +
                  ["X A%d C %d.0 0 0" % (i, i) for i in range(atoms)] +
                  ["loop_", "_chem_comp_bond.atom_id_1", "_chem_comp_bond.atom_id_2", "_chem_comp_bond.value_order"] +
                  ["A%d A%d SING" % (i % atoms, (i * 31 + 1) % atoms) for i in range(n)])


def cif_many_blocks(n):
    return _lines(["data_b%d\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_Cartn_x\n"
                   "_atom_site_Cartn_y\n_atom_site_Cartn_z\nC1 0 0 0" % i for i in range(n // 8)])


def cif_empty_blocks(n):
    return _lines(["data_e%d" % i for i in range(n)] + ["data_last", "_atom_site_Cartn_x 1", "_atom_site_Cartn_z 1"])


def cif_stray_words(n):
    # Words outside any item: each one is reported on standard output with its line.
    return _lines(["data_s"] + [" ".join(["w"] * 500) for _ in range(max(1, n // 500))])


def cif_long_text(n):
    return _lines(["data_t", "_audit_creation_method", ";"] + ["z" * 1000] * max(1, n // 1000) + [";",
                  "_atom_site_Cartn_x 1", "_atom_site_Cartn_z 1"])


def cif_many_notes(n):
    return _lines(["data_n"] + ["_audit_item%d v%d" % (i, i) for i in range(n)] +
                  ["_atom_site_Cartn_x 1", "_atom_site_Cartn_z 1"])


def cif_many_columns(n):
    return _lines(["data_c", "loop_"] + ["_col%d" % i for i in range(n)] + ["v"] * n)


def cif_many_operators(n):
    return _lines(["data_o"] + _CELL + ["loop_", "_symmetry_equiv_pos_as_xyz"] + ["'x,y,z'"] * n +
                  ["_atom_site_Cartn_x 1", "_atom_site_Cartn_z 1"])


# ---- 5: Q-Chem input ---------------------------------------------------------------------------

def qchem_one_molecule(n):
    return _lines(["$molecule", "0 1"] + ["C %d.0 0.0 0.0" % i for i in range(n)] + ["$end", "$rem",
                  "jobtype sp", "$end"])


def qchem_many_jobs(n):
    return _lines(["$molecule\n0 1\nH 0 0 0\nH 0 0 0.7\n$end\n@@@"] * (n // 6))


def qchem_read_jobs(n):
    # A READ job takes over the kept geometry: every job repeats its 1000 atoms, so the output
    # is about 2000 times the input (the format's own amplification), and grows linearly.
    atoms = 1000
    jobs = max(1, n // 40)
    return _lines(["$molecule", "0 1"] + ["C %d.0 0.0 0.0" % i for i in range(atoms)] + ["$end", "@@@"] +
                  ["$molecule\nread\n$end\n@@@"] * jobs)


def qchem_long_comment(n):
    return _lines(["$comment"] + ["c" * 100] * max(1, n // 100) + ["$end", "$molecule", "0 1", "H 0 0 0", "$end"])


def qchem_zmatrix_variables(n):
    rows = ["C1", "C2 C1 r0"] + ["C%d C%d r%d C%d a%d" % (i, i - 1, i, i - 2, i) if i == 3 else
                                 "C%d C%d r%d C%d a%d C%d d%d" % (i, i - 1, i, i - 2, i, i - 3, i)
                                 for i in range(3, n)]
    variables = ["r0 1.5"] + ["r%d 1.5\na%d 109.5\nd%d 120" % (i, i, i) for i in range(3, n)]
    return _lines(["$molecule", "0 1"] + rows + [""] + variables + ["$end"])


def qchem_long_lines(n):
    return _lines(["$rem", "method " + "x" * (8 * n), "$end", "$molecule", "0 1", "H 0 0 0" + " " * (8 * n), "$end"])


# ---- 6, 7: xyz and Z-matrix ----------------------------------------------------------------------

def xyz_one_frame(n):
    return _lines(["%d" % n, "one frame"] + ["C %d.0 0.0 0.0" % i for i in range(n)])


def xyz_many_frames(n):
    return _lines(["1\nframe\nH 0 0 0"] * (n // 3))


def xyz_short_rows(n):
    # The smallest Cartesian rows: four one-character words.
    return _lines(["a b c d"] * n)


def xyz_long_lines(n):
    return _lines(["1", "t" * (8 * n), "H 0 0 0" + " 1" * (4 * n)])


def zmt_labels(n):
    rows = ["C1", "C2 C1 1.5", "C3 C2 1.5 C1 109.5"] + ["C%d C%d 1.5 C%d 109.5 C%d 120" % (i, i - 1, i - 2, i - 3)
                                                        for i in range(4, n + 1)]
    return _lines(rows)


def zmt_far_references(n):
    # Every row refers back to the first rows by number.
    return _lines(["C", "C 1 1.5", "C 2 1.5 1 109.5"] + ["C 1 1.5 2 109.5 3 %d" % (i % 360) for i in range(n)])


# ---- 8: MM3/MM4 input --------------------------------------------------------------------------

def _mm_job(atoms, title="job", joined=False):
    lines = ["%-60s%1d%4d%4s%1d" % (title, 0, atoms, "", 0)]
    # control line: connected-atom lines in columns 2-5; joined: each line starts with the last
    # atom of the one before, so that the job is one chain
    firsts = list(range(1, max(atoms, 2), 15) if joined else range(1, atoms + 1, 16))
    lines.append("%5d" % len(firsts) + " " * 20 + "%5d" % 0)
    for first in firsts:
        last = min(atoms, first + 15)
        lines.append("".join("%5d" % a for a in range(first, last + 1)))
    for a in range(0, atoms, 2):
        row = "%10.5f%10.5f%10.5fC %3d     " % (a, 0.0, 0.0, 1)
        if a + 1 < atoms:
            row += "%10.5f%10.5f%10.5fC %3d" % (a + 1, 0.0, 0.0, 1)
        lines.append(row)
    return lines


def mm3_many_jobs(n):
    rows = []
    for _ in range(max(1, n // 20)):
        rows += _mm_job(20)
    return _lines(rows)


def mm3_largest_job(n):
    rows = []
    for _ in range(max(1, n // 400)):
        rows += _mm_job(9999)
    return _lines(rows)


def mm3_one_long_chain(n):
    # Jobs of 9999 atoms in one linear chain: one conjugated system far beyond the weighted
    # search's budget.
    rows = []
    for _ in range(max(1, n // 400)):
        rows += _mm_job(9999, joined=True)
    return _lines(rows)


def mm3_declared_atoms(n):
    # Jobs that declare 9999 atoms and end at once.
    return _lines(["%-60s%1d%4d" % ("empty", 0, 9999)] * max(1, n // 10) + [""])


def mm3_t_lines(n):
    # Option lines with many T characters and continuation flags, and triangle blocks.
    head = "%-60s%1d%4d" % ("t", 1, 1)
    option = "T" * 60 + "   9   0" + " " * 8 + "1"
    return _lines([head] + [option] * max(1, n) + ["x" * 79])


# ---- 9: concatenated input/property/archive ----------------------------------------------------

def _cvipa_input(atoms, title="mol"):
    return [" SOPT", title, "0 1"] + [" 6 %d.0 0.0 0.0" % i for i in range(atoms)] + ["ENDCART", "ENDINPUT"]


def _cvipa_archive(atoms):
    return ["archive", "head", "%d 0 0" % atoms, "GEOMETRY"] + ["6 %d.0 0 0" % i for i in range(atoms)] + ["ENDARCH"]


def cvipa_one_molecule(n):
    return _lines(_cvipa_input(n) + ["BEGINPROPARC", " p", "PROP VALUE ENERGY = 1", "ENDPROPARC"] + _cvipa_archive(n))


def cvipa_many_molecules(n):
    rows = []
    for i in range(max(1, n // 20)):
        rows += _cvipa_input(1, "m%d" % i) + ["BEGINPROPARC", " p", "ENDPROPARC"] + _cvipa_archive(1)
    return _lines(rows)


def cvipa_pair_entries(n):
    # A long charge list teaches the atom count; then many pair entries, each of one pair.
    # (Counted 14 to a line ahead, read 9 to a line: lines of 9 keep the two in step.)
    values = max(9, n // 2)
    rows = _cvipa_input(1) + ["BEGINPROPARC", " p", "x", "PROP STRING Q = \"q\"", "CHELP"]
    rows += [" ".join(["0"] * 9)] * (values // 9)
    rows += ["PROP VALUE P%d BYBOND 1 1\n1 2 0.5\nEND" % i for i in range(max(1, n // 30))]
    rows += ["ENDPROPARC"] + _cvipa_archive(1)
    return _lines(rows)


def cvipa_big_property(n):
    rows = _cvipa_input(1) + ["BEGINPROPARC", " p", "x", "PROP VALUE BIG %d 1" % (n * 7)]
    rows += [" ".join(["1"] * 13)] * max(1, n // 26)
    rows += ["END", "PROP STRING T %d 1" % (n * 7)] + [" ".join(["a"] * 13)] * max(1, n // 26)
    rows += ["END", "ENDPROPARC"] + _cvipa_archive(1)
    return _lines(rows)


def cvipa_huge_counts(n):
    rows = _cvipa_input(1) + ["BEGINPROPARC", " p", "x"]
    rows += ["PROP VALUE H%d 2000000000 2000000000\n1\nEND" % i for i in range(max(1, n // 40))]
    rows += ["VIBFREQ", "2000000000"] + ["1 a"] * max(1, n // 8)
    rows += ["ENDPROPARC", "archive", "head", "2000000000", "GEOMETRY", "ENDARCH"]
    return _lines(rows)


def cvipa_orig_option(n):
    atoms = max(1, n // 2)
    rows = _cvipa_input(atoms) + ["BEGINPROPARC", " p", "PROP VALUE ORIGINAL_ATOM_COUNT = %d" % atoms,
                                  "PROP VALUE ORIGINAL_COORDS BYATOM 3"]
    rows += ["1 2 3"] * atoms + ["END", "ENDPROPARC"] + _cvipa_archive(1)
    return _lines(rows)


# ---- 10: SDF -----------------------------------------------------------------------------------

def _v2000_atom(i):
    return "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0" % (i, 0.0, 0.0)


def sdf_many_records(n):
    one = "m\n  x\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n%s\n%s\n  1  2  1  0\nM  END\n$$$$" % (
        _v2000_atom(0), _v2000_atom(1))
    return _lines([one] * (n // 8))


def sdf_v2000_largest(n):
    one = ["big", "  x", "", "999998  0  0  0  0  0  0  0  0999 V2000"] + [_v2000_atom(i) for i in range(999)]
    one += ["%3d%3d  1  0" % (1 + i % 999, 1 + (i * 7 + 3) % 999) for i in range(998)] + ["M  END", "$$$$"]
    return _lines(one * max(1, n // 2000))


def sdf_v3000_one(n):
    rows = ["big", "  x", "", "  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
            "M  V30 COUNTS %d %d 0 0 0" % (n, n - 1), "M  V30 BEGIN ATOM"]
    rows += ["M  V30 %d C %d.0 0 0 0" % (i + 1, i) for i in range(n)] + ["M  V30 END ATOM", "M  V30 BEGIN BOND"]
    rows += ["M  V30 %d 1 %d %d" % (i + 1, i + 1, i + 2) for i in range(n - 1)]
    rows += ["M  V30 END BOND", "M  V30 END CTAB", "M  END", "$$$$"]
    return _lines(rows)


def sdf_v3000_scattered_indices(n):
    rows = ["big", "  x", "", "  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
            "M  V30 COUNTS %d %d 0 0 0" % (n, n - 1), "M  V30 BEGIN ATOM"]
    rows += ["M  V30 %d C %d.0 0 0 0" % (1000 * (n - i), i) for i in range(n)] + ["M  V30 END ATOM",
                                                                                  "M  V30 BEGIN BOND"]
    rows += ["M  V30 %d 1 %d %d" % (i + 1, 1000 * (n - i), 1000 * (n - i - 1)) for i in range(n - 1)]
    rows += ["M  V30 END BOND", "M  V30 END CTAB", "M  END", "$$$$"]
    return _lines(rows)


def sdf_v3000_huge_counts(n):
    one = "m\n  x\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n" \
          "M  V30 COUNTS 2147483647 2147483647 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\n" \
          "M  END\n$$$$"
    return _lines([one] * max(1, n // 12))


def sdf_continuations(n):
    rows = ["m", "  x", "", "  0  0  0     0  0            999 V3000"]
    rows += ["M  V30 BEGIN -"] * n + ["M  V30 CTAB", "M  END", "$$$$"]
    return _lines(rows)


def sdf_many_items(n):
    rows = ["m", "  x", "", "  1  0  0  0  0  0  0  0  0  0999 V2000", _v2000_atom(0), "M  END"]
    for i in range(max(1, n // 3)):
        rows += ["> <item%d>" % i, "v%d" % i, ""]
    return _lines(rows + ["$$$$"])


def sdf_long_lines(n):
    return _lines(["t" * (8 * n), "  x", "", "  1  0  0  0  0  0  0  0  0  0999 V2000",
                   _v2000_atom(0) + " " * (8 * n), "M  END", "> <" + "n" * (4 * n) + ">", "v" * (4 * n), "", "$$$$"])


def sdf_huge_v2000_counts(n):
    one = "m\n  x\n\n999999  0  0  0  0  0  0  0  0999 V2000\n" + _v2000_atom(0) + "\nM  END\n$$$$"
    return _lines([one] * max(1, n // 12))


# ---- 11: AMSOL/AMPAC ---------------------------------------------------------------------------

def amsol_one_geometry(n):
    return _lines(["1SCF CHARGE=0", "title", "second"] + ["C %d.0 1 0.0 1 0.0 1" % i for i in range(n)])


def amsol_internal(n):
    rows = ["C 0.0 0 0.0 0 0.0 0 0 0 0", "C 1.5 1 0.0 0 0.0 0 1 0 0", "C 1.5 1 109.5 1 0.0 0 2 1 0"]
    rows += ["C 1.5 1 109.5 1 120.0 1 %d %d %d" % (i - 1, i - 2, i - 3) for i in range(4, n + 1)]
    return _lines(["AM1", "t", "s"] + rows)


def amsol_continued_keywords(n):
    return _lines(["AM1 +"] * n + ["title", "s", "C 0.0 1 0.0 1 0.0 1"])


def amsol_long_lines(n):
    return _lines(["AM1 " + "K" * (8 * n), "t" * (8 * n), "s", "C 0.0 1 0.0 1 0.0 1" + " " * (8 * n)])


# ---- 12: archive in bohr -----------------------------------------------------------------------

def archive_one_geometry(n):
    return _lines(["t", "g", "   3   7   5  15   0   1   7   0 RHF      STO-3G          NOOPT", "GEOMETRY"] +
                  ["  6 %d.0 0.0 0.0" % i for i in range(n)])


def archive_many_geometries(n):
    return _lines(["t", "g", "   3   7   5  15   0   1   7   0 RHF      STO-3G          NOOPT"] +
                  ["GEOMETRY\n  6 0.0 0.0 0.0\n"] * max(1, n // 3))


def archive_short_rows(n):
    return _lines(["t", "g", "j", "GEOMETRY"] + ["1 a b c"] * n)


# ---- 13: formatted checkpoint ------------------------------------------------------------------

def _fchk_header(atoms):
    rows = ["title", "SP        RHF                                                         STO-3G",
            "Number of atoms                            I            %12d" % atoms]
    rows.append("Atomic numbers                             I   N=%12d" % atoms)
    rows += ["  " + "  ".join(["1"] * min(6, atoms - k)) for k in range(0, atoms, 6)]
    rows.append("Current cartesian coordinates              R   N=%12d" % (3 * atoms))
    values = ["%16.8e" % (0.1 * (i + 1)) for i in range(3 * atoms)]
    rows += ["".join(values[k:k + 5]) for k in range(0, len(values), 5)]
    return rows


def fchk_declared_counts(n):
    # Headers that declare the largest arrays, then nothing behind them.
    rows = _fchk_header(3)
    for k in range(max(1, n // 40)):
        rows += ["Number of basis functions                  I              239760",
                 "Alpha Orbital Energies                     R   N=      239760",
                 "Alpha MO coefficients                      R   N=  2147483647",
                 "Total SCF Density                          R   N=  2147483647",
                 "Number of contracted shells                I                7992",
                 "Number of primitive shells                 I              239760"]
    return _lines(rows)


def fchk_orbitals(n):
    basis = max(2, int((n // 2) ** 0.5))
    rows = _fchk_header(3) + ["Number of basis functions                  I            %12d" % basis,
                              "Alpha Orbital Energies                     R   N=%12d" % basis]
    values = ["%16.8e" % (-1.0 + i * 1e-3) for i in range(basis)]
    rows += ["".join(values[k:k + 5]) for k in range(0, len(values), 5)]
    rows.append("Alpha MO coefficients                      R   N=%12d" % (basis * basis))
    values = ["%16.8e" % 0.5] * (basis * basis)
    rows += ["".join(values[k:k + 5]) for k in range(0, len(values), 5)]
    return _lines(rows)


def fchk_many_headers(n):
    rows = _fchk_header(3) + ["Charge                                     I                0"] * n
    return _lines(rows)


# The shapes of each format type; a shape may name the open option it needs (type 9).
SHAPES = {
    1: [list_one_structure, list_many_structures, list_long_lines, list_many_markers],
    2: [mol2_one_molecule, mol2_many_molecules, mol2_huge_counts, mol2_empty_atom_lines, mol2_same_names,
        mol2_long_lines, mol2_many_bonds],
    3: [mmd_one_structure, mmd_many_structures, mmd_huge_counts, mmd_empty_lines],
    4: [cif_many_atoms, cif_many_bonds, cif_many_blocks, cif_empty_blocks, cif_stray_words, cif_long_text,
        cif_many_notes, cif_many_columns, cif_many_operators],
    5: [qchem_one_molecule, qchem_many_jobs, qchem_read_jobs, qchem_long_comment, qchem_zmatrix_variables,
        qchem_long_lines],
    6: [xyz_one_frame, xyz_many_frames, xyz_short_rows, xyz_long_lines],
    7: [zmt_labels, zmt_far_references, xyz_short_rows],
    8: [mm3_many_jobs, mm3_largest_job, mm3_one_long_chain, mm3_declared_atoms, mm3_t_lines],
    9: [cvipa_one_molecule, cvipa_many_molecules, cvipa_pair_entries, cvipa_big_property, cvipa_huge_counts,
        cvipa_orig_option],
    10: [sdf_many_records, sdf_v2000_largest, sdf_v3000_one, sdf_v3000_scattered_indices, sdf_v3000_huge_counts,
         sdf_continuations, sdf_many_items, sdf_long_lines, sdf_huge_v2000_counts],
    11: [amsol_one_geometry, amsol_internal, amsol_continued_keywords, amsol_long_lines],
    12: [archive_one_geometry, archive_many_geometries, archive_short_rows],
    13: [fchk_declared_counts, fchk_orbitals, fchk_many_headers],
}

# Shapes read with open option 1 as well (one structure per section).
OPTION_ONE = {cvipa_orig_option, cvipa_many_molecules}
