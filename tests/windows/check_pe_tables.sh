#!/usr/bin/env bash
# The Windows plug-in's export and import tables, read with objdump -p:
#  - QxExt.dll exports exactly the seven undecorated names (no @n, no leading underscore);
#  - QxExt.dll and every other module given import only Windows system DLLs: the C++ runtime
#    is linked in, so no libstdc++, libgcc or winpthread DLL has to travel with them.
# usage: check_pe_tables.sh OBJDUMP QxExt.dll [MORE.exe|MORE.dll ...]
set -euo pipefail
objdump=$1 dll=$2
shift 2
status=0

exports=$("$objdump" -p "$dll" | awk '
  /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
  inside && /^[[:space:]]*$/ { inside = 0 }
  inside { sub(/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]*/, ""); print }' | sort | tr '\n' ' ' | sed 's/ $//')
expected="DllMain GenericClose GenericKnownExtensions GenericOpen GenericOpen2 GenericRead GenericType"
if [ "$exports" != "$expected" ]; then
  echo "$dll exports: $exports"
  echo "expected:    $expected"
  status=1
else
  echo "$dll exports: $exports"
fi

# Windows' own DLLs that a mingw-w64 build may rightly import.
allowed='^(kernel32|msvcrt|user32|advapi32|ntdll|ws2_32|shell32|ole32|oleaut32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'
for module in "$dll" "$@"; do
  imports=$("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  if [ -z "$imports" ]; then
    echo "$module: no import table found"
    status=1
    continue
  fi
  for name in $imports; do
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    if ! [[ $lower =~ $allowed ]]; then
      echo "$module imports $name, which is not a Windows system DLL"
      status=1
    fi
  done
  echo "$module imports: $(echo $imports)"
done
exit $status
