#!/usr/bin/env bash
# Runs veltrin_bench_rooms: the poll answers, then the join with the web engine lazy and created
# alternately (each in a fresh process, RUNS times) with the medians and their ratio, then the
# followed pages. Usage: bench/rooms-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
bench="$build/bench/veltrin_bench_rooms"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$bench" answers
lazy=() created=() lazy_rss=() created_rss=()
for _ in $(seq "$runs"); do
  line=$("$bench" join lazy 2>/dev/null | grep '^join')
  lazy+=("$(echo "$line" | awk '{print $3}')"); lazy_rss+=("$(echo "$line" | awk '{print $8}')")
  line=$("$bench" join created 2>/dev/null | grep '^join')
  created+=("$(echo "$line" | awk '{print $3}')"); created_rss+=("$(echo "$line" | awk '{print $8}')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ml=$(median "${lazy[@]}"); mc=$(median "${created[@]}")
rl=$(median "${lazy_rss[@]}"); rc=$(median "${created_rss[@]}")
echo "join, median of $runs: lazy $ml ms / $rl KiB RSS, created $mc ms / $rc KiB RSS;" \
     "time ratio $(awk -v a="$mc" -v b="$ml" 'BEGIN {printf "%.2f", a / b}')," \
     "RSS ratio $(awk -v a="$rc" -v b="$rl" 'BEGIN {printf "%.2f", a / b}')"
"$bench" follow 20 2>/dev/null | grep '^follow'
