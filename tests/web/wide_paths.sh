#!/usr/bin/env bash
# The page's wide loops (WebAssembly SIMD) against its portable ones: the
# per-vertex loops (wasm/wide_paths.cpp), the dots' rows (wasm/dots.cpp),
# the staging of the fan table (wasm/fan_stage.cpp) and the lanes' 16.16
# conversion (wasm/fixed_lanes.cpp), built with
# Emscripten as the page builds them, run in node. Skips (77) without
# Emscripten or node.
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
flags=(-O2 -std=c++20 -Wall -Wextra -ffp-contract=off -fno-fast-math -msimd128 -mnontrapping-fptoint
  -I"$source/src" -I"$source/web" -sWASM_ASYNC_COMPILATION=0 -Wl,--wrap=fma -Wl,--wrap=fmaf)
fma=("$source/web/fused_multiply_add.cpp" "$source/web/fma_wrap.cpp")
em++ "${flags[@]}" \
  "$source/tests/web/wasm/wide_paths.cpp" "$source/src/scene/rotate.cpp" "$source/src/scene/rotate_wide_wasm.cpp" \
  "$source/src/render/lighting.cpp" "${fma[@]}" -o "$out/wide_paths.js"
em++ "${flags[@]}" "$source/tests/web/wasm/dots.cpp" "$source/src/render/dots.cpp" "$source/src/scene/rotate.cpp" \
  "${fma[@]}" -o "$out/dots.js"
em++ "${flags[@]}" "$source/tests/web/wasm/fan_stage.cpp" "$source/src/render/fan_table.cpp" -o "$out/fan_stage.js"
em++ "${flags[@]}" "$source/tests/web/wasm/fixed_lanes.cpp" -o "$out/fixed_lanes.js"
status=0
node "$out/wide_paths.js" || status=1
node "$out/dots.js" || status=1
node "$out/fan_stage.js" || status=1
node "$out/fixed_lanes.js" || status=1
exit $status
