#!/usr/bin/env bash
# Browsing a folder in the real window: Page Down / Page Up, Home / End step
# through its objects and meshes (natural order, wrapping), the title says
# where the viewer is, a broken file is skipped with a status line that
# names it, and other files are left out.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
write_env_vars 1 0 0 0.000000 "$E2E_SOURCE/data/Ombix_envmap.chunky" 0 320 256
folder="$E2E_TMP/objects"
mkdir "$folder"
cp "$E2E_SOURCE/data/objects/cube.lwo" "$folder/a1.lwo"
# One point, and a triangle that names point 5.
printf 'FORM\0\0\0\x2aLWOBPNTS\0\0\0\x0c\0\0\0\0\0\0\0\0\0\0\0\0POLS\0\0\0\x0a\0\x03\0\0\0\x01\0\x05\0\x01' >"$folder/a2.lwo"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$folder/a10.obj"
printf 'not an object\n' >"$folder/readme.txt"

title() { xdotool getwindowname "$1"; }
# wait_title WINDOW TITLE: the title changes within a few seconds.
wait_title() {
    local i
    for i in $(seq 50); do
        [ "$(title "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the title is '$(title "$1")', not '$2'"
}

start_ombix "$folder"
win=$(viewer_window) || fail "no viewer window: $(cat "$OMBIX_OUT" "$OMBIX_ERR")"
wait_title "$win" "a1.lwo (1/3) - Ombix"
xdotool windowfocus --sync "$win" 2>/dev/null
# a2.lwo is broken: skipped, with a line that names it.
keys Next
wait_title "$win" "a10.obj (3/3) - Ombix"
grep -q "skipped $folder/a2.lwo: " "$OMBIX_ERR" || fail "no line names the skipped file: $(cat "$OMBIX_ERR")"
keys Next
wait_title "$win" "a1.lwo (1/3) - Ombix"
keys Prior
wait_title "$win" "a10.obj (3/3) - Ombix"
keys Home
wait_title "$win" "a1.lwo (1/3) - Ombix"
keys End
wait_title "$win" "a10.obj (3/3) - Ombix"
keys q
wait_exit 10
expect_clean_end "browsing"
echo "browse: titles and skipped file as expected"
