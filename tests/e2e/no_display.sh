#!/usr/bin/env bash
# Without any display the viewer fails cleanly: the screen cannot be opened
# (and at a first start no requester can be allocated), exit code 20.
source "$(dirname "$0")/lib.sh"

unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
for first_start in yes no; do
    if [ "$first_start" = no ]; then write_env_vars 1 0 1 0.000000 Ombix_envmap.chunky 0 320 256; fi
    start_ombix "$SAMPLE"
    wait_exit 20
    [ "$OMBIX_RC" -eq 20 ] || fail "first start $first_start: exit code $OMBIX_RC, not 20"
    [ "$(tail -c 21 "$OMBIX_OUT")" = "Couldn't open screen" ] ||
        fail "first start $first_start: does not end with \"Couldn't open screen\""
    grep -q 'display parameters' "$OMBIX_OUT" && fail "first start $first_start: a requester was shown"
done
echo "PASS"
