#!/usr/bin/env bash
# The page's URL parameters, the display kept across objects and the digest
# run's display, in headless Chromium.
#   parameters.sh BUILD_DIR SOURCE_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exec node "$here/parameters.mjs" "$CHROMIUM" "$WEB_SITE"
