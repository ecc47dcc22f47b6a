#!/usr/bin/env bash
# The desktop keys in the real window: F12 saves the frame on screen as a PNG
# in XDG_PICTURES_DIR and says so; F1 puts the key table over the frame until
# the next key.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 0 320 256
export XDG_PICTURES_DIR="$E2E_TMP/pictures"
mkdir -p "$XDG_PICTURES_DIR"
OMBIX_CWD="$E2E_SOURCE/data"
start_ombix "$SAMPLE"
viewer_window >/dev/null || fail "no viewer window"
sleep 4.5  # the start-up messages ("Ombix", then the pointer's) have gone

keys F12
sleep 1
picture=$(ls "$XDG_PICTURES_DIR"/ombix-*.png 2>/dev/null | head -n1)
[ -n "$picture" ] || fail "F12 saved no picture in $XDG_PICTURES_DIR"
[ "$(identify -format '%wx%h' "$picture")" = "320x256" ] || fail "the picture is $(identify -format '%wx%h' "$picture")"
identify -verbose "$picture" | grep -q 'png:IHDR.color-type-orig: 3' || fail "the picture is not a palette PNG"
expect_not_blank "$picture" "the screenshot"
sleep 2.5
plain=$(shot plain)

keys F1
sleep 0.5
helped=$(shot help)
expect_differs "$plain" "$helped" 2000 "the help over the frame"
keys space  # the next key only takes the help away
sleep 0.5
expect_same "$plain" "$(shot after-help)" "the frame after the help"

keys q
wait_exit 10
expect_clean_end "q"
echo "PASS"
