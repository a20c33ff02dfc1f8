#!/usr/bin/env bash
# A shared library's dynamic symbol table holds exactly the given names and nothing else of ours.
#   check_exports.sh LIBRARY NAME...
set -euo pipefail
lib=$1
shift
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ' | sed 's/ $//')
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $actual"
