#!/usr/bin/env bash
# The long run: ombix-render over many frames with a scripted stream of random
# input that cycles every style, background and toggle, every frame appended to
# an animated GIF. Fails when the program crashes, when its memory grows while
# it runs, or when the GIF is not complete.
#   tools/soak.sh BUILD_DIR FRAMES [OBJECT]
set -euo pipefail
build=${1:?build folder}
frames=${2:-100000}
here=$(cd "$(dirname "$0")/.." && pwd)
object=${3:-$here/data/objects/torus_knot.lwo}
render="$build/ombix-render"
[ -x "$render" ] || { echo "soak: $render is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_RUNTIME_DIR"

# A fixed seed keeps the run reproducible. Quit inputs are left out so the run
# goes the whole way; everything else comes at random, a few messages per frame.
RANDOM=4711
keys=(b p f l d i e r c 0 1 2 3 4 5 6 s S w W R t m z)
script="$work/input.txt"
{
  for ((i = 1; i <= frames; i += 1 + RANDOM % 7)); do
    case $((RANDOM % 5)) in
      0) echo "$i move $((RANDOM % 61 - 30)) $((RANDOM % 61 - 30))" ;;
      1) echo "$i button menudown" ;;
      2) echo "$i rawkey $((0x4C + RANDOM % 4))" ;;
      *) k=${keys[RANDOM % ${#keys[@]}]}
         # The display choice and the settings files are slow: keep them rare.
         case $k in m|s|S|w|W|t) ((RANDOM % 50 == 0)) || k=b ;; esac
         echo "$i key $k" ;;
    esac
  done
  # The palette changes every frame: a gamma key in each even iteration, all
  # gammas back to 1.0 in the next. A palette key acts on the frame shown in
  # the next iteration, which is the frame of its own iteration, so frame 1
  # keeps the plain palette (the GIF's global table) and later frames alternate
  # between a colour table of their own and the global one: anything the GIF
  # writer keeps per palette change shows as growth.
  for ((i = 2; i <= frames; i += 2)); do
    echo "$i key $((1 + RANDOM % 6))"
    echo "$((i + 1)) key 0"
  done
} > "$script"
echo "soak: $frames frames, $(wc -l < "$script") scripted messages"

# The animation streams into a FIFO, as the file writer writes a FIFO in
# place, so a long run needs no disk for it; only its size and its last byte
# are kept.
gif="$work/soak.gif"
mkfifo "$gif"
( tee >(wc -c > "$work/gif.bytes") < "$gif" | tail -c 1 > "$work/gif.last" ) &
reader=$!
"$render" --frames "$frames" --input "$script" --dots --rotate 0.7 --out "$gif" "$object" 2> "$work/stderr" &
pid=$!
# Resident memory, sampled every second; the first sample after a short warm-up
# is the baseline.
baseline=0 peak=0 samples=0
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  if [ -n "$rss" ] && [ "$rss" -gt 0 ]; then
    samples=$((samples + 1))
    [ "$samples" -eq 2 ] && baseline=$rss
    [ "$rss" -gt "$peak" ] && peak=$rss
  fi
  sleep 1
done
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "soak: ombix-render ended with code $status" >&2
  tail -n 20 "$work/stderr" >&2
  exit 1
fi
grep -Eq "number of frames: ($frames|$((frames + 1)))$" "$work/stderr" || {
  echo "soak: the run did not reach $frames frames" >&2; tail -n 20 "$work/stderr" >&2; exit 1; }
# The animation is complete: its trailer is the last byte.
wait "$reader"
sleep 0.2  # wc finishes on its own
[ "$(cat "$work/gif.last")" = ";" ] || { echo "soak: the GIF is incomplete" >&2; exit 1; }
echo "soak: GIF of $(cat "$work/gif.bytes") bytes, streamed through a FIFO"
echo "soak: resident memory baseline ${baseline} kB, peak ${peak} kB over ${samples} s"
# Growth beyond a few megabytes over the run means something piles up.
if [ "$baseline" -gt 0 ] && [ $((peak - baseline)) -gt 4096 ]; then
  echo "soak: memory grew by $((peak - baseline)) kB" >&2
  exit 1
fi
echo "soak: passed"
