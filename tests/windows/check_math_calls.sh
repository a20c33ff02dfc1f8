#!/usr/bin/env bash
# The plug-in computes cos, sin, acos, exp, log and pow with qx::portable
# (src/geometry/portable_math.hpp), never with the C library's, whose last bit differs between
# Linux and Windows. This finds calls of the C library's transcendental functions in src/
# (sqrt, fabs, fmod and the like are exact everywhere and stay allowed). A function that
# qx::portable lacks is added there, computed the same way.
# usage: check_math_calls.sh SOURCE_DIR
set -euo pipefail
cd "$1"
pattern='(?<![\w.:>])(?:std::|::)?(?:cos|sin|tan|acos|asin|atan|atan2|cosh|sinh|tanh|acosh|asinh|atanh|exp|exp2|expm1|log|log10|log2|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma)[fl]?\s*\('
hits=$(grep -rnP --include='*.cpp' --include='*.hpp' --include='*.h' "$pattern" src \
  | grep -v '^src/geometry/portable_math\.' \
  | grep -vP '^[^:]+:\d+:\s*(//|/?\*)' || true)
if [ -n "$hits" ]; then
  echo "C library math in the plug-in (use qx::portable: cos, sin, acos, exp, log, pow):"
  echo "$hits"
  exit 1
fi
echo "no C library transcendental functions in src/"
