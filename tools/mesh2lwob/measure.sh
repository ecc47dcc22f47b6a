#!/usr/bin/env bash
# Prints the time and peak memory of one mesh2lwob on inputs that used to be
# slow or huge: files whose headers claim far more than they hold, and
# concave polygons of many corners. For comparing two builds:
#
#   tools/mesh2lwob/measure.sh build/mesh2lwob [SECONDS]
#
# Each run is stopped after SECONDS (default 300). Needs /usr/bin/time (GNU).
set -euo pipefail
tool=$(realpath "$1")
limit=${2:-300}
[ -x /usr/bin/time ] || { echo "measure.sh needs GNU time (/usr/bin/time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The 178-byte PLY of issue 14.5: a billion vertices declared, two bytes of data.
{ printf 'ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\n'
  printf 'property float x\nproperty float y\nproperty float z\nelement face 1\n'
  printf 'property list uchar int vertex_index\nend_header\n'; printf '\0\0'; } >claims-binary.ply
{ printf 'ply\nformat ascii 1.0\nelement vertex 1000000000\n'
  printf 'property float x\nproperty float y\nproperty float z\nelement face 1\n'
  printf 'property list uchar int vertex_index\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n'; } >claims-ascii.ply
printf 'OFF\n1000000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n' >claims.off
printf 'xof 0302txt 0064\nMesh m {\n1000000000;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,2;;\n}\n' >claims.x
printf 'p 1000000000\n0 0 0\n1 0 0\n0 1 0\n' >claims.nff

# Stars whose every other corner is pulled in: half the corners reflex.
star() {  # corners, polygons (each over the same points)
  awk -v n="$1" -v count="$2" 'BEGIN {
    pi = atan2(0, -1)
    for (i = 0; i < n; ++i) { a = 2 * pi * i / n; r = i % 2 ? 0.6 : 1.0; printf "v %.6f %.6f 0\n", r * cos(a), r * sin(a) }
    for (p = 0; p < count; ++p) { printf "f"; for (i = 1; i <= n; ++i) printf " %d", i; printf "\n" } }'
}
star 20000 1 >star-20000.obj
star 40000 1 >star-40000.obj
star 20000 10 >ten-stars-20000.obj

printf '%-22s %10s %9s %14s  %s\n' input bytes seconds "peak RSS (MB)" "exit, first line of standard error"
for input in claims-binary.ply claims-ascii.ply claims.off claims.x claims.nff \
             star-20000.obj star-40000.obj ten-stars-20000.obj; do
  status=0
  timeout "$limit" /usr/bin/time -f '%e %M' -o times "$tool" -q "$input" out.lwo 2>err || status=$?
  read -r seconds kilobytes < <(tail -n 1 times) || { seconds="> $limit"; kilobytes=0; }
  [ $status = 124 ] && seconds="> $limit"
  printf '%-22s %10s %9s %14s  %s\n' "$input" "$(stat -c %s "$input")" "$seconds" "$((kilobytes / 1024))" \
    "$status $(head -n 1 err | cut -c 1-100)"
done
