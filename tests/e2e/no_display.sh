#!/usr/bin/env bash
# Without any display the viewer fails cleanly: the screen cannot be opened
# (and at a first start no requester can be allocated), exit code 20. One line
# on standard error says why; the video drivers' own complaints (such as
# Wayland's about XDG_RUNTIME_DIR) do not reach the terminal.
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
    [ "$(cat "$OMBIX_ERR")" = "ombix: no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)" ] ||
        fail "first start $first_start: standard error says '$(cat "$OMBIX_ERR")'"
done
# The same without a runtime folder, which the Wayland library complains of.
unset XDG_RUNTIME_DIR
start_ombix "$SAMPLE"
wait_exit 20
[ "$OMBIX_RC" -eq 20 ] || fail "without XDG_RUNTIME_DIR: exit code $OMBIX_RC"
grep -q XDG_RUNTIME_DIR "$OMBIX_ERR" && fail "a video driver's complaint reached the terminal: $(cat "$OMBIX_ERR")"
echo "PASS"
