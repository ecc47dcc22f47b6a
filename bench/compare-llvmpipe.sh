#!/usr/bin/env bash
# ombix-render side by side with OpenGL on Mesa's llvmpipe (what a machine
# without a GPU uses), on the same mesh: glmark2's Stanford bunny (34,835
# points, 69,666 triangles).
#
#   bash bench/compare-llvmpipe.sh [BUILD_DIR]     (default: build)
#
# BUILD_DIR must hold mesh2lwob and ombix-render (cmake --build first).
# COMPARE_SECONDS (default 5) is the length of each timed run, COMPARE_REPEATS
# (default 3) how many times each measurement is made; the best is reported,
# since other load on the machine can only slow a run down.
#
# glmark2's "build" scene draws the bunny off-screen under Xvfb, with
# LIBGL_ALWAYS_SOFTWARE=1 so Mesa picks llvmpipe (the renderer string is
# checked); LP_NUM_THREADS sets llvmpipe's rasteriser threads. ombix-render
# draws the converted bunny in style 4 (fake (gouraud) phong) with --rotate 1,
# so every frame differs, and without --out. Its rate is measured from outside:
# two runs of F1 and F2 frames, each timed whole with a monotonic clock, give
# (F2 - F1) / (t2 - t1), which cancels start-up and loading.
#
# The Markdown table goes to standard output, progress to standard error.
# Exit 0 when every figure was measured (the targets are reported, not
# enforced); 1 when something could not be run; 2 on a bad argument.
set -euo pipefail
shopt -s inherit_errexit  # a failure inside $(...) ends the script too

usage() { echo "usage: bash bench/compare-llvmpipe.sh [BUILD_DIR]" >&2; exit 2; }
fail() { echo "compare-llvmpipe: $*" >&2; exit 1; }
note() { echo "compare-llvmpipe: $*" >&2; }

[ $# -le 1 ] || usage
case "${1:-}" in -h|--help) usage ;; esac
build=${1:-build}
seconds=${COMPARE_SECONDS:-5}
repeats=${COMPARE_REPEATS:-3}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || fail "COMPARE_SECONDS must be a whole number of seconds, not '$seconds'"
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || fail "COMPARE_REPEATS must be a positive whole number, not '$repeats'"

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
render=$build/ombix-render
mesh2lwob=$build/mesh2lwob
bunny_obj=/usr/share/glmark2/models/bunny.obj
texture=$source_dir/data/Ombix_envmap.chunky
cores=$(nproc)

# --- Debian packages: glmark2 (X11 flavour) and its models, Xvfb, and perl
# for the monotonic clock.
wanted=(glmark2-x11 glmark2-data xvfb perl)
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare-llvmpipe: missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  note "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null || fail "apt-get update failed"
  apt-get install -y -q "${missing[@]}" >/dev/null || fail "apt-get install -y ${missing[*]} failed"
fi

[ -x "$render" ] || fail "$render not found; build first: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release && cmake --build $build -j"
[ -x "$mesh2lwob" ] || fail "$mesh2lwob not found; build first: cmake --build $build -j"
[ -f "$bunny_obj" ] || fail "$bunny_obj not found (package glmark2-data)"
[ -f "$texture" ] || fail "$texture not found"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now() { perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e 'printf "%.9f\n", clock_gettime(CLOCK_MONOTONIC)'; }

# --- the mesh
bunny=$work/bunny.lwo
"$mesh2lwob" -q "$bunny_obj" "$bunny" || fail "mesh2lwob could not convert $bunny_obj"

# --- an X server for glmark2: glmark2-x11 needs a display even off-screen.
# Xvfb picks a free display number and writes it to the -displayfd file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not report a display within 10 s"
display=:$(head -n1 "$work/display")

# glmark2 FPS of the bunny at size $1 with $2 llvmpipe threads, one run of
# $seconds. Prints the figure; keeps glmark2's output in $gl_log.
gl_log=$work/glmark2.log
glmark2_fps() {
  local size=$1 threads=$2 fps
  if ! env DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS="$threads" \
      glmark2 --off-screen --size "$size" -b "build:model=bunny:duration=$seconds" >"$gl_log" 2>&1; then
    cat "$gl_log" >&2
    fail "glmark2 failed at $size with LP_NUM_THREADS=$threads"
  fi
  grep -q 'GL_RENDERER: *llvmpipe' "$gl_log" || { cat "$gl_log" >&2; fail "glmark2 did not run on llvmpipe"; }
  fps=$(sed -n 's/.*\[build\].*FPS: *\([0-9][0-9]*\).*/\1/p' "$gl_log" | head -n1)
  [ -n "$fps" ] || { cat "$gl_log" >&2; fail "no FPS figure in glmark2's output"; }
  note "glmark2 $size, LP_NUM_THREADS=$threads: $fps fps"
  echo "$fps"
}

threads_option=0
"$render" --help 2>&1 | grep -q -- '--threads' && threads_option=1

# Seconds one whole ombix-render run of $2 frames at size $1 takes; $3 the
# thread count (passed only when this build has --threads), or "default" for
# the renderer's own choice on all cores.
time_render() {
  local size=$1 frames=$2 threads=$3 start end
  local args=(--style 4 --rotate 1 --size "$size" --frames "$frames" --texture "$texture")
  [ "$threads_option" -eq 1 ] && [ "$threads" != default ] && args+=(--threads "$threads")
  start=$(now)
  if ! "$render" "${args[@]}" "$bunny" >/dev/null 2>"$work/render.log"; then
    cat "$work/render.log" >&2
    fail "ombix-render ${args[*]} $bunny failed"
  fi
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# The frame count F2 for which a run at size $1 with $2 threads lasts about
# $seconds, from a short probe against F1.
render_f1=50
render_f2() {
  local probe=150 t1 tp
  t1=$(time_render "$1" "$render_f1" "$2")
  tp=$(time_render "$1" "$probe" "$2")
  awk -v f1="$render_f1" -v p="$probe" -v t1="$t1" -v tp="$tp" -v s="$seconds" \
    'BEGIN { d = tp - t1; if (d < 0.001) d = 0.001; n = int((p - f1) / d * s); if (n < 100) n = 100; print f1 + n }'
}

# ombix-render frames per second at size $1 with $2 threads from one pair of
# runs of F1 and $3 frames.
render_fps() {
  local size=$1 threads=$2 f2=$3 t1 t2 fps how="$2 thread(s)"
  [ "$threads_option" -eq 1 ] || how="single-threaded build"
  t1=$(time_render "$size" "$render_f1" "$threads")
  t2=$(time_render "$size" "$f2" "$threads")
  fps=$(awk -v f1="$render_f1" -v f2="$f2" -v t1="$t1" -v t2="$t2" \
    'BEGIN { if (t2 <= t1) print "bad"; else printf "%.1f\n", (f2 - f1) / (t2 - t1) }')
  [ "$fps" != bad ] || fail "ombix-render took no longer for $f2 frames than for $render_f1 at $size"
  note "ombix-render $size, $how: $render_f1 frames in $t1 s, $f2 in $t2 s: $fps fps"
  echo "$fps"
}

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }

small=320x256
large=1280x1024
full=1920x1080
f2_small=$(render_f2 "$small" 1)
f2_large=$(render_f2 "$large" default)
f2_full=$(render_f2 "$full" default)

# The four measurements are interleaved in every round, so a change of load
# on the machine during the script touches both renderers alike.
gl_small=0 gl_large=0 gl_full=0 ours_small=0 ours_large=0 ours_full=0
for round in $(seq "$repeats"); do
  note "round $round of $repeats"
  fps=$(glmark2_fps "$small" 1);                   gl_small=$(max "$gl_small" "$fps")
  fps=$(render_fps "$small" 1 "$f2_small");        ours_small=$(max "$ours_small" "$fps")
  fps=$(glmark2_fps "$large" "$cores");            gl_large=$(max "$gl_large" "$fps")
  fps=$(render_fps "$large" default "$f2_large"); ours_large=$(max "$ours_large" "$fps")
  fps=$(glmark2_fps "$full" "$cores");             gl_full=$(max "$gl_full" "$fps")
  fps=$(render_fps "$full" default "$f2_full");    ours_full=$(max "$ours_full" "$fps")
done

renderer=$(sed -n 's/.*GL_RENDERER: *//p' "$gl_log" | head -n1)
mesa=$(sed -n 's/.*GL_VERSION:.*\(Mesa [^ ]*\).*/\1/p' "$gl_log" | head -n1)
glmark2_version=$(sed -n 's/^ *glmark2 \([0-9][0-9.]*\).*/\1/p' "$gl_log" | head -n1)
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1)
[ -n "$cpu" ] || cpu=$(uname -m)

fps_cell() { awk -v f="$1" 'BEGIN { printf "%.0f fps", f }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
large_note=
[ "$threads_option" -eq 1 ] || large_note=" (single-threaded build)"

cat <<EOF
| | llvmpipe | ombix-render | ratio | target |
|---|---|---|---|---|
| 320 x 256: ours with 1 thread against llvmpipe with 1 thread | $(fps_cell "$gl_small") | $(fps_cell "$ours_small") | $(ratio "$ours_small" "$gl_small") | at least 6x |
| 1280 x 1024: ours with all cores against llvmpipe with all cores | $(fps_cell "$gl_large") | $(fps_cell "$ours_large")$large_note | $(ratio "$ours_large" "$gl_large") | at least 4x |
| 1920 x 1080: ours with all cores against llvmpipe with all cores | $(fps_cell "$gl_full") | $(fps_cell "$ours_full")$large_note | $(ratio "$ours_full" "$gl_full") | at least 8x |

Measured $(date +%Y-%m-%d) on $cores cores ($cpu), ${mesa:-Mesa (version unknown)}, $renderer, glmark2 ${glmark2_version:-?}; best of $repeats rounds of runs of about $seconds s each; reproduce with \`bash bench/compare-llvmpipe.sh $build\`.
EOF
