#!/usr/bin/env bash
# The Windows build converts every fixture to the same bytes as the Linux build.
#
# Every file under tests/data, tests/fuzz_regress and examples is converted by the Linux qxext
# and by qxext.exe under Wine, with every output style the plug-in offers and several buffer
# sizes, in one run per style and size (files are marked with "==> FILE <==" lines). Standard
# output must be the same to the byte; standard error too, apart from the console's CRLF line
# ends on Windows; and so must the exit status. In SDF text only the date and time columns of
# the program line (line 2 of each record, columns 11-20) are masked: they hold the time of
# the run. The format listing and the type of every fixture name are compared as well.
#
# usage: compare_with_wine.sh LINUX_QXEXT WINDOWS_QXEXT_EXE WORK_DIR [SOURCE_DIR]
# The Wine prefix is $QX_WINEPREFIX, or WORK_DIR/wineprefix.
set -euo pipefail
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(realpath "${4:-$here/../..}")
mkdir -p "$work"
work=$(realpath "$work")
. "$here/wine_env.sh" "${QX_WINEPREFIX:-$work/wineprefix}"
wine_prefix_ready

cd "$source_dir"
fixtures=()
for folder in tests/data tests/fuzz_regress examples; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' f; do fixtures+=("$f"); done < <(find "$folder" -type f -print0 | LC_ALL=C sort -z)
done
if [ ${#fixtures[@]} -eq 0 ]; then
  echo "no fixtures found under $source_dir"
  exit 1
fi

# The fixtures in groups of at most 16000 characters of command line (a Windows command line
# holds 32767), the same groups for both builds: module-wide state lives for one process.
rm -f "$work"/fixtures.*.list
group=0 length=0
for f in "${fixtures[@]}"; do
  if [ $length -gt 0 ] && [ $((length + ${#f} + 3)) -gt 16000 ]; then
    group=$((group + 1))
    length=0
  fi
  printf '%s\0' "$f" >>"$work/fixtures.$group.list"
  length=$((length + ${#f} + 3))
done
groups=$((group + 1))

# Runs one command with standard input from /dev/null; output in $work/NAME.{out,err,rc}.
run_one() {
  local name=$1
  shift
  local rc=0
  timeout 600 "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" || rc=$?
  echo "$rc" >"$work/$name.rc"
}

failures=0
runs=0
bytes=0

# Runs one qxext command over all fixtures, one process per group; output in
# $work/NAME.{out,err,rc}, the status the worst of the group's.
run_all() {
  local name=$1
  shift
  local rc=0 g r
  : >"$work/$name.out"
  : >"$work/$name.err"
  for ((g = 0; g < groups; g++)); do
    r=0
    timeout 600 xargs -0 -x -s 30000 -a "$work/fixtures.$g.list" "$@" </dev/null >>"$work/$name.out" 2>>"$work/$name.err" || r=$?
    [ $r -gt $rc ] && rc=$r
  done
  echo "$rc" >"$work/$name.rc"
}

# Masks the date and time of the SDF program line: columns 11-20 of line 2 of every record.
mask_sdf_time() {
  LC_ALL=C awk '/^==> .* <==$/ { print; n = 0; next }
    { n++; if (n == 2 && length($0) >= 20) $0 = substr($0, 1, 10) "##########" substr($0, 21); print
      if ($0 == "$$$$") n = 0 }' "$1" >"$1.masked"
  mv "$1.masked" "$1"
}

compare() {
  local name=$1 what=$2
  runs=$((runs + 1))
  sed 's/\r$//' "$work/$name.windows.err" >"$work/$name.windows.err.lf"
  local ok=1
  if ! cmp -s "$work/$name.linux.out" "$work/$name.windows.out"; then
    ok=0
    echo "DIFFERENT OUTPUT: $what"
    cmp "$work/$name.linux.out" "$work/$name.windows.out" || true
    diff -a "$work/$name.linux.out" "$work/$name.windows.out" | head -20 || true
  fi
  if ! cmp -s "$work/$name.linux.err" "$work/$name.windows.err.lf"; then
    ok=0
    echo "DIFFERENT DIAGNOSTICS on standard error: $what"
    diff -a "$work/$name.linux.err" "$work/$name.windows.err.lf" | head -20 || true
  fi
  if [ "$(cat "$work/$name.linux.rc")" != "$(cat "$work/$name.windows.rc")" ]; then
    ok=0
    echo "DIFFERENT EXIT STATUS: $what: Linux $(cat "$work/$name.linux.rc"), Windows $(cat "$work/$name.windows.rc")"
  fi
  if [ "$(cat "$work/$name.linux.rc")" -ge 124 ]; then
    ok=0
    echo "qxext did not finish normally: $what (status $(cat "$work/$name.linux.rc"))"
  fi
  if [ $ok = 1 ]; then
    bytes=$((bytes + $(stat -c %s "$work/$name.linux.out") + $(stat -c %s "$work/$name.linux.err")))
  else
    failures=$((failures + 1))
  fi
}

both() {
  local name=$1 what=$2
  shift 2
  run_all "$name.linux" "$linux_cli" "$@"
  run_all "$name.windows" wine "$windows_cli" "$@"
  compare "$name" "$what"
}

# The format table and the type of every fixture name.
run_one formats.linux "$linux_cli" formats
run_one formats.windows wine "$windows_cli" formats
compare formats "qxext formats"
both type "qxext type (all fixtures)" type

styles=()
for style in native mol2 sdf; do
  # A style whose emitter the plug-in does not have yet is refused as a usage error.
  probe=$("$linux_cli" convert --to "$style" /dev/null 2>&1 </dev/null || true)
  if [[ $probe == *"not available"* ]]; then
    echo "style $style: not offered by this build, skipped"
    continue
  fi
  styles+=("$style")
done

for style in "${styles[@]}"; do
  for size in 768 1000 65536; do
    name="convert.$style.$size"
    run_all "$name.linux" "$linux_cli" convert --mark-files --to "$style" --buffer "$size"
    run_all "$name.windows" wine "$windows_cli" convert --mark-files --to "$style" --buffer "$size"
    if [ "$style" = sdf ]; then
      mask_sdf_time "$work/$name.linux.out"
      mask_sdf_time "$work/$name.windows.out"
    fi
    compare "$name" "convert --to $style --buffer $size"
  done
done

echo "${#fixtures[@]} fixtures in $groups group(s), styles: ${styles[*]}, buffer sizes 768 1000 65536; $runs comparisons, $bytes bytes identical"
if [ $failures -ne 0 ]; then
  echo "$failures of $runs comparisons differ between the Linux and the Windows build (outputs in $work)"
  exit 1
fi
echo "Linux and Windows builds give the same bytes"
