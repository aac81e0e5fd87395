#!/usr/bin/env bash
# Starts korvane.exe and the demo peer under Wine. On the user's display they
# run until Close is chosen in Korvane's menu; without a display they run on a
# private Xvfb for a few seconds and a screenshot is written instead.
set -u
build=${1:?usage: run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-session.sh"

peer=""
display_pid=""
stop() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null && wait "$display_pid" 2>/dev/null
  wine_session_stop
}
trap stop EXIT

start_peer() {
  if [ -x "$build/korvane-peer.exe" ]; then
    wine "$build/korvane-peer.exe" demo </dev/null >/dev/null 2>&1 &
    peer=$!
  fi
}

if [ -n "${DISPLAY:-}" ]; then
  wine_session_start "$build/run-session" visible || exit 1
  start_peer
  echo "Korvane runs in the notification area; choose Close in its menu to end."
  wine "$build/korvane.exe" </dev/null >/dev/null 2>&1 &
  display_pid=$!
  wait "$display_pid"
  code=$?
  display_pid=""
  exit $code
fi

wine_session_start "$build/run-session" || exit 1
start_peer
wine "$build/korvane.exe" </dev/null >/dev/null 2>&1 &
display_pid=$!
sleep "${RUN_SECONDS:-5}"
shot="$build/korvane-run.png"
window=$(xdotool search --onlyvisible --name '^Korvane \[' 2>/dev/null | head -n1)
/usr/bin/import -display "$DISPLAY" -window "${window:-root}" "$shot" 2>/dev/null
echo "No DISPLAY: ran on a private X display for ${RUN_SECONDS:-5} s; screenshot: $shot"
