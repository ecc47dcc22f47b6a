#!/usr/bin/env bash
# The window: its title names the object; resized, the frame keeps square
# pixels at a whole-number scale, letterboxed in black; a fixed scale that does
# not fit the desktop opens at the largest one that does, and a frame larger
# than the desktop opens scaled down to fit.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768

# mode_bounds PICTURE: prints "left top right bottom" of what is not black.
mode_bounds() {
    convert "$1" -fuzz 1% -trim -format '%X %Y %w %h' info: | tr -d '+'
}

write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 0 320 256
OMBIX_CWD="$E2E_SOURCE/data"
start_ombix "$SAMPLE"
win=$(viewer_window) || fail "no viewer window"
[ "$(xdotool getwindowname "$win")" = "torus_knot.lwo - Ombix" ] ||
    fail "the window is called '$(xdotool getwindowname "$win")'"
xdotool windowsize "$win" 700 600
sleep 1.5
[ "$(geometry "$win")" = "700x600" ] || fail "the window did not take the new size ($(geometry "$win"))"
# 320 x 256 fits 700 x 600 twice: a 640 x 512 picture centred, black around.
read -r x y w h < <(mode_bounds "$(shot resized)")
[ "$w" -le 640 ] && [ "$h" -le 512 ] || fail "the picture is ${w}x${h}, larger than scale 2 (640x512)"
[ "$x" -ge 30 ] && [ "$y" -ge 44 ] || fail "the picture starts at $x,$y, inside the letterbox bars"
[ $((x + w)) -le 670 ] && [ $((y + h)) -le 556 ] || fail "the picture ends at $((x + w)),$((y + h)), inside the bars"
[ "$w" -ge 400 ] || fail "the picture is only $w pixels wide"
keys q
wait_exit 10
expect_clean_end "q after resizing"

# Fixed scale 8 does not fit 1024 x 768: the largest that does is 3.
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 8 320 256
start_ombix "$SAMPLE"
win=$(viewer_window) || fail "scale 8 opened no window: $(cat "$OMBIX_OUT")"
[ "$(geometry "$win")" = "960x768" ] || fail "scale 8 opened at $(geometry "$win"), not 960x768"
keys q
wait_exit 10
expect_clean_end "q at scale 8"

# A frame larger than the desktop opens in a window scaled down to fit.
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 2 2000 1500
start_ombix "$SAMPLE"
win=$(viewer_window) || fail "a 2000 x 1500 frame opened no window: $(cat "$OMBIX_OUT")"
read -r ww wh < <(geometry "$win" | tr 'x' ' ')
[ "$ww" -le 1024 ] && [ "$wh" -le 768 ] || fail "the 2000 x 1500 frame's window is ${ww}x${wh}"
keys q
wait_exit 10
expect_clean_end "q with a frame larger than the desktop"
echo "PASS"
