#!/usr/bin/env bash
# The page renders the same frames as ombix-render: for every style and
# background (and a few sizes and samples) the SHA-256 the page writes into
# #frame-digest in headless Chromium equals that of ombix-render's PGM frame
# for the same options.
#   frame_digests.sh BUILD_DIR SOURCE_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
[ -x "$WEB_BUILD/ombix-render" ] || web_skip "$WEB_BUILD/ombix-render was not built"
exec node "$here/frame_digests.mjs" "$CHROMIUM" "$WEB_SITE" "$WEB_BUILD/ombix-render" "$WEB_SOURCE/data/objects"
