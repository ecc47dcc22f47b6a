#!/usr/bin/env bash
# A window-manager close request, SIGINT and SIGTERM each end the run like
# "q": the statistics, close_display's lines and exit code 0.
source "$(dirname "$0")/lib.sh"

command -v cc >/dev/null 2>&1 || skip "no C compiler for the close-request helper"
cc -o "$E2E_TMP/wm_close" "$(dirname "$0")/wm_close.c" -lX11 2>"$E2E_TMP/cc.log" ||
    skip "cannot build the close-request helper: $(cat "$E2E_TMP/cc.log")"

start_xvfb 1024x768
write_env_vars 1 0 1 0.000000 Ombix_envmap.chunky 0 320 256

start_ombix "$SAMPLE"
win=$(viewer_window) || fail "no viewer window"
"$E2E_TMP/wm_close" "$win" || fail "the close request could not be sent"
wait_exit 10
expect_clean_end "window close"

for signal in INT TERM; do
    start_ombix "$SAMPLE"
    viewer_window >/dev/null || fail "no viewer window"
    kill -s "$signal" "$OMBIX_PID"
    wait_exit 10
    expect_clean_end "SIG$signal"
done

# While a requester is up, SIGINT closes it as cancelled and then ends the
# start-up at once: no frame, so no statistics, and the display's release.
rm -f "$ENV_VARS"
start_ombix "$SAMPLE"
find_window '^Select screen mode$' >/dev/null || fail "no requester"
kill -s INT "$OMBIX_PID"
wait_exit 10
[ "$OMBIX_RC" -eq 0 ] || fail "SIGINT during the requester: exit code $OMBIX_RC"
grep -q '^number of frames' "$OMBIX_OUT" && fail "SIGINT during the requester: a frame was run"
[ "$(tail -n 5 "$OMBIX_OUT")" = "$(printf 'freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2')" ] ||
    fail "SIGINT during the requester: the closing lines are not close_display's"
echo "PASS"
