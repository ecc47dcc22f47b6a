#!/usr/bin/env bash
# First start without a vars file: the screen-mode requester comes first,
# Return accepts it, the viewer window opens at the chosen size and shows the
# object, which turns with the mouse; "q" ends the run cleanly.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
start_ombix "$SAMPLE"

req=$(find_window '^Select screen mode$') || fail "no screen-mode requester window"
[ -z "$(xdotool search --onlyvisible --name ' - Ombix$' 2>/dev/null)" ] ||
    fail "the viewer window opened before the requester was answered"
expect_not_blank "$(shot requester)" "requester"
keys Return
wait_gone '^Select screen mode$' || fail "the requester stayed open after Return"

win=$(viewer_window) || fail "no viewer window after the requester"
grep -qx 'display parameters: 0x00000000, 320, 256' "$OMBIX_OUT" || fail "no display parameters line"
# Mode 0 on a 1024 x 768 desktop: the largest whole scale of 320 x 256 is 3.
[ "$(geometry "$win")" = "960x768" ] || fail "window is $(geometry "$win"), not 960x768"

# Frame-rate counter off and the status text run out: the picture stands still.
keys f
sleep 2.5
a=$(shot still1)
expect_not_blank "$a" "object"
sleep 0.3
b=$(shot still2)
expect_same "$a" "$b" "the picture changed without input"
xdotool mousemove_relative -- 40 15
sleep 0.5
c=$(shot moved)
expect_differs "$b" "$c" 500 "mouse motion"

keys q
wait_exit 10
expect_clean_end "q"
echo "PASS"
