"""The read loop in C (QxReadBatch, beside the plug-in) against the same loop in Python: every
fixture gives the same structures, warnings and strict failures on both, in every style, also
when batches end in the middle of a structure."""

import os
import pickle
import subprocess
import sys

import pytest

import qxext
from qxext import _library
from support import CHECKOUT, WATER, structure_files

STYLES = ["native", "mol2", "sdf"]

# Reads each (path, keywords) of a pickled list on one road and pickles what each gave: every
# structure (its class, style and fields), the warnings, and with strict=True the failure raised.
# The Q-Chem reader keeps state from one file to the next, so each road reads the same files in
# the same order in an interpreter of its own.
_READ_ON_A_ROAD = r"""
import pickle, re, sys, warnings
import qxext
from qxext import _library
road, cases, out = sys.argv[1], sys.argv[2], sys.argv[3]
if road == "plain":
    _library.batch_reader = lambda plugin: None
else:
    assert _library.batch_reader(_library.plugin()) is not None, "no batch reader beside the plug-in"
with open(cases, "rb") as f:
    cases, limits = pickle.load(f)
qxext._BATCH_STRUCTURES, qxext._BATCH_BYTES = limits
time = re.compile(r"^(AACORVANE6)[0-9 ]{10}", re.M)   # the SDF program line's minute
results = []
for path, kw in cases:
    structures, raised = [], None
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            for s in qxext.read(path, **kw):
                structures.append((type(s).__name__, s.style, s.index, s.name, time.sub(r"\1", s.text), s.error))
        except qxext.ReadError as error:
            raised = (error.index, error.message, str(error))
    results.append((structures, [(w.category.__name__, str(w.message)) for w in caught], raised))
with open(out, "wb") as f:
    pickle.dump(results, f)
"""


def read_on_both_roads(tmp_path, cases, limits=(256, 1 << 22)):
    """What each case gives on the plain road and on the batch road, batches of at most limits
    (structures, bytes)."""
    with open(tmp_path / "cases", "wb") as f:
        pickle.dump(([(str(path), kw) for path, kw in cases], limits), f)
    env = dict(os.environ, PYTHONPATH=str(CHECKOUT / "python"))
    env.setdefault("QXEXT_LIBRARY", str(qxext.library_path()))
    results = []
    for road in ("plain", "batch"):
        subprocess.run([sys.executable, "-c", _READ_ON_A_ROAD, road, str(tmp_path / "cases"), str(tmp_path / road)],
                       env=env, check=True, capture_output=True)
        with open(tmp_path / road, "rb") as f:
            results.append(pickle.load(f))
    return results


def test_the_batch_reader_is_built_beside_the_plug_in():
    batch = _library.batch_reader(_library.plugin())
    assert batch is not None
    assert batch.path.parent == qxext.library_path().parent


@pytest.mark.parametrize("style", STYLES)
def test_both_roads_give_the_same_structures_for_every_fixture(tmp_path, style):
    cases = [(path, dict(kw, to=style)) for path in [WATER, *structure_files()]
             for kw in ({}, {"strict": True}, {"buffer_size": 768}, {"format": 14})]
    plain, batch = read_on_both_roads(tmp_path, cases)
    for case, a, b in zip(cases, plain, batch):
        assert b == a, case
    assert sum(len(structures) for structures, _, _ in plain) > 1000
    # The cases hold failures, strict failures and giving up.
    assert any(s[5] for structures, _, _ in plain for s in structures)
    assert any(raised for _, _, raised in plain)
    assert any(caught for _, caught, _ in plain)


@pytest.mark.parametrize("limits", [(1, 1), (2, 1000), (3, 1 << 22)])
def test_batches_that_end_inside_a_structure_lose_nothing(tmp_path, limits):
    # Many chunks per structure (a small buffer), and batches far smaller than the file: the
    # text of a structure begun in one batch is completed in the next.
    path = tmp_path / "chains.xyz"
    path.write_text("".join(f"{n}\nchain {n}\n" + "".join(f"C {0.5 * i:.3f} {0.25 * n:.3f} 0\n" for i in range(n))
                            for n in (40, 1, 120, 7, 300, 2)))
    cases = [(path, {"to": style, "buffer_size": 768}) for style in STYLES]
    plain, batch = read_on_both_roads(tmp_path, cases, limits)
    assert [len(structures) for structures, _, _ in plain] == [6, 6, 6]
    assert batch == plain


def test_text_that_is_not_ascii_comes_back_alike_on_both_roads(tmp_path):
    # A Latin-1 title and a UTF-8 one: a batch that is not all ASCII decodes slice by slice.
    path = tmp_path / "titles.xyz"
    path.write_bytes(b"1\ncaf\xe9\nH 0 0 0\n1\nna\xc3\xafve\nH 1 0 0\n1\nplain\nH 2 0 0\n")
    plain, batch = read_on_both_roads(tmp_path, [(path, {})])
    assert "na\u00efve" in plain[0][0][1][3]
    assert batch == plain
