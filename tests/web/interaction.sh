#!/usr/bin/env bash
# The page driven with keys and the mouse in headless Chromium.
#   interaction.sh BUILD_DIR SOURCE_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exec node "$here/interaction.mjs" "$CHROMIUM" "$WEB_SITE" "$WEB_SOURCE/data/objects"
