#!/usr/bin/env bash
# The soak: a two-hour lesson at 20x through the reference server against the real client, with its
# memory, descriptors and threads sampled every simulated minute (bench/soak-lesson.cpp). Under
# xvfb-run, when there is one, so that the teacher can share a screen.
# Usage: bench/soak.sh [BUILD_DIR] [SIMULATED_MINUTES] [SPEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
BUILD_DIR="$build" TARGET=veltrin_bench_soak scripts/build.sh >/dev/null
run=("$build/bench/veltrin_bench_soak" "${2:-120}" "${3:-20}")
if command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}"
fi
exec "${run[@]}"
