#!/usr/bin/env bash
# Starts korvane.exe and the demo peer under Wine. On the user's display they
# run until Close is chosen in Korvane's menu; without a display they run on a
# private Xvfb (from xvfb-run) for a few seconds and a screenshot is written
# instead.
set -u
build=${1:?usage: run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-session.sh"

if [ -z "${DISPLAY:-}" ]; then
  wine_session_xvfb env KORVANE_RUN_PRIVATE=1 "$0" "$build"
  exit $?
fi

peer=""
display_pid=""
stop() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null && wait "$display_pid" 2>/dev/null
  wine_session_stop
}
trap stop EXIT

wine_session_start "$build/run-session" || exit 1
wine "$build/korvane-peer.exe" demo </dev/null >/dev/null 2>&1 &
peer=$!

if [ -z "${KORVANE_RUN_PRIVATE:-}" ]; then
  echo "Korvane runs in the notification area; choose Close in its menu to end."
  wine "$build/korvane.exe" </dev/null >/dev/null 2>&1 &
  display_pid=$!
  wait "$display_pid"
  code=$?
  display_pid=""
  exit $code
fi

wine "$build/korvane.exe" </dev/null >/dev/null 2>&1 &
display_pid=$!
sleep "${RUN_SECONDS:-5}"
shot="$build/korvane-run.png"
window=$(xdotool search --onlyvisible --name '^Korvane \[' 2>/dev/null | head -n1)
/usr/bin/import -display "$DISPLAY" -window "${window:-root}" "$shot" 2>/dev/null
echo "No DISPLAY: ran on a private X display for ${RUN_SECONDS:-5} s; screenshot: $shot"
