#!/usr/bin/env bash
# "t" opens the file requester in the folder of the texture in use. Cancel
# reloads that texture and the viewer goes on; a chosen file that does not
# open is refused and the texture stays; choosing the shipped texture prints
# its name and changes the environment-mapped picture.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
# Start from a plain texture of middle grey, in the environment-map style
# with the frame-rate counter off.
flat="$E2E_TMP/flat.chunky"
head -c 65536 /dev/zero | tr '\0' '\200' >"$flat"
write_env_vars 1 0 0 0.000000 "$flat" 0 320 256
OMBIX_CWD="$E2E_SOURCE/data"
start_ombix "$SAMPLE"
viewer_window >/dev/null || fail "no viewer window"
sleep 4.5  # the start-up messages ("Ombix", then the pointer's) have gone
before=$(shot flat)
expect_not_blank "$before" "flat texture"

keys t
find_window '^Select Ombix_envmap.chunky file$' >/dev/null || fail "\"t\" opened no file requester"
keys Escape
wait_gone '^Select Ombix_envmap.chunky file$' || fail "Esc left the file requester open"
sleep 0.5
grep -qx "envmap filename: $flat" "$OMBIX_OUT" || fail "Cancel did not name the texture in use"
kill -0 "$OMBIX_PID" 2>/dev/null || fail "Cancel ended the viewer"
viewer_window >/dev/null || fail "no viewer window after Cancel"
sleep 2.5
expect_same "$before" "$(shot cancelled)" "the texture after Cancel"

# Return in the drawer field lists that folder; Return in the file field then
# takes the default name, which this folder lacks: the choice is refused, the
# viewer goes on with its texture and says why.
empty="$E2E_TMP/empty"
mkdir "$empty"
keys t
find_window '^Select Ombix_envmap.chunky file$' >/dev/null || fail "\"t\" opened no file requester"
keys Tab Tab End
for _ in $(seq ${#E2E_TMP}); do keys BackSpace; done
xdotool type --delay 30 "$empty"
keys Return
sleep 0.5
find_window '^Select Ombix_envmap.chunky file$' 2 >/dev/null || fail "Return in the drawer field closed the requester"
keys Return
wait_gone '^Select Ombix_envmap.chunky file$' || fail "the file requester stayed open"
sleep 0.5
kill -0 "$OMBIX_PID" 2>/dev/null || fail "a texture that does not open ended the viewer"
grep -qx "ombix: cannot open texture '$empty/Ombix_envmap.chunky': No such file or directory" "$OMBIX_ERR" ||
    fail "no reason on standard error for the refused texture"
sleep 2.5
expect_same "$before" "$(shot refused)" "the texture after a refused choice"

keys t
req=$(find_window '^Select Ombix_envmap.chunky file$') || fail "\"t\" opened no file requester"
expect_not_blank "$(shot requester)" "file requester"
# The drawer field (list, pattern, drawer) gets the data folder; the file
# field holds the default name: Return takes it.
keys Tab Tab End
for _ in $(seq ${#E2E_TMP}); do keys BackSpace; done
xdotool type --delay 30 "$E2E_SOURCE/data"
keys Return Return
wait_gone '^Select Ombix_envmap.chunky file$' || fail "the file requester stayed open"
sleep 0.5
grep -qx "envmap filename: $E2E_SOURCE/data/Ombix_envmap.chunky" "$OMBIX_OUT" ||
    fail "no \"envmap filename: $E2E_SOURCE/data/Ombix_envmap.chunky\" line"
sleep 2.5
after=$(shot shipped)
expect_differs "$before" "$after" 2000 "the new texture"

keys q
wait_exit 10
expect_clean_end "q"
echo "PASS"
