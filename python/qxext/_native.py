"""What the host's native input text holds: the charge line, the atom lines before ENDCART, the
bonds of the HESSIAN block and the UNITCELL block."""

import collections

# origin (x, y, z); vectors: a, b, c in ångström; space_group: str or None; symmetry_operators:
# a list of str.
NativeCell = collections.namedtuple("NativeCell", "origin vectors space_group symmetry_operators")
# charge, multiplicity; numbers: atomic numbers; positions: (x, y, z) each; cell: a NativeCell or
# None; bonds: (first, second, order), atoms counted from 0.
NativeStructure = collections.namedtuple("NativeStructure", "charge multiplicity numbers positions cell bonds",
                                         defaults=([],))


def _atom_line(line):
    """(atomic number, (x, y, z)) of an atom line "%2d %13.9f %13.9f %13.9f", else None."""
    fields = line.split()
    if len(fields) != 4:
        return None
    try:
        return int(fields[0]), (float(fields[1]), float(fields[2]), float(fields[3]))
    except ValueError:
        return None


def _vector(line):
    fields = line.split()
    if len(fields) != 3:
        raise ValueError(f"not a cell vector line: {line!r}")
    return float(fields[0]), float(fields[1]), float(fields[2])


def parse_native(text):
    """The atoms, charge, multiplicity and cell of one structure's native text."""
    lines = [line.rstrip("\r") for line in text.split("\n")]
    # The keyword line, the title and the charge line come first; the title may read anything,
    # so the search for the end of the atoms begins after it.
    try:
        end = lines.index("ENDCART", 3)
    except ValueError:
        raise ValueError("the native text has no ENDCART line") from None
    first = end
    while first > 2 and _atom_line(lines[first - 1]) is not None:
        first -= 1
    atoms = [_atom_line(line) for line in lines[first:end]]
    charge_fields = lines[first - 1].split()
    if len(charge_fields) != 2:
        raise ValueError(f"no charge line before the atoms: {lines[first - 1]!r}")
    charge, multiplicity = int(charge_fields[0]), int(charge_fields[1])

    bonds = _bonds(lines, end, len(atoms))

    # Notes and labels never hold a bare UNITCELL line: note lines begin with a blank and labels
    # are quoted.
    cell = None
    try:
        start = lines.index("UNITCELL", end + 1)
    except ValueError:
        start = -1
    if start >= 0:
        try:
            close = lines.index("ENDUNITCELL", start + 1)
        except ValueError:
            raise ValueError("the UNITCELL block has no ENDUNITCELL line") from None
        block = lines[start + 1:close]
        if len(block) < 7:
            raise ValueError("the UNITCELL block is shorter than its four vectors and three extents")
        origin = _vector(block[0])
        vectors = [_vector(line) for line in block[1:4]]
        # " %s" with the space group (empty when no setting fits the cell), then the symmetry
        # operators one per line.
        space_group = block[7].strip() if len(block) > 7 else None
        operators = [line.strip() for line in block[8:] if line.strip()]
        cell = NativeCell(origin, vectors, space_group, operators)
    return NativeStructure(charge, multiplicity, [a[0] for a in atoms], [a[1] for a in atoms], cell, bonds)


def _bonds(lines, end, atom_count):
    """The bond lines of the HESSIAN block: after minus each atom's bond count (12 to a line)
    come lines "first second order", atoms counted from 1."""
    # The block follows the FROZEN block and the labels, when there are labels.
    start = end + 1
    if lines[start:start + 2] == ["FROZEN", "ENDFROZEN"]:
        start += 2
    if start < len(lines) and lines[start] == "ATOMLABELS":
        start += atom_count + 2
    if start >= len(lines) or lines[start] != "HESSIAN":
        return []
    first = start + 1 + (atom_count + 11) // 12
    bonds = []
    for line in lines[first:]:
        if line == "ENDHESS":
            return bonds
        fields = line.split()
        if len(fields) != 3:
            raise ValueError(f"not a bond line: {line!r}")
        i, j, order = (int(v) for v in fields)
        if not (1 <= i <= atom_count and 1 <= j <= atom_count):
            raise ValueError(f"a bond names an atom beyond the {atom_count} atoms: {line!r}")
        bonds.append((i - 1, j - 1, order))
    raise ValueError("the HESSIAN block has no ENDHESS line")
