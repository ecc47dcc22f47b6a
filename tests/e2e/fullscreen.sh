#!/usr/bin/env bash
# Full screen on a bare X server (no window manager to ask, as in a kiosk):
# the window covers the whole screen and the frame is letterboxed in it.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 65536 320 256
OMBIX_CWD="$E2E_SOURCE/data"
start_ombix "$SAMPLE"
viewer_window >/dev/null || fail "no viewer window"
sleep 1.5
win=$(viewer_window) || fail "no viewer window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X,$Y ${WIDTH}x$HEIGHT" = "0,0 1024x768" ] ||
    fail "the full-screen window is ${WIDTH}x$HEIGHT at $X,$Y, not the screen's 1024x768 at 0,0"
# 320 x 256 at three times fills 960 x 768: black bars of 32 pixels left and right.
picture=$(shot fullscreen)
left=$(convert "$picture" -crop 32x768+0+0 -format '%[fx:maxima]' info:)
middle=$(convert "$picture" -crop 960x768+32+0 -colorspace Gray -format '%[fx:mean]' info:)
awk -v l="$left" -v m="$middle" 'BEGIN { exit !(l == 0 && m > 0.005) }' ||
    fail "the frame is not letterboxed on the screen (bar maximum $left, picture mean $middle)"
keys q
wait_exit 10
expect_clean_end "q"
echo "PASS"
