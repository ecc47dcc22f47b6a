#!/usr/bin/env bash
# What the threads of ombix-render buy, per style and frame size: one thread,
# the default (all the threads the renderer finds worth using, with the count
# its last frame used), and the
# machine's ceiling for the same work, that is, as many one-thread processes
# side by side as there are cores (their summed rate against one alone). Then
# the same one thread and default once more beside one busy process per core,
# as on a machine whose other users keep every core busy.
#
#   bash bench/threads.sh [BUILD_DIR]     (default: build)
#
# BUILD_DIR must hold ombix-render and mesh2lwob. The object is glmark2's
# Stanford bunny (Debian's glmark2-data), converted with mesh2lwob; without
# it the largest sample object. Every run turns the object (--rotate 1)
# and writes no file; its rate is the one ombix-render reports for its frame
# loop, so loading and start-up are not counted.
#
# BENCH_SECONDS (default 0.4) is the length of one timed run, BENCH_REPEATS
# (default 2) how often each figure is measured, the runs of the figures of a
# row interleaved; the best is kept, since other load can only slow a run
# down. BENCH_SIZES and BENCH_STYLES (space separated) narrow the table;
# BENCH_BUSY=0 leaves out the busy machine; beside it each ratio is the median
# of BENCH_BUSY_REPEATS (default 5) pairs of runs. The busy processes end with the
# script, and on their own after BENCH_BUSY_LIMIT seconds (default 600).
#
# The Markdown table goes to standard output, progress to standard error.
# Exit 0 when every figure was measured, 1 when something could not be run,
# 2 on a bad argument.
set -euo pipefail
shopt -s inherit_errexit

usage() { echo "usage: bash bench/threads.sh [BUILD_DIR]" >&2; exit 2; }
fail() { echo "threads-bench: $*" >&2; exit 1; }
note() { echo "threads-bench: $*" >&2; }

[ $# -le 1 ] || usage
case "${1:-}" in -h|--help) usage ;; esac
build=${1:-build}
seconds=${BENCH_SECONDS:-0.4}
repeats=${BENCH_REPEATS:-2}
sizes=${BENCH_SIZES:-320x256 1280x1024 1920x1080}
styles=${BENCH_STYLES:-0 1 2 3 4 5 6}
busy_on=${BENCH_BUSY:-1}
busy_limit=${BENCH_BUSY_LIMIT:-600}
busy_repeats=${BENCH_BUSY_REPEATS:-5}
[[ "$seconds" =~ ^[0-9]*\.?[0-9]+$ ]] || fail "BENCH_SECONDS must be a number of seconds, not '$seconds'"
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || fail "BENCH_REPEATS must be a positive whole number, not '$repeats'"
[[ "$busy_limit" =~ ^[1-9][0-9]*$ ]] || fail "BENCH_BUSY_LIMIT must be a whole number of seconds, not '$busy_limit'"
[[ "$busy_repeats" =~ ^[1-9][0-9]*$ ]] || fail "BENCH_BUSY_REPEATS must be a positive whole number, not '$busy_repeats'"

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
render=$build/ombix-render
mesh2lwob=$build/mesh2lwob
texture=$source_dir/data/Ombix_envmap.chunky
bunny_obj=/usr/share/glmark2/models/bunny.obj
cores=$(nproc)
[ -x "$render" ] || fail "$render not found; build first (make build)"
[ -f "$texture" ] || fail "$texture not found"

work=$(mktemp -d)
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
cleanup() { stop_busy; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -f "$bunny_obj" ] && [ -x "$mesh2lwob" ]; then
  object=$work/bunny.lwo
  "$mesh2lwob" -q "$bunny_obj" "$object" || fail "mesh2lwob could not convert $bunny_obj"
  object_name="glmark2's bunny"
else
  object=$source_dir/data/objects/torus_knot.lwo
  object_name="torus_knot.lwo (no glmark2-data)"
fi

# The frame rate of one run: style $1, size $2, $3 frames, then extra options.
run_fps() {
  local style=$1 size=$2 frames=$3 log
  shift 3
  log=$(mktemp "$work/run.XXXXXX")
  if ! "$render" --style "$style" --size "$size" --rotate 1 --frames "$frames" --texture "$texture" "$@" \
      "$object" >/dev/null 2>"$log"; then
    cat "$log" >&2
    fail "ombix-render --style $style --size $size $* failed"
  fi
  sed -n 's/^average framerate: *\([0-9.][0-9.]*\) fps.*/\1/p' "$log" | tail -n1
  # The default's thread count, as the run settled on it, for the table.
  sed -n 's/^drawing threads: \([0-9][0-9]*\) of .*/\1/p' "$log" | tail -n1 >"$work/chosen"
}

# The summed rate of $cores one-thread runs side by side.
ceiling_fps() {
  local style=$1 size=$2 frames=$3 i pids=() sum=0 fps
  for i in $(seq "$cores"); do
    run_fps "$style" "$size" "$frames" --threads 1 >"$work/side.$i" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || fail "a run side by side failed"; done
  for i in $(seq "$cores"); do
    fps=$(cat "$work/side.$i")
    sum=$(awk -v a="$sum" -v b="$fps" 'BEGIN { print a + b }')
  done
  echo "$sum"
}

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
frames_for() { awk -v f="$1" -v s="$seconds" 'BEGIN { n = int(f * s); if (n < 20) n = 20; print n }'; }

# The share of the processors' time that was idle between two reads of
# /proc/stat ("cpu" line: user nice system idle iowait ...).
cpu_times() { awk '/^cpu / { t = 0; for (i = 2; i <= NF; i++) t += $i; print $5 + $6, t }' /proc/stat; }
idle_share() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
    if (y[2] > x[2]) printf "%.0f %%", 100 * (y[1] - x[1]) / (y[2] - x[2]); else print "?" }'
}

# One busy process per core, each ending by itself after busy_limit seconds.
start_busy() {
  local i
  for i in $(seq "$cores"); do
    timeout "$busy_limit" sh -c 'while :; do :; done' &
    busy_pids+=($!)
  done
}

style_name() {
  case $1 in 0) echo "dot effect" ;; 1) echo envmap ;; 2) echo texturemap ;; 3) echo lightsourced ;;
    4) echo "gouraud" ;; 5) echo Z-light ;; 6) echo dots ;; *) echo "$1" ;; esac
}

# How busy the machine is before the runs: its idle share over one second,
# and the load average.
before=$(cpu_times)
sleep 1
idle=$(idle_share "$before" "$(cpu_times)")
load=$(cut -d' ' -f1-3 /proc/loadavg)
note "processors idle before the runs: $idle, load average $load"

declare -A one all ceil frames all_frames busy_one busy_all chosen busy_chosen busy_ratio
for size in $sizes; do
  for style in $styles; do
    key=$style/$size
    probe=$(run_fps "$style" "$size" 10 --threads 1)
    frames[$key]=$(frames_for "$probe")
    # The default runs as long as one thread does, not as many frames: in
    # as many frames it would run a fraction of the time, most of it in the
    # first frames, where its thread count is still being chosen.
    probe=$(run_fps "$style" "$size" "${frames[$key]}")
    all_frames[$key]=$(frames_for "$probe")
    one[$key]=0 all[$key]=0 ceil[$key]=0 chosen[$key]=-
    for _ in $(seq "$repeats"); do
      one[$key]=$(max "${one[$key]}" "$(run_fps "$style" "$size" "${frames[$key]}" --threads 1)")
      fps=$(run_fps "$style" "$size" "${all_frames[$key]}")
      if [ "$(max "${all[$key]}" "$fps")" != "${all[$key]}" ]; then all[$key]=$fps chosen[$key]=$(cat "$work/chosen"); fi
      ceil[$key]=$(max "${ceil[$key]}" "$(ceiling_fps "$style" "$size" "${frames[$key]}")")
    done
    note "style $style $size: 1 thread ${one[$key]} fps, default ${all[$key]} (${chosen[$key]} threads), $cores side by side ${ceil[$key]}"
  done
done
busy_idle=-
if [ "$busy_on" != 0 ]; then
  start_busy
  sleep 0.2
  before=$(cpu_times)
  for size in $sizes; do
    for style in $styles; do
      key=$style/$size
      busy_one[$key]=0 busy_all[$key]=0 busy_chosen[$key]=- ratios=()
      # Beside the busy processes a run gets what share of a core the
      # scheduler gives it, which varies from run to run far more than on an
      # idle machine: the figure is the median of the ratios of pairs run
      # one after the other.
      for _ in $(seq "$busy_repeats"); do
        single=$(run_fps "$style" "$size" "${frames[$key]}" --threads 1)
        fps=$(run_fps "$style" "$size" "${frames[$key]}")
        busy_chosen[$key]=$(cat "$work/chosen")
        ratios+=("$(ratio "$fps" "$single")")
        busy_one[$key]=$(max "${busy_one[$key]}" "$single") busy_all[$key]=$(max "${busy_all[$key]}" "$fps")
      done
      busy_ratio[$key]=$(median "${ratios[@]}")
      note "busy, style $style $size: 1 thread ${busy_one[$key]} fps, default ${busy_all[$key]} (${busy_chosen[$key]} threads)"
    done
  done
  busy_idle=$(idle_share "$before" "$(cpu_times)")
  stop_busy
fi

cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1)
echo "| style | size | 1 thread | default | threads chosen | default / 1 | ceiling / 1 | default / ceiling | busy: default / 1 | busy: threads chosen |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for size in $sizes; do
  for style in $styles; do
    key=$style/$size
    busy=-
    [ "$busy_on" != 0 ] && busy=${busy_ratio[$key]}x
    printf '| %s %s | %s | %.0f fps | %.0f fps | %s | %sx | %sx | %s | %s | %s |\n' "$style" "$(style_name "$style")" \
      "$size" "${one[$key]}" "${all[$key]}" "${chosen[$key]}" "$(ratio "${all[$key]}" "${one[$key]}")" \
      "$(ratio "${ceil[$key]}" "${one[$key]}")" "$(ratio "${all[$key]}" "${ceil[$key]}")" "$busy" \
      "${busy_chosen[$key]:--}"
  done
done
echo
echo "$object_name, --rotate 1, no output file; $cores cores (${cpu:-$(uname -m)}); best of $repeats interleaved runs of about $seconds s;" \
  "ceiling: $cores one-thread runs side by side; before the runs the processors were $idle idle (load average $load);" \
  "busy: one busy process per core beside each run, median of $busy_repeats pairs, processors idle meanwhile: $busy_idle; $(date -u +%Y-%m-%d)."
