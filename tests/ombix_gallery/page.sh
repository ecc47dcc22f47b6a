#!/usr/bin/env bash
# A contact sheet of the samples, twelve copies in folders of their own and a
# broken file, checked in headless Chromium (page.mjs). Skips without
# Chromium or node.
#   page.sh BUILD_DIR SOURCE_DIR [SCREENSHOT.png]
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
chromium=${OMBIX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || skip "Chromium is not installed"
command -v node >/dev/null || skip "node is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 12); do
  mkdir -p "$work/archive/set$i"
  cp "$source"/data/objects/{cube,sphere,torus,torus_knot}.lwo "$work/archive/set$i/"
done
printf 'not an object\n' >"$work/archive/broken.lwo"
shot=${3:+$(realpath -m "$3")}
# From the folder above, so the page names the folders as archive/set1, ...
(cd "$work" && "$build/ombix-gallery" -q --size 96 archive sheet)
node "$source/tests/ombix_gallery/page.mjs" "$chromium" "$work/sheet/index.html" 48 $shot
