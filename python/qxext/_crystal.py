"""The whole unit cell from the asymmetric unit of a native text: its atoms are carried by the
symmetry operators of the UNITCELL block and the copies that land on an atom already placed
(within a tolerance, modulo a lattice translation) are dropped."""

import re
from fractions import Fraction

import numpy as np

# Copies whose fractional coordinates differ by less than this from an atom already placed,
# modulo a lattice translation, are the same atom.
DUPLICATE_TOLERANCE = 1e-4

_TERM = re.compile(r"\s*([+-]?)\s*(\d+(?:\.\d*)?(?:/\d+(?:\.\d*)?)?|\.\d+)?\s*\*?\s*([xyz])?\s*", re.I)
_AXES = {"x": 0, "y": 1, "z": 2}


def _number(text):
    if "/" in text:
        top, bottom = text.split("/")
        return float(Fraction(top)) / float(Fraction(bottom))
    return float(text)


def parse_operator(text):
    """(R, t) of a symmetry operator such as "-x+1/2, y+1/2, -z+1/2" or "x-y,x,z+1/6": the
    fractional coordinates f go to R @ f + t."""
    components = text.replace(" ", "").strip("'\"").split(",")
    if len(components) != 3:
        raise ValueError(f"not a symmetry operator: {text!r}")
    rotation = np.zeros((3, 3))
    translation = np.zeros(3)
    for row, component in enumerate(components):
        if not component:
            raise ValueError(f"not a symmetry operator: {text!r}")
        position = 0
        while position < len(component):
            match = _TERM.match(component, position)
            sign, number, axis = match.groups() if match else (None, None, None)
            if not match or match.end() == position or (number is None and axis is None):
                raise ValueError(f"not a symmetry operator: {text!r}")
            value = _number(number) if number is not None else 1.0
            if sign == "-":
                value = -value
            if axis is None:
                translation[row] += value
            else:
                rotation[row, _AXES[axis.lower()]] += value
            position = match.end()
    return rotation, translation


# A conventional cell's space group has at most 192 operators; a list that generates more than
# this is no group of a crystal, and is used as it stands.
_LARGEST_GROUP = 192


def _key(rotation, translation):
    wrapped = np.round(translation - np.floor(translation), 6) % 1.0
    return tuple(np.round(rotation, 6).ravel()) + tuple(wrapped)


def group_of(operators):
    """The space group that operators (R, t) generate, modulo lattice translations: the given
    operators in their order, then the products they lack. The native text keeps at most 120
    operators (the host's limit), so a group of 192 (F m -3 m) arrives incomplete; its products
    give back the rest."""
    group = {}
    for rotation, translation in operators:
        group.setdefault(_key(rotation, translation), (rotation, translation - np.floor(translation)))
    queue = list(group.values())
    generators = list(queue)
    while queue:
        r1, t1 = queue.pop()
        for r2, t2 in generators:
            rotation, translation = r1 @ r2, r1 @ t2 + t1
            key = _key(rotation, translation)
            if key not in group:
                if len(group) >= _LARGEST_GROUP:
                    return list(operators)
                group[key] = (rotation, translation - np.floor(translation))
                queue.append(group[key])
    return list(group.values())


def _wrap(fractional):
    """Into [0, 1) per component; a value a hair below a whole number becomes 0."""
    wrapped = fractional - np.floor(fractional)
    wrapped[wrapped > 1 - 1e-9] = 0.0
    return wrapped


class _Placed:
    """The fractional positions placed so far, found by a grid of cells one tolerance wide, so
    that checking an image costs the same however many atoms the cell holds."""

    def __init__(self):
        self.positions = []
        self._grid = {}

    @staticmethod
    def _cell(f):
        return tuple(int(v) for v in np.floor((f - np.floor(f)) / DUPLICATE_TOLERANCE))

    def holds(self, f):
        n = int(round(1.0 / DUPLICATE_TOLERANCE))
        cx, cy, cz = self._cell(f)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    for k in self._grid.get(((cx + dx) % n, (cy + dy) % n, (cz + dz) % n), ()):
                        difference = self.positions[k] - f
                        difference -= np.round(difference)
                        if np.abs(difference).max() < DUPLICATE_TOLERANCE:
                            return True
        return False

    def add(self, f):
        self._grid.setdefault(self._cell(f), []).append(len(self.positions))
        self.positions.append(f)


def fill_cell(numbers, positions, origin, vectors, operators):
    """(atomic numbers, Cartesian positions) of the unit cell: the atoms of the asymmetric unit,
    then their images under the group of the operators (group_of), each kept unless it lands on
    an atom already placed. Positions are in the frame of the text (rows of vectors are a, b, c;
    a point is origin + f @ vectors)."""
    matrix = np.asarray(vectors, dtype=float)
    origin = np.asarray(origin, dtype=float)
    ops = group_of([parse_operator(op) for op in operators] or [(np.eye(3), np.zeros(3))])
    if not len(numbers):
        return [], np.zeros((0, 3))
    fractional = np.linalg.solve(matrix.T, (np.asarray(positions, dtype=float) - origin).T).T
    placed, kept_numbers = _Placed(), []
    # The atoms of the file first, where the file puts them (as ase.io.read leaves them), then
    # their images under the other operators, wrapped into the cell.
    identity = [op for op in ops if np.array_equal(op[0], np.eye(3)) and not np.any(np.abs(op[1]) > 1e-12)]
    others = [op for op in ops if not any(op is i for i in identity)]
    images = [(number, f) for number, f in zip(numbers, fractional)]
    images += [(number, _wrap(rotation @ f + translation)) for number, f in zip(numbers, fractional)
               for rotation, translation in others]
    for number, image in images:
        if not placed.holds(image):
            placed.add(image)
            kept_numbers.append(number)
    return kept_numbers, np.asarray(placed.positions) @ matrix + origin
