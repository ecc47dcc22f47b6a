#!/usr/bin/env bash
# "m" opens the screen-mode requester; choosing 640 x 480 reopens the viewer
# window at that size; the left button then ends the run cleanly.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 0 320 256
start_ombix "$SAMPLE"
win=$(find_window '(^| - )Ombix$|^Select screen mode$') || fail "no window"
[ "$(xdotool getwindowname "$win")" = "torus_knot.lwo - Ombix" ] || fail "the requester came despite the vars file"
[ "$(geometry "$win")" = "960x768" ] || fail "window is $(geometry "$win")"

keys m
find_window '^Select screen mode$' >/dev/null || fail "\"m\" opened no requester"
expect_not_blank "$(shot requester)" "requester"
# Width field, then height field: replace each value by typing.
keys Tab BackSpace BackSpace BackSpace 6 4 0 Tab BackSpace BackSpace BackSpace 4 8 0 Return
wait_gone '^Select screen mode$' || fail "the requester stayed open"
win=$(viewer_window) || fail "no viewer window after the display choice"
grep -qx 'display parameters: 0x00000000, 640, 480' "$OMBIX_OUT" ||
    fail "no \"display parameters: 0x00000000, 640, 480\" line"
# 640 x 480 fits a 1024 x 768 desktop once: scale 1.
[ "$(geometry "$win")" = "640x480" ] || fail "reopened window is $(geometry "$win"), not 640x480"
expect_not_blank "$(shot reopened)" "reopened display"
# The display was closed before the requester and opened again after it.
[ "$(grep -c '^freescreenbuffers \.\.\.$' "$OMBIX_OUT")" -eq 1 ] || fail "display not closed once for the choice"

# Cancel keeps the mode and size in use: the display reopens at 640 x 480.
keys m
find_window '^Select screen mode$' >/dev/null || fail "the second \"m\" opened no requester"
keys Escape
wait_gone '^Select screen mode$' || fail "Esc left the requester open"
win=$(viewer_window) || fail "no viewer window after Cancel"
[ "$(grep -c '^display parameters: 0x00000000, 640, 480$' "$OMBIX_OUT")" -eq 2 ] ||
    fail "Cancel changed the display parameters: $(grep 'display parameters' "$OMBIX_OUT" | tail -1)"
[ "$(geometry "$win")" = "640x480" ] || fail "after Cancel the window is $(geometry "$win"), not 640x480"

xdotool click 1
wait_exit 10
expect_clean_end "left button"
echo "PASS"
