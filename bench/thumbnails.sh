#!/usr/bin/env bash
# The thumbnailer's and the contact sheet's speed, measured side by side in
# one run:
#  1. ombix-render --thumbnail 256 on one core (taskset, --threads 1), whole
#     runs from process start to written file: a sample object (the torus
#     knot, 3,072 quads) and glmark2's Stanford bunny converted with mesh2lwob
#     (69,666 triangles); the medians of R runs each, processor and wall time.
#     Targets: 50 ms and 200 ms.
#  2. ombix-gallery over N copies of the four samples at --size 128, against
#     one thumbnail's rate on one core times the cores it may use (target: at
#     least 0.75 of that), and against the machine's ceiling as it is now: as
#     many one-core thumbnail loops side by side as cores.
#   bench/thumbnails.sh BUILD_DIR [RUNS] [FILES]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-21}
files=${3:-600}
source=$(cd "$(dirname "$0")/.." && pwd)
render=$build/ombix-render
gallery=$build/ombix-gallery
[ -x "$render" ] && [ -x "$gallery" ] || { echo "thumbnails.sh: build ombix-render and ombix-gallery first" >&2; exit 1; }
bunny_obj=/usr/share/glmark2/models/bunny.obj
if [ ! -f "$bunny_obj" ] && [ "$(id -u)" -eq 0 ]; then bash "$source/tools/ensure_deps.sh" bench >/dev/null; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first core this process may run on, and how many it may use.
cpus=$(taskset -pc $$ | sed 's/.*: //')
first=${cpus%%[,-]*}
cores=$(nproc)
now_ns() { date +%s%N; }

# Medians of $runs whole thumbnail runs of one object on one core: the wall
# time, and the processor time (user + system), which a busy shared machine
# does not inflate, in ms.
time_thumbnail() {
  local object=$1 size=$2 times
  times=$(for _ in $(seq "$runs"); do
    TIMEFORMAT='%R %U %S'
    { time taskset -c "$first" "$render" --thumbnail "$size" --threads 1 "$object" "$work/t.png"; } 2>&1
  done)
  median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'; }
  echo "median $(awk '{ print ($2 + $3) * 1000 }' <<<"$times" | median) ms processor time," \
       "$(awk '{ print $1 * 1000 }' <<<"$times" | median) ms wall time"
}

echo "ombix-render --thumbnail 256, one core (cpu $first), $runs runs each, whole runs:"
printf '  %-34s %s (target at most 50 ms)\n' "torus_knot.lwo (3,072 quads):" \
  "$(time_thumbnail "$source/data/objects/torus_knot.lwo" 256)"
if [ -f "$bunny_obj" ]; then
  "$build/mesh2lwob" -q "$bunny_obj" "$work/bunny.lwo"
  printf '  %-34s %s (target at most 200 ms)\n' "bunny.lwo (69,666 triangles):" "$(time_thumbnail "$work/bunny.lwo" 256)"
else
  echo "  bunny: $bunny_obj not found (package glmark2-data)"
fi

# The archive: the four samples, files / 4 times each, 50 to a folder.
mkdir -p "$work/archive"
i=0
while [ "$i" -lt "$files" ]; do
  folder=$work/archive/set$((i / 50))
  mkdir -p "$folder"
  for name in cube sphere torus torus_knot; do
    [ "$i" -lt "$files" ] || break
    cp "$source/data/objects/$name.lwo" "$folder/$name-$i.lwo"
    i=$((i + 1))
  done
done
find "$work/archive" -name '*.lwo' | sort >"$work/list"

# One thumbnail's rate on one core: every fifth file of the archive, one after
# another.
awk 'NR % 5 == 1' "$work/list" >"$work/one-core"
one=$(wc -l <"$work/one-core")
mkdir -p "$work/out1"
start=$(now_ns)
while read -r f; do
  taskset -c "$first" "$render" --thumbnail 128 --threads 1 "$f" "$work/out1/t.png"
done <"$work/one-core"
end=$(now_ns)
rate1=$(awk -v n="$one" -v ns=$((end - start)) 'BEGIN { printf "%.2f", n / (ns / 1e9) }')

# The ceiling now: as many one-core loops side by side as cores, over the
# whole archive.
# Each loop is the one-core loop above over every cores-th file.
mkdir -p "$work/ceiling"
start=$(now_ns)
for c in $(seq 0 $((cores - 1))); do
  (awk -v c="$c" -v n="$cores" '(NR - 1) % n == c' "$work/list" | while read -r f; do
     "$render" --thumbnail 128 --threads 1 "$f" "$work/ceiling/$c.png"
   done) &
done
wait
end=$(now_ns)
ceiling=$(awk -v n="$files" -v ns=$((end - start)) 'BEGIN { printf "%.2f", n / (ns / 1e9) }')

# The contact sheet over the same archive, from nothing.
start=$(now_ns)
"$gallery" -q --size 128 "$work/archive" "$work/sheet"
end=$(now_ns)
rate=$(awk -v n="$files" -v ns=$((end - start)) 'BEGIN { printf "%.2f", n / (ns / 1e9) }')
drawn=$(ls "$work/sheet/thumbs" | wc -l)
[ "$drawn" -eq "$files" ] || { echo "thumbnails.sh: the sheet holds $drawn of $files thumbnails" >&2; exit 1; }

echo "ombix-gallery --size 128 over $files objects (the four samples), $cores cores:"
echo "  one thumbnail on one core:        $rate1 files/s ($one files one after another)"
echo "  cores x that:                     $(awk -v r="$rate1" -v c="$cores" 'BEGIN { printf "%.1f", r * c }') files/s"
echo "  ceiling now ($cores loops side by side): $ceiling files/s"
echo "  ombix-gallery:                    $rate files/s"
awk -v g="$rate" -v r="$rate1" -v c="$cores" -v m="$ceiling" 'BEGIN {
  printf "  gallery / (cores x one):          %.2f (target at least 0.75)\n", g / (r * c)
  printf "  gallery / ceiling now:            %.2f\n", g / m }'
# Fewer processes, where a shared machine leaves each its own core more often.
for jobs in 2 4 8; do
  [ "$jobs" -lt "$cores" ] || continue
  rm -rf "$work/sheet"
  start=$(now_ns)
  "$gallery" -q --size 128 --jobs "$jobs" "$work/archive" "$work/sheet"
  end=$(now_ns)
  awk -v n="$files" -v ns=$((end - start)) -v r="$rate1" -v j="$jobs" 'BEGIN {
    g = n / (ns / 1e9); printf "  --jobs %d: %.1f files/s, / (%d x one) = %.2f\n", j, g, j, g / (r * j) }'
done
