# Shared by the page's tests: skips (exit code 77) without Emscripten,
# Chromium or node, and builds the page into the build folder.
#   source lib.sh BUILD_DIR SOURCE_DIR
# Sets WEB_BUILD, WEB_SOURCE, WEB_SITE (the built page) and CHROMIUM.
set -euo pipefail
web_skip() { echo "SKIP: $*"; exit 77; }
WEB_BUILD=$(cd "$1" && pwd)
WEB_SOURCE=$(cd "$2" && pwd)
command -v emcc >/dev/null 2>&1 && command -v emcmake >/dev/null 2>&1 || web_skip "Emscripten is not installed"
CHROMIUM=${OMBIX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$CHROMIUM" ] || web_skip "Chromium is not installed"
command -v node >/dev/null 2>&1 || web_skip "node is not installed"
WEB_SITE=$WEB_BUILD/web/site
mkdir -p "$WEB_BUILD/web"
if ! bash "$WEB_SOURCE/web/build.sh" "$WEB_BUILD/web" >"$WEB_BUILD/web/build.log" 2>&1; then
  cat "$WEB_BUILD/web/build.log"
  echo "FAIL: the page did not build"
  exit 1
fi
