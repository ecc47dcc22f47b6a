#!/usr/bin/env bash
# Checks that the Debian packages a step needs are installed. As root it
# installs what is missing; otherwise it prints the apt-get line to run.
set -euo pipefail
step=${1:-build}
build_pkgs=(g++ cmake make pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libgif-dev libassimp-dev)
test_pkgs=(xvfb xdotool imagemagick x11-utils glmark2-data)
fuzz_pkgs=(clang libclang-rt-dev)
case "$step" in
  build) wanted=("${build_pkgs[@]}") ;;
  test)  wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  fuzz)  wanted=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  *) echo "ensure_deps.sh: unknown step '$step'" >&2; exit 2 ;;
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
