#!/usr/bin/env bash
# A few short runs of ombix-render under Valgrind's memory checker: any read
# of memory nothing has filled, on any thread, fails the run. The scripts
# reach the frames that once read unfilled work arrays (a light-turning style
# after a dropped object or after a style that keeps the normals still) and
# every style with each background.
#   tests/valgrind/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")/../.." && pwd)
render="$build/ombix-render"
[ -x "$render" ] || { echo "valgrind: $render is missing" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind: not installed (tools/ensure_deps.sh valgrind)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_RUNTIME_DIR"
objects="$here/data/objects"

printf '1 key l\n2 drop %s\n' "$objects/cube.lwo" > "$work/drop.txt"
printf '1 key l\n2 button menudown\n' > "$work/next_style.txt"
: > "$work/still.txt"
{
  for i in $(seq 1 2 13); do echo "$i button menudown"; echo "$((i + 1)) key b"; done
  echo "15 key p"; echo "16 move 7 -5"
} > "$work/styles.txt"

failed=0
check() {
  local name=$1; shift
  if valgrind --quiet --error-exitcode=99 --track-origins=yes \
       "$render" --size 64x48 --threads 3 "$@" >"$work/$name.log" 2>&1; then
    echo "valgrind: $name clean"
  else
    echo "valgrind: $name FAILED" >&2
    cat "$work/$name.log" >&2
    failed=1
  fi
}
check light-drop --style 4 --frames 4 --input "$work/drop.txt" "$objects/torus_knot.lwo"
check light-next-style --style 3 --frames 4 --input "$work/next_style.txt" "$objects/cube.lwo"
check every-style --style 0 --frames 18 --dots --input "$work/styles.txt" --out "$work/anim.gif" "$objects/cube.lwo"
exit $failed
