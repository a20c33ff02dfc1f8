#!/usr/bin/env bash
# The bond-order module's dynamic symbol table holds its five entry points and nothing else.
set -euo pipefail
lib=$1
expected="createMmMolecule freeMmMolecule generateMultiBonds setMmAtom setMmBond"
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $actual"
