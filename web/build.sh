#!/usr/bin/env bash
# Builds the viewer's page with Debian's Emscripten.
#   web/build.sh TREE [SITE]
# TREE is the CMake build folder; the page is assembled in TREE/site, and
# copied to SITE (replacing it) when one is given. OMBIX_PORTABLE=ON builds
# the portable code alone (no WebAssembly SIMD). Exit code 3 when Emscripten
# is not installed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:?usage: web/build.sh TREE [SITE]}
site=${2:-}
if ! command -v emcmake >/dev/null 2>&1 || ! command -v emcc >/dev/null 2>&1; then
  echo "web/build.sh: Emscripten is not installed (Debian: apt-get install emscripten)" >&2
  exit 3
fi
# Emscripten's JavaScript optimiser runs on node and needs Debian's node
# modules; a node that is not Debian's does not look there by itself.
if [ -d /usr/share/nodejs ]; then
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
fi
emcmake cmake -S "$source_dir/web" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DOMBIX_PORTABLE="${OMBIX_PORTABLE:-OFF}" >/dev/null
cmake --build "$tree" -j "$(nproc 2>/dev/null || echo 2)"
if [ -n "$site" ]; then
  rm -rf "$site"
  cp -r "$tree/site" "$site"
fi
