#!/usr/bin/env bash
# Started without a terminal (as from the desktop), a viewer that fails shows
# the message and the reason in a message box, prints them as ever, and
# exits with the documented code once the box is closed.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
unset OMBIX_MESSAGE_BOX
write_env_vars 1 0 0 0.000000 Ombix_envmap.chunky 0 320 256
printf 'these are notes, not an object\n' >"$E2E_TMP/notes.lwo"

# message_box: the id of the box's window. Its name is set only as UTF-8,
# which xdotool's search does not read; xwininfo lists it.
message_box() {
    local i id
    for i in $(seq 150); do
        id=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Ombix\":" { print $1; exit }')
        if [ -n "$id" ]; then sleep 0.5; echo "$id"; return 0; fi
        kill -0 "$OMBIX_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Closed with its button (Return), and with the window manager's close.
for how in return close; do
    start_ombix "$E2E_TMP/notes.lwo"
    box=$(message_box) || fail "$how: no message box: $(cat "$OMBIX_OUT" "$OMBIX_ERR")"
    kill -0 "$OMBIX_PID" 2>/dev/null || fail "$how: the viewer ended before the box was closed"
    grep -qx 'This is not a(n) LW object' "$OMBIX_OUT" || fail "$how: the message is not on standard output"
    grep -q "notes.lwo" "$OMBIX_ERR" || fail "$how: the reason is not on standard error"
    if [ $how = return ]; then
        xdotool windowfocus --sync "$box"
        keys Return
    else
        [ -x "$E2E_TMP/wm_close" ] ||
            cc -o "$E2E_TMP/wm_close" "$(dirname "$0")/wm_close.c" -lX11 2>"$E2E_TMP/cc.log" ||
            skip "cannot build the close-request helper: $(cat "$E2E_TMP/cc.log")"
        "$E2E_TMP/wm_close" "$box" || fail "the close request could not be sent"
    fi
    wait_exit 10
    [ "$OMBIX_RC" -eq 20 ] || fail "$how: exit code $OMBIX_RC after the box, not 20"
done

# With OMBIX_MESSAGE_BOX=0 no box waits: the failure ends the run at once.
OMBIX_MESSAGE_BOX=0 start_ombix "$E2E_TMP/notes.lwo"
wait_exit 10
[ "$OMBIX_RC" -eq 20 ] || fail "OMBIX_MESSAGE_BOX=0: exit code $OMBIX_RC, not 20"
echo "message box: shown without a terminal, closed, exit code 20"
