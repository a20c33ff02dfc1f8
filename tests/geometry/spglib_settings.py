#!/usr/bin/python3
"""Writes every setting spglib knows (its 530 Hall settings) as tab-separated text, the
independent reference the space-group table is compared with (space_groups_test.cpp).

Regenerate with (Debian python3-spglib):
    /usr/bin/python3 tests/geometry/spglib_settings.py > tests/data/cif/spglib_settings.tsv
"""
import spglib

print("# spglib %s: hall, number, international_short, international_full, schoenflies, choice"
      % spglib.__version__)
print("# made by: /usr/bin/python3 tests/geometry/spglib_settings.py > tests/data/cif/spglib_settings.tsv")
for hall in range(1, 531):
    t = spglib.get_spacegroup_type(hall)
    print("\t".join([str(hall), str(t["number"]), t["international_short"], t["international_full"],
                     t["schoenflies"], t["choice"]]))
