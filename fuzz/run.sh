#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for N seconds (default 20), starting
# from seeds of valid records and the committed corpus (fuzz/corpus/<harness>/). Inputs the fuzzer
# finds interesting are kept in fuzz/corpus-<harness>/ (not committed) and reused by the next run;
# fuzz/update-corpus.sh folds them into the committed corpus. Crashes are written to
# <build>/artifacts/. CI runs scripts/fuzz-ci.sh instead, from the committed corpus alone.
#
#   fuzz/run.sh            # 20 seconds per harness
#   fuzz/run.sh 600        # ten minutes each
#   VELTRIN_FUZZ_BUILD_DIR=/tmp/fz fuzz/run.sh 60
set -euo pipefail

seconds="${1:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${VELTRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
harnesses=(frame_reader record_readers decompress board_stream share_frame download_names recording_reader
           socks_replies library_lists)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRIN_BUILD_GUI=OFF -DVELTRIN_BUILD_TESTS=OFF -DVELTRIN_BUILD_BENCH=OFF -DVELTRIN_BUILD_FUZZ=ON >/dev/null
# The whiteboard's readers are fuzzed where Qt Gui is installed, the address rules where Qt Core
# is, the voice blocks where Speex is (fuzz/CMakeLists.txt decides).
targets="$(cmake --build "$build" --target help)"
if grep -q 'fuzz_board_snapshot' <<<"$targets"; then
  harnesses+=(board_snapshot paint_object)
fi
if grep -q 'fuzz_url_policy' <<<"$targets"; then harnesses+=(url_policy); fi
if grep -q 'fuzz_speex_packets' <<<"$targets"; then harnesses+=(speex_packets); fi
# The video frames where FFmpeg's development files are installed.
video_seeds=()
if cmake --build "$build" --target help | grep -q 'fuzz_video_frames'; then
  harnesses+=(video_frames)
  video_seeds=(fuzz_make_video_seeds)
fi
cmake --build "$build" -j2 --target fuzz_make_seeds "${video_seeds[@]}" "${harnesses[@]/#/fuzz_}"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"
mkdir -p "$build/artifacts"
if ((${#video_seeds[@]})); then
  mkdir -p "$seeds/video_frames"
  "$build/fuzz/fuzz_make_video_seeds" "$seeds/video_frames"
fi

failed=()
for h in "${harnesses[@]}"; do
  corpus="$here/corpus-$h"
  mkdir -p "$corpus" "$seeds/$h" "$here/corpus/$h"
  echo "== fuzz_$h for ${seconds}s"
  if ! QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$h-" "$corpus" "$seeds/$h" "$here/corpus/$h"; then
    failed+=("$h")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "no findings"
