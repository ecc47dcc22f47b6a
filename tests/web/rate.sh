#!/usr/bin/env bash
# Prints the page's frame rate for the glmark2 bunny at 320 x 256 against
# ombix-render's on one thread, as the page draws (a figure to read, not a
# test).
#   rate.sh BUILD_DIR SOURCE_DIR [FRAMES] [SECONDS]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bunny_obj=/usr/share/glmark2/models/bunny.obj
[ -f "$bunny_obj" ] || web_skip "$bunny_obj is missing (Debian: glmark2-data)"
[ -x "$WEB_BUILD/ombix-render" ] && [ -x "$WEB_BUILD/mesh2lwob" ] || web_skip "ombix-render and mesh2lwob are not built in $WEB_BUILD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$WEB_BUILD/mesh2lwob" -q "$bunny_obj" "$work/bunny.lwo"
node "$here/rate.mjs" "$CHROMIUM" "$WEB_SITE" "$WEB_BUILD/ombix-render" "$work/bunny.lwo" "${3:-2000}" "${4:-10}"
