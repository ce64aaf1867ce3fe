#!/usr/bin/env bash
# Folds what a fuzzing run found into the committed corpus of a harness, minimised: only inputs
# that reach code (edges) no smaller input reaches are kept, so the corpus stays small enough to
# commit. Uses the harness built by scripts/fuzz-ci.sh.
#
#   fuzz/update-corpus.sh <harness> <directory of new inputs>...
#   fuzz/update-corpus.sh url_policy build-fuzz/fuzz-scratch/url_policy
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${VELTRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
(($# >= 2)) || { echo "usage: $0 <harness> <input directory>..." >&2; exit 2; }
h="$1"
shift
corpus="$root/fuzz/corpus/$h"
merged="$(mktemp -d)"
trap 'rm -rf "$merged"' EXIT
mkdir -p "$corpus"
QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$h" -merge=1 -use_counters=0 -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 "$merged" "$corpus" "$@" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
rm -rf "$corpus"
cp -r "$merged" "$corpus"
echo "fuzz/corpus/$h: $(ls "$corpus" | wc -l) inputs, $(du -sb "$corpus" | cut -f1) bytes"
