#!/usr/bin/env bash
# A quit arriving while the viewer draws a frame that takes seconds (an object
# of two 65,535-corner polygons whose fan triangles each cover it whole, at
# 1024 x 1024) ends the program within half a second, as any quit does: the
# statistics, close_display's lines and exit code 0. Each way to quit: SIGTERM,
# SIGINT, a window-manager close, Esc, q, x and the left button.
#   quit_during_frame.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/../e2e/lib.sh"

command -v perl >/dev/null 2>&1 || skip "perl is needed to write the object"
command -v cc >/dev/null 2>&1 || skip "no C compiler for the close-request helper"
cc -o "$E2E_TMP/wm_close" "$E2E_SOURCE/tests/e2e/wm_close.c" -lX11 2>"$E2E_TMP/cc.log" ||
    skip "cannot build the close-request helper: $(cat "$E2E_TMP/cc.log")"

stall=$E2E_TMP/stall.lwo
perl -e '
    my $pnts = pack("f>*", -1, -1, 0, 1, -1, 0.1, 0, 1, -0.1);
    my $pols = "";
    for my $facing (0, 1) {
        my @corners = (0);
        push @corners, $facing ? 2 - ($_ - 1) % 2 : 1 + ($_ - 1) % 2 for 1 .. 65534;
        $pols .= pack("n*", 65535, @corners, 1);
    }
    my $chunks = "PNTS" . pack("N", length $pnts) . $pnts . "POLS" . pack("N", length $pols) . $pols;
    print "FORM", pack("N", 4 + length $chunks), "LWOB", $chunks;' >"$stall"

now() { perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e 'printf "%.3f\n", clock_gettime(CLOCK_MONOTONIC)'; }

start_xvfb 1600x1200
# Fake (gouraud) phong at 1024 x 1024 in a window at scale 1; two threads draw,
# so that a frame takes several seconds.
write_env_vars 4 0 0 0.000000 Ombix_envmap.chunky 1 1024 1024
cp "$E2E_SOURCE/data/Ombix_envmap.chunky" "$E2E_TMP/"
export OMBIX_THREADS=2

# quit_by HOW: starts the viewer, lets it draw for a second, quits HOW and
# checks how long the viewer takes to end.
quit_by() {
    local how=$1 win start end
    start_ombix "$stall"
    win=$(viewer_window) || fail "no viewer window"
    sleep 1
    kill -0 "$OMBIX_PID" 2>/dev/null || fail "$how: the viewer ended before the quit"
    start=$(now)
    case $how in
        SIGTERM|SIGINT) kill -s "${how#SIG}" "$OMBIX_PID" ;;
        close) "$E2E_TMP/wm_close" "$win" || fail "the close request could not be sent" ;;
        Escape|q|x) xdotool key "$how" ;;
        click) xdotool mousemove --window "$win" 200 200 click 1 ;;
    esac
    wait_exit 10
    end=$(now)
    expect_clean_end "$how during a frame"
    awk -v a="$start" -v b="$end" -v how="$how" \
        'BEGIN { printf "%s: ended %.3f s after the quit\n", how, b - a; exit !(b - a < 0.5) }' ||
        fail "$how: the viewer took longer than half a second to end"
    grep -q '^number of frames: 1$' "$OMBIX_OUT" || fail "$how: the quit did not come during the first frame"
}

for how in SIGTERM SIGINT close Escape q x click; do
    quit_by "$how"
done
echo "PASS"
