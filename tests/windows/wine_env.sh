# Sourced by the Windows test scripts: a quiet, non-interactive Wine with its own prefix.
# usage: . wine_env.sh PREFIX_DIR
export WINEPREFIX=$1
export WINEDEBUG=-all
export WINEARCH=win32
# No Mono or Gecko installer dialogs, no desktop menu entries, no window.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# Creates the prefix once (a few seconds); later calls find it ready.
wine_prefix_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >"$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log"; exit 1; }
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
}
