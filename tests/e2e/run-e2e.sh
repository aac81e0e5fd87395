#!/usr/bin/env bash
# Runs end-to-end cases by hand (make screenshot uses it) on a session of
# their own (tests/e2e/e2e-session.sh).
#   run-e2e.sh BUILD_DIR [UserSession.test_name...]
set -u
build=${1:?usage: run-e2e.sh BUILD_DIR [test names]}
shift
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
session="$here/tests/e2e/e2e-session.sh"
trap '"$session" stop "$build/e2e-session"' EXIT
"$session" start "$build/e2e-session" || exit 1
KORVANE_BUILD="$build" "$session" run "$build/e2e-session" python3 "$here/tests/e2e/e2e_test.py" "$@"
