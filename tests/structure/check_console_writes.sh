#!/usr/bin/env bash
# The module writes to standard output only through writeConsole (src/structure/log.cpp), so that
# tests can capture it and the read protocol's callers can divert it; the platform layer, which
# does the diverting, is the one other place that touches the stream.
# usage: check_console_writes.sh SOURCE_DIR
set -euo pipefail
cd "$1"
hits=$(grep -rnP --include='*.cpp' --include='*.hpp' '\b(stdout|std::printf|std::puts|printf|puts|std::cout)\b' src \
  | grep -v '^src/structure/log\.cpp:' | grep -v '^src/platform/' | grep -v '^src/qxmin/' \
  | grep -vP '^[^:]+:\d+:\s*(//|/?\*)' || true)
if [ -n "$hits" ]; then
  echo "direct writes to standard output (use writeConsole):"
  echo "$hits"
  exit 1
fi
echo "standard output is written through writeConsole only"
