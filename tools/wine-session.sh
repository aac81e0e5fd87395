# Sourced by the test and run scripts: a private X display and Wine prefix,
# started here and stopped by process id. Usage:
#   . tools/wine-session.sh; wine_session_start DIR [visible]; ...; wine_session_stop
# With "visible" and DISPLAY set, the user's display is used instead of Xvfb.
# WINE_SESSION_UNMANAGED=1 makes the prefix's windows unmanaged (see below).

wine_session_start() {
  local dir=$1 visible=${2:-}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX="$dir/wine-prefix"
  WINE_SESSION_XVFB=""
  WINE_SESSION_SERVER=""
  if [ "$visible" = visible ] && [ -n "${DISPLAY:-}" ]; then
    :
  else
    local fdfile="$dir/xvfb-display"
    rm -f "$fdfile"
    Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 5>"$fdfile" >/dev/null 2>&1 &
    WINE_SESSION_XVFB=$!
    local i
    for i in $(seq 1 100); do
      [ -s "$fdfile" ] && break
      sleep 0.05
    done
    [ -s "$fdfile" ] || { echo "wine-session: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$fdfile")"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    # Focus follows the program's own requests, not the X server's hints.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /d N /f </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # WINE_SESSION_UNMANAGED=1: no window manager runs on a private display,
  # and windows left to one make every hide wait two seconds for it. Set
  # before the Wine services start, which read it once.
  if [ "${WINE_SESSION_UNMANAGED:-}" = 1 ] && ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # A persistent server, and the Wine services started before any test so
  # that they do not hold a test runner's output pipe open.
  wineserver -f -p </dev/null >/dev/null 2>&1 &
  WINE_SESSION_SERVER=$!
  wine wineboot </dev/null >/dev/null 2>&1
}

wine_session_stop() {
  if [ -n "${WINE_SESSION_SERVER:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
    kill "$WINE_SESSION_SERVER" 2>/dev/null || true
    wait "$WINE_SESSION_SERVER" 2>/dev/null || true
    WINE_SESSION_SERVER=""
  fi
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
    WINE_SESSION_XVFB=""
  fi
}
