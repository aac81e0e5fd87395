#!/usr/bin/env bash
# Runs one step of a build or test run quietly: the step's own output goes to
# a log, and one line tells what was done and how long it took. With -s a
# line also says when the step starts, for the steps that take a while. On
# failure the end of the log is shown, and the step's exit status returned.
#   step.sh [-s] LABEL LOG COMMAND [ARG...]
set -u
announce=0
if [ "${1:-}" = -s ]; then
  announce=1
  shift
fi
label=${1:?usage: step.sh [-s] LABEL LOG COMMAND [ARG...]}
log=${2:?usage: step.sh [-s] LABEL LOG COMMAND [ARG...]}
shift 2
mkdir -p "$(dirname "$log")"
[ $announce = 1 ] && echo "$label: started"
started=$(date +%s.%N)
"$@" >"$log" 2>&1
code=$?
took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
if [ $code -ne 0 ]; then
  tail -n 60 "$log"
  echo "$label: FAILED after $took s (exit $code; whole output in $log)"
  exit $code
fi
if [ $announce = 1 ]; then
  echo "$label: done in $took s"
else
  echo "$label ($took s)"
fi
