#!/usr/bin/env bash
# The one list of the Debian packages each step needs. As root it installs
# what is missing; otherwise it prints the apt-get line to run.
#   tools/ensure_deps.sh build|test|fuzz|web|bench|all
set -euo pipefail
step=${1:-build}
build_pkgs=(g++ cmake make pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libgif-dev libassimp-dev)
test_pkgs=(xvfb xdotool imagemagick x11-utils glmark2-data bubblewrap tumbler dbus-daemon dbus-bin libglib2.0-bin valgrind)
fuzz_pkgs=(clang libclang-rt-dev)
# Node.js and npm come with the machine (a nodesource build that Debian's npm
# package would conflict with).
web_pkgs=(emscripten chromium python3)
bench_pkgs=(glmark2-x11 glmark2-data xvfb)
case "$step" in
  build) wanted=("${build_pkgs[@]}") ;;
  test)  wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  fuzz)  wanted=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  web)   wanted=("${build_pkgs[@]}" "${web_pkgs[@]}") ;;
  bench) wanted=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  all)   wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${fuzz_pkgs[@]}" "${web_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "ensure_deps.sh: unknown step '$step' (build, test, fuzz, web, bench or all)" >&2; exit 2 ;;
esac
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
