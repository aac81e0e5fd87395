#!/usr/bin/env bash
# Runs the end-to-end suite on its own private X display and Wine prefix.
# Windows are unmanaged (no window manager runs, and managed ones would make
# every hide wait two seconds for one); no tray anchor runs, so the program's
# icon is the tray's first.
set -u
build=${1:?usage: run-e2e.sh BUILD_DIR [test names]}
shift
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/tools/wine-session.sh"
trap wine_session_stop EXIT
WINE_SESSION_UNMANAGED=1 wine_session_start "$build/e2e-session" || exit 1
KORVANE_BUILD="$build" python3 "$here/tests/e2e/e2e_test.py" "$@"
