# Sourced by the test and demo scripts: a private Wine prefix for a build tree, a
# Japanese locale (code page 932), one wineserver kept alive, and an X display
# (Xvfb when none is given or TP_HEADLESS is set). The cable world of the serial tests
# and demos is built on these (scripts/wine-cable.sh).
#
#   tp_wine_up BUILD_DIR        prefix + display + server (preloaded with
#                               $TP_WINE_PRELOAD when set: the null-modem cable)
#   tp_wine_prefix BUILD_DIR    prefix + display only
#   tp_wine_server [PRELOAD]    (re)start the prefix's server, optionally preloaded
#   tp_wine_down                stop the server and the display
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

tp_wine_prefix() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all
  export LANG=ja_JP.UTF-8
  if [ -z "${DISPLAY:-}" ] || [ -n "${TP_HEADLESS:-}" ]; then
    [ -n "${TP_XVFB_PID:-}" ] || tp_xvfb_start
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    "$WINE64" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
  fi
  tp_wine_fonts
}

# The one display rule: a hidden Xvfb (1024x768, 24 bits) on the first free number
# from :91 up, ending by itself after $1 seconds when given. Sets DISPLAY and
# TP_XVFB_PID; another script taking the same number at the same moment makes this one
# try the next.
tp_xvfb_start() {
  local seconds="${1:-0}" n
  for n in $(seq 91 170); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    timeout "$seconds" Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    TP_XVFB_PID=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$TP_XVFB_PID" 2>/dev/null && { export DISPLAY=":$n"; return 0; }
      kill -0 "$TP_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$TP_XVFB_PID" 2>/dev/null || true
    unset TP_XVFB_PID
  done
  return 1
}

# The tool's font "ＭＳ Ｐゴシック" is the IPA P Gothic font here (same metrics family),
# so screenshots show the real glyphs. In a prefix of a non-Japanese locale, also the
# font link Windows has built in: the system font falls back to a Japanese font, as on
# an English Windows. Done once per prefix (marker file).
# Caption buttons (close box, scroll arrows, check marks) are glyphs of the Marlett font;
# a prefix without it draws the letters instead ("r" for the close box). Wine's own
# copy (Debian's fonts-wine) goes into the prefix's Fonts folder, where Wine loads it.
tp_wine_fonts() {
  tp_wine_marlett
  local marker="$WINEPREFIX/.tp-fonts"
  [ -f "$marker" ] && return 0
  local reg="$WINEPREFIX/tp-fonts.reg"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n"MS PGothic"="IPAPGothic"\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
    local face
    for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
      # REG_MULTI_SZ "ipagp.ttf,IPAPGothic" as UTF-16LE hex
      printf '"%s"=hex(7):%s\r\n' "$face" \
        "$(printf 'ipagp.ttf,IPAPGothic\0\0' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
    done
  } | iconv -f UTF-8 -t UTF-16 > "$reg"
  if "$WINE64" regedit /S "$reg" >/dev/null 2>&1; then
    "$WINESERVER" -w
    touch "$marker"
  fi
  rm -f "$reg"
}

tp_wine_marlett() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" ttf
  [ -f "$fonts/marlett.ttf" ] && return 0
  for ttf in /usr/share/wine/fonts/marlett.ttf /usr/lib/x86_64-linux-gnu/wine/fonts/marlett.ttf; do
    [ -f "$ttf" ] || continue
    mkdir -p "$fonts" && cp "$ttf" "$fonts/marlett.ttf"
    return 0
  done
  echo "wine: no marlett.ttf (package fonts-wine): captions show letters for their buttons" >&2
}

tp_wine_server() {
  local preload="${1:-}"
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  if [ -n "$preload" ]; then
    LD_PRELOAD="$preload" "$WINESERVER" -p >/dev/null 2>&1 || true
  else
    "$WINESERVER" -p >/dev/null 2>&1 || true
  fi
  # Start the prefix's background services now, detached from any pipe: a service
  # started by a test would inherit the test's output and keep its reader waiting.
  LD_PRELOAD="$preload" "$WINE64" wineboot </dev/null >/dev/null 2>&1 || true
}

tp_wine_up() {
  tp_wine_prefix "$1"
  tp_wine_server "${TP_WINE_PRELOAD:-}"
}

tp_wine_down() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "${TP_XVFB_PID:-}" ]; then
    kill "$TP_XVFB_PID" 2>/dev/null || true
    wait "$TP_XVFB_PID" 2>/dev/null || true
    unset TP_XVFB_PID
  fi
}
