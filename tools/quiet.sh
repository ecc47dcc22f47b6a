#!/usr/bin/env bash
# Runs one step of make with only what its user needs to read.
#   quiet.sh build LOG WHAT COMMAND...  the command's output goes to LOG; its
#       warnings and errors are shown, then one line: WHAT and where the log
#       is; when it fails, the end of the log.
#   quiet.sh test COMMAND...  a ctest run without the lines of tests that
#       start and pass: what failed or was skipped, its output, the summary.
set -uo pipefail
mode=$1
shift
case $mode in
build)
  log=$1 what=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    grep -E -A4 ': (warning|error):|^CMake (Warning|Error)' "$log"
    echo "$what (output in $log)"
    exit 0
  fi
  tail -n 60 "$log"
  echo "that failed: the whole output is in $log" >&2
  exit "$status"
  ;;
test)
  "$@" 2>&1 | grep --line-buffered -v -E '^Internal ctest changing into directory|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
  exit "${PIPESTATUS[0]}"
  ;;
*)
  echo "quiet.sh: build or test, not $mode" >&2
  exit 2
  ;;
esac
