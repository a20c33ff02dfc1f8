#!/usr/bin/env bash
# The Windows plug-in's export and import tables, read with objdump -p (and -d):
#  - QxExt.dll exports exactly the seven undecorated names (no @n, no leading underscore);
#  - its entry point is the C runtime's start-up code, which calls the exported DllMain;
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

# DllMain is the DLL's real entry point: the loader enters the C runtime's start-up code (which
# sets up the runtime and static objects), that calls our DllMain, and the export named DllMain
# is that same function.
headers=$("$objdump" -p "$dll")
image_base=$((16#$(awk '/^ImageBase/ { print $2 }' <<<"$headers")))
entry=$((16#$(awk '/^AddressOfEntryPoint/ { print $2 }' <<<"$headers")))
code=$("$objdump" -d "$dll")
entry_name=$(printf '%08x' $((image_base + entry)) | { read -r a; grep -m1 "^$a <" <<<"$code" | sed 's/^[0-9a-f]* <\(.*\)>:$/\1/'; })
if [[ $entry_name != *DllMainCRTStartup* ]]; then
  echo "$dll: the entry point is ${entry_name:-unknown}, not the C runtime's DllMainCRTStartup"
  status=1
fi
dllmain_at=$(grep -m1 '^[0-9a-f]* <_DllMain@12>:$' <<<"$code" | cut -d' ' -f1)
# The export address of DllMain: its slot in the export address table.
slot=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /\] DllMain$/ { gsub(/[^0-9]/, "", $0); print; exit }' <<<"$headers")
export_rva=$(awk -v s="$slot" '/^Export Address Table -- Ordinal Base/ { t = 1; next }
  t && $0 ~ "^[[:space:]]*\\[ *" s "\\]" { print $(NF - 2); exit }' <<<"$headers")
if [ -z "$dllmain_at" ] || [ -z "$export_rva" ] || [ $((16#$dllmain_at)) -ne $((image_base + 16#$export_rva)) ]; then
  echo "$dll: the export DllMain (RVA ${export_rva:-?}) is not the function _DllMain@12 (${dllmain_at:-missing})"
  status=1
elif ! grep -q "call .*<_DllMain@12>" <<<"$(awk '/^[0-9a-f]+ <.*DllMainCRTStartup.*>:$/ { t = 1; next } /^[0-9a-f]+ <.*>:$/ { t = 0 } t' <<<"$code")"; then
  echo "$dll: the C runtime's start-up code does not call _DllMain@12"
  status=1
else
  echo "$dll: entry point $entry_name calls DllMain (export RVA $export_rva)"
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
