#!/usr/bin/env bash
# The plug-in computes cos, sin and acos with qx::portable (src/structure/portable_math.hpp),
# never with the C library's, whose last bit differs between Linux and Windows. This finds
# calls of the C library's trigonometric functions anywhere in src/.
# usage: check_math_calls.sh SOURCE_DIR
set -euo pipefail
cd "$1"
pattern='(?<![\w.:>])(?:std::|::)?(?:cos|sin|tan|acos|asin|atan|atan2|cosh|sinh|tanh)[fl]?\s*\('
hits=$(grep -rnP --include='*.cpp' --include='*.hpp' --include='*.h' "$pattern" src \
  | grep -v '^src/structure/portable_math\.' \
  | grep -vP '^[^:]+:\d+:\s*(//|/?\*)' || true)
if [ -n "$hits" ]; then
  echo "C library trigonometry in the plug-in (use qx::portable::cos, sin, acos):"
  echo "$hits"
  exit 1
fi
echo "no C library trigonometry in src/"
