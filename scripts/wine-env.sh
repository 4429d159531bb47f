# Sourced by the test and demo scripts: a private Wine prefix for a build tree, a
# Japanese locale (code page 932), one wineserver kept alive, and an X display
# (Xvfb when none is given).
# Usage: tp_wine_up BUILD_DIR ; ... ; tp_wine_down
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

tp_wine_up() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all
  export LANG=ja_JP.UTF-8
  if [ -z "${DISPLAY:-}" ] || [ -n "${TP_HEADLESS:-}" ]; then
    local n
    for n in $(seq 91 120); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    TP_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    "$WINE64" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
  fi
  "$WINESERVER" -p >/dev/null 2>&1 || true
  # Start the prefix's background services now, detached from any pipe: a service
  # started by a test would inherit the test's output and keep its reader waiting.
  "$WINE64" wineboot </dev/null >/dev/null 2>&1 || true
}

tp_wine_down() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "${TP_XVFB_PID:-}" ]; then
    kill "$TP_XVFB_PID" 2>/dev/null || true
    wait "$TP_XVFB_PID" 2>/dev/null || true
    unset TP_XVFB_PID
  fi
}
