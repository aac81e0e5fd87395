#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on a private X display and prefix.
set -u
build=${1:?usage: run-wine-tests.sh BUILD_DIR [ctest args]}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-session.sh"

anchor=""
stop() {
  [ -n "$anchor" ] && kill "$anchor" 2>/dev/null && wait "$anchor" 2>/dev/null
  wine_session_stop
}
trap stop EXIT
# Unmanaged windows (no window manager runs here): see tools/wine-session.sh.
WINE_SESSION_UNMANAGED=1 wine_session_start "$build/session" || exit 1

ready="$build/session/anchor.out"
rm -f "$ready"
wine "$build/tests/wine/korvane_tray_anchor.exe" </dev/null >"$ready" 2>/dev/null &
anchor=$!
for _ in $(seq 1 100); do
  grep -q ready "$ready" 2>/dev/null && break
  sleep 0.05
done
grep -q ready "$ready" || { echo "run-wine-tests: the tray anchor did not start" >&2; exit 1; }

ctest --test-dir "$build" --output-on-failure --timeout 120 "$@"
