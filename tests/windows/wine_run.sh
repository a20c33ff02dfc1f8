#!/usr/bin/env bash
# Runs a Windows program under a quiet Wine with the given prefix (created on first use).
# usage: wine_run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$(realpath -m "$1")
shift
. "$here/wine_env.sh" "$prefix"
wine_prefix_ready
exec wine "$@"
