#!/usr/bin/env bash
# The right button changes the style, "b" leaves trails, "s" writes the ENV:
# vars file and "S" the ENVARC: one, and a restart reads them back without
# showing the requester.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
start_ombix "$SAMPLE"
find_window '^Select screen mode$' >/dev/null || fail "no screen-mode requester window"
keys Return
viewer_window >/dev/null || fail "no viewer window"

keys f
sleep 2.5
envmap=$(shot envmap)
xdotool click 3  # right button: style 2
sleep 2.5
texture=$(shot texturemap)
expect_differs "$envmap" "$texture" 500 "right button"

# A still object: cleared around it; with "b" pressed three times (rising
# blur) every frame carries the last one up, so a trail rises above it.
clear=$(brightness "$(shot clear)")
keys b b b
sleep 2.5
trails=$(brightness "$(shot rising_blur)")
awk -v c="$clear" -v t="$trails" 'BEGIN { exit !(t > c * 1.2) }' ||
    fail "\"b\" left no trails (mean brightness $clear cleared, $trails with trails)"

keys s
sleep 0.5
expected=$(vars_text 2 3 0 0.000000 Ombix_envmap.chunky 0 320 256)
[ -f "$ENV_VARS" ] || fail "\"s\" wrote no $ENV_VARS"
[ "$(cat "$ENV_VARS")" = "$expected" ] || fail "\"s\" wrote: $(cat "$ENV_VARS")"
[ -f "$ENVARC_VARS" ] && fail "\"s\" wrote the ENVARC: file too"
keys S
sleep 0.5
[ -f "$ENVARC_VARS" ] || fail "\"S\" wrote no $ENVARC_VARS"
cmp -s "$ENV_VARS" "$ENVARC_VARS" || fail "\"S\" wrote two different files"
keys q
wait_exit 10
expect_clean_end "first run"

# Second start: the vars file is read, so no requester; saving again writes
# the same settings back.
rm -f "$ENVARC_VARS"
start_ombix "$SAMPLE"
win=$(find_window '(^| - )Ombix$|^Select screen mode$') || fail "no window at the second start"
[ "$(xdotool getwindowname "$win")" = "torus_knot.lwo - Ombix" ] || fail "the requester came again at the second start"
grep -q 'display parameters' "$OMBIX_OUT" && fail "the display was chosen again at the second start"
[ "$(geometry "$win")" = "960x768" ] || fail "second window is $(geometry "$win")"
rm -f "$ENV_VARS"
keys s
sleep 0.5
[ "$(cat "$ENV_VARS" 2>/dev/null)" = "$expected" ] || fail "the settings did not survive the restart: $(cat "$ENV_VARS")"
keys q
wait_exit 10
expect_clean_end "second run"
echo "PASS"
