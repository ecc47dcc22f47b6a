#!/usr/bin/env bash
# The pointer: held by the viewer's window from the start (the left button
# quits); "g" lets it go, so it leaves the window and a click there only takes
# it back; "g" again, or that click, holds it, and the left button quits again.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 1 320 256
OMBIX_CWD="$E2E_SOURCE/data"
start_ombix "$SAMPLE"
win=$(viewer_window) || fail "no viewer window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
inside_x=$((X + WIDTH / 2))
inside_y=$((Y + HEIGHT / 2))

pointer_at() { eval "$(xdotool getmouselocation --shell)"; echo "$X,$Y"; }

# Held: a warp out of the window does not take the pointer out.
xdotool mousemove 3 3
sleep 0.3
[ "$(pointer_at)" != "3,3" ] || fail "the held pointer left the window"

keys g
sleep 0.5
xdotool mousemove 3 3
sleep 0.3
[ "$(pointer_at)" = "3,3" ] || fail "\"g\" did not let the pointer go (it is at $(pointer_at))"
xdotool mousemove "$inside_x" "$inside_y" click 1
sleep 1
kill -0 "$OMBIX_PID" 2>/dev/null || fail "a click on the window with the pointer let go ended the viewer"
xdotool mousemove 3 3
sleep 0.3
[ "$(pointer_at)" != "3,3" ] || fail "the click did not take the pointer back"

keys g g
sleep 0.5
xdotool mousemove 3 3
sleep 0.3
[ "$(pointer_at)" != "3,3" ] || fail "\"g\" twice did not hold the pointer again"
xdotool click 1
wait_exit 10
expect_clean_end "the left button"
echo "PASS"
