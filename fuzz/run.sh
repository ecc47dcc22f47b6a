#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a working copy of its seed corpus.
#   fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$here/seeds/${name#fuzz_}"
  work="$build/fuzz/corpus-${name#fuzz_}"
  mkdir -p "$work"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $name: ${seconds}s"
  if ! (cd "$build/fuzz" && ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" \
        -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" \
        > "$build/fuzz/$name.log" 2>&1); then
    echo "$name found a problem; see $build/fuzz/$name.log and the crash-* file beside it" >&2
    tail -n 40 "$build/fuzz/$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz/$name.log" || true
  fi
done
exit $status
