#!/usr/bin/env bash
# The page's wide per-vertex loops (WebAssembly SIMD) against its portable
# ones: wasm/wide_paths.cpp built with Emscripten as the page builds them,
# run in node. Skips (77) without Emscripten or node.
#   wide_paths.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
command -v em++ >/dev/null 2>&1 || skip "Emscripten is not installed"
command -v node >/dev/null 2>&1 || skip "node is not installed"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
out=$build/web/wide_paths
mkdir -p "$out"
# Emscripten's JavaScript optimiser needs Debian's node modules.
if [ -d /usr/share/nodejs ]; then
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
fi
# The page's code generation (web/CMakeLists.txt) and its fused multiply-add.
em++ -O2 -std=c++20 -Wall -Wextra -ffp-contract=off -fno-fast-math -msimd128 -mnontrapping-fptoint \
  -I"$source/src" -I"$source/web" -sWASM_ASYNC_COMPILATION=0 -Wl,--wrap=fma -Wl,--wrap=fmaf \
  "$source/tests/web/wasm/wide_paths.cpp" "$source/src/scene/rotate.cpp" "$source/src/scene/rotate_wide_wasm.cpp" \
  "$source/src/render/lighting.cpp" "$source/web/fused_multiply_add.cpp" "$source/web/fma_wrap.cpp" \
  -o "$out/wide_paths.js"
node "$out/wide_paths.js"
