#!/usr/bin/env bash
# Frame regression check: renders a fixed set of ombix-render runs and compares
# the SHA-256 of every frame of each run (the raw 8-bit pixels, as numbered PGM
# files) with the digests recorded in frames.sha256.
#
#   frames.sh BUILD_DIR SOURCE_DIR            check every case
#   frames.sh BUILD_DIR SOURCE_DIR --record   write frames.sha256 anew
#
# OMBIX_GOLDEN_EXTRA holds extra ombix-render options appended to every run
# (for example "--threads 7"): the digests must not depend on them.
# The Stanford bunny cases need Debian's glmark2-data; without it they skip.
set -euo pipefail
build=$1
source=$2
mode=${3:-check}
render=$build/ombix-render
mesh2lwob=$build/mesh2lwob
table=$source/tests/golden/frames.sha256
extra=${OMBIX_GOLDEN_EXTRA:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

objects=$source/data/objects
bunny_obj=/usr/share/glmark2/models/bunny.obj
bunny=$work/bunny.lwo
have_bunny=0
if [ -f "$bunny_obj" ]; then
  "$mesh2lwob" -q "$bunny_obj" "$bunny"
  have_bunny=1
fi

# A scripted session: double-sided, flipped, light rotation, mouse moves, the
# style cycle, backgrounds, dots and their luminance, gamma and a settings reset.
cat >"$work/session.txt" <<'SCRIPT'
2 key d
3 move 17 -9
5 key i
6 move -40 25
8 key l
9 move 33 12
10 button menudown
11 move 5 5
12 key b
13 key p
14 rawkey up
15 button menudown
16 move -12 30
17 rawkey right
18 key b
19 key 4
20 button menudown
21 key d
22 move 60 -8
23 key l
24 key b
25 rawkey down
26 button menudown
27 key i
28 move 3 -44
29 key e
30 move 9 9
31 button menudown
33 key R
34 key b
35 key p
SCRIPT

# The cases: one line each, "name|options" with @OBJ@ for the sample folder,
# @DATA@ for the data folder, @BUNNY@ for the converted bunny and @WORK@ for
# the work folder.
cases() {
  local size style bg dots
  for size in 320x256 97x61; do
    for style in 0 1 2 3 4 5 6; do
      for bg in 0 1 2 3; do
        for dots in "" "--dots"; do
          echo "knot-$size-s$style-b$bg${dots:+-dots}|@OBJ@/torus_knot.lwo --size $size --style $style --background $bg $dots --frames 3 --rotate 2.5 --mouse 37,-21"
        done
      done
    done
  done
  for name in torus sphere cube; do
    for style in 1 2 3 4 5 6; do
      echo "$name-s$style|@OBJ@/$name.lwo --style $style --dots --frames 2 --rotate 7 --mouse -90,14"
    done
  done
  for style in 1 2 3 4 5 6; do
    echo "bunny-320-s$style|@BUNNY@ --style $style --frames 2 --rotate 3 --mouse 40,10"
    echo "bunny-1280-s$style|@BUNNY@ --size 1280x1024 --style $style --frames 2 --rotate 3 --mouse 40,10"
  done
  for size in 320x256 97x61 1280x1024 641x17; do
    echo "session-$size|@OBJ@/torus_knot.lwo --size $size --frames 36 --rotate 1 --input @WORK@/session.txt"
    echo "session-overlay-$size|@OBJ@/torus_knot.lwo --size $size --frames 36 --overlay --input @WORK@/session.txt"
  done
  echo "session-bunny|@BUNNY@ --style 4 --frames 36 --input @WORK@/session.txt"
  echo "gamma-texture|@OBJ@/sphere.lwo --style 2 --gamma 0.5,1.5,2 --texture @DATA@/Ombix_envmap.chunky --frames 2"
}

# Digest of every frame of one case, in frame order.
digest() {
  local options=$1 out=$work/frames
  rm -rf "$out"
  mkdir -p "$out"
  options=${options//@OBJ@/$objects}
  options=${options//@BUNNY@/$bunny}
  options=${options//@WORK@/$work}
  options=${options//@DATA@/$source/data}
  # shellcheck disable=SC2086
  if ! "$render" $options $extra --out "$out/f%04d.pgm" 2>"$work/err"; then
    echo "ombix-render failed: $options $extra" >&2
    cat "$work/err" >&2
    return 1
  fi
  cat "$out"/f*.pgm | sha256sum | cut -d' ' -f1
}

if [ "$mode" = "--record" ]; then
  [ $have_bunny = 1 ] || { echo "recording needs $bunny_obj (glmark2-data)" >&2; exit 1; }
  {
    echo "# bunny.lwo $(sha256sum <"$bunny" | cut -d' ' -f1)"
    while IFS='|' read -r name options; do
      echo "$(digest "$options") $name|$options"
    done < <(cases)
  } >"$table.new"
  mv "$table.new" "$table"
  echo "recorded $(grep -vc '^#' "$table") cases in $table"
  exit 0
fi

failed=0
checked=0
skipped=0
recorded_bunny=$(sed -n 's/^# bunny.lwo //p' "$table")
if [ $have_bunny = 1 ] && [ "$(sha256sum <"$bunny" | cut -d' ' -f1)" != "$recorded_bunny" ]; then
  echo "mesh2lwob now converts $bunny_obj differently from when the digests were recorded" >&2
  failed=1
fi
while read -r expected rest; do
  case $expected in '#'*|'') continue ;; esac
  name=${rest%%|*}
  options=${rest#*|}
  if [[ $options == *@BUNNY@* ]] && [ $have_bunny = 0 ]; then
    skipped=$((skipped + 1))
    continue
  fi
  actual=$(digest "$options") || { failed=1; continue; }
  checked=$((checked + 1))
  if [ "$actual" != "$expected" ]; then
    echo "FRAMES CHANGED: $name ($options $extra)" >&2
    failed=1
  fi
done <"$table"
echo "checked $checked cases${extra:+ with $extra}, skipped $skipped (bunny needs glmark2-data)"
exit $failed
