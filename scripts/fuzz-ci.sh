#!/usr/bin/env bash
# Fuzzing for CI: builds every libFuzzer harness with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for VELTRIN_FUZZ_SECONDS (default 20) starting from its
# committed, minimised corpus in fuzz/corpus/<harness>/. The committed corpus is only read; what
# the run finds goes to a scratch copy. A crash, a failed check, a leak, a timeout or running out
# of memory fails the script, and the input that did it stays in <build>/fuzz-artifacts/, named in
# the output with the line that replays it.
#
#   scripts/fuzz-ci.sh                              # every harness, 20 s each
#   VELTRIN_FUZZ_SECONDS=300 scripts/fuzz-ci.sh     # longer
#   scripts/fuzz-ci.sh url_policy socks_replies     # only these
#   VELTRIN_FUZZ_BUILD_DIR=/tmp/fz scripts/fuzz-ci.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${VELTRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${VELTRIN_FUZZ_SECONDS:-20}"
start=$SECONDS

command -v clang++ >/dev/null || { echo "fuzz-ci: clang++ is missing (Debian package clang)" >&2; exit 1; }
# Let ccache share objects between clones in different folders, as scripts/build.sh does.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRIN_BUILD_GUI=OFF -DVELTRIN_BUILD_TESTS=OFF -DVELTRIN_BUILD_BENCH=OFF -DVELTRIN_BUILD_FUZZ=ON \
  -DVELTRIN_FUZZ_COVERAGE=OFF >/dev/null

# The harnesses are the fuzz_ targets this machine can build (fuzz/CMakeLists.txt leaves out those
# whose libraries are missing); every one of them and every corpus must have the other.
mapfile -t built < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\):.*/\1/p' |
  grep -v '^fuzz_make_' | sed 's/^fuzz_//' | sort)
if (($#)); then harnesses=("$@"); else harnesses=("${built[@]}"); fi
missing=()
for h in "${harnesses[@]}"; do
  [[ " ${built[*]} " == *" $h "* ]] || missing+=("no harness fuzz_$h")
  [ -d "$root/fuzz/corpus/$h" ] || missing+=("no corpus fuzz/corpus/$h")
done
if (($# == 0)); then
  for dir in "$root"/fuzz/corpus/*/; do
    h="$(basename "$dir")"
    [[ " ${built[*]} " == *" $h "* ]] || missing+=("fuzz/corpus/$h has no harness on this machine")
  done
fi
if ((${#missing[@]})); then
  printf 'fuzz-ci: %s\n' "${missing[@]}" >&2
  exit 1
fi

cmake --build "$build" -j2 --target "${harnesses[@]/#/fuzz_}"
echo "fuzz-ci: build $((SECONDS - start)) s"

artifacts="$build/fuzz-artifacts"
scratch="$build/fuzz-scratch"
mkdir -p "$artifacts"
failed=()
for h in "${harnesses[@]}"; do
  rm -rf "${scratch:?}/$h"
  mkdir -p "$scratch/$h"
  cp "$root/fuzz/corpus/$h"/* "$scratch/$h/"
  log="$build/fuzz-$h.log"
  echo "== fuzz_$h for ${seconds} s from $(ls "$scratch/$h" | wc -l) inputs"
  if QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$h-" "$scratch/$h" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" | head -1 || true
  else
    tail -n 60 "$log"
    for input in $(grep -o "Test unit written to [^ ]*" "$log" | sed 's/Test unit written to //'); do
      echo "fuzz-ci: fuzz_$h failed on $input; replay with: $build/fuzz/fuzz_$h $input" >&2
    done
    failed+=("$h")
  fi
done

echo "fuzz-ci: all stages $((SECONDS - start)) s"
if ((${#failed[@]})); then
  echo "fuzz-ci: findings in ${failed[*]} (inputs in $artifacts/, logs in $build/fuzz-<harness>.log)" >&2
  exit 1
fi
echo "fuzz-ci: no findings"
