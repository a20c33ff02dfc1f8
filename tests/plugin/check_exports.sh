#!/usr/bin/env bash
# The plug-in's dynamic symbol table holds the seven exports and nothing else of ours.
set -euo pipefail
lib=$1
expected="DllMain GenericClose GenericKnownExtensions GenericOpen GenericOpen2 GenericRead GenericType"
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $actual"
