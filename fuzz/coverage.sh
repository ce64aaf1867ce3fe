#!/usr/bin/env bash
# Line coverage of each parser from its committed corpus: builds the harnesses once more with
# clang's source-based coverage (no sanitizers), runs every input of fuzz/corpus/<harness>/ once,
# and prints, per harness, the line coverage of the source files it exists to test. Exits 1 when a
# harness stays below VELTRIN_FUZZ_MIN_COVERAGE percent (default 0: report only).
#
#   fuzz/coverage.sh                      # every harness with a corpus
#   fuzz/coverage.sh socks_replies        # only these
#   VELTRIN_FUZZ_COVERAGE_DIR=/tmp/cov fuzz/coverage.sh
#   VELTRIN_FUZZ_COVERAGE_SHOW=1 fuzz/coverage.sh url_policy   # and the lines never run
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${VELTRIN_FUZZ_COVERAGE_DIR:-$root/build-fuzz-coverage}"
minimum="${VELTRIN_FUZZ_MIN_COVERAGE:-0}"

# What each harness is for: the files whose lines count.
declare -A parsers=(
  [frame_reader]="src/wire/Primitives.cpp src/wire/Streams.cpp"
  [record_readers]="src/wire/AppShareRecords.cpp src/wire/Handshake.cpp src/wire/PaintObjectHeader.cpp src/wire/RecorderConfiguration.cpp src/wire/ServerHandshake.cpp src/wire/Utf.cpp src/wire/RecordReaders.cpp"
  [decompress]="src/wire/Compression.cpp"
  [board_stream]="src/wire/BoardStream.cpp"
  [board_snapshot]="src/whiteboard/boards/BoardSnapshot.cpp src/whiteboard/PaintObjectList.cpp"
  [paint_object]="src/whiteboard/TPaintObject.cpp src/whiteboard/PaintCodec.cpp"
  [share_frame]="src/screenshare/codec/SharePicture.cpp"
  [video_frames]="src/video/H264Decoder.cpp src/wire/VideoRecords.cpp"
  [recording_reader]="src/playback/RecordingReader.cpp src/playback/RecordingBytes.cpp src/playback/PlaybackConnector.cpp"
  [download_names]="src/library/DownloadNames.cpp src/wire/FileInfo.cpp"
  [library_lists]="src/session/features/LibraryDecoders.cpp src/session/features/BrowserDecoders.cpp src/wire/FileInfo.cpp"
  [socks_replies]="src/platform/net/SocksHandshake.cpp"
  [url_policy]="src/classroom/browser/AddressRules.cpp"
  [speex_packets]="src/audio/SpeexCodec.cpp src/audio/VoicePlayback.cpp"
)

if (($#)); then
  harnesses=("$@")
else
  mapfile -t harnesses < <(ls "$root/fuzz/corpus")
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRIN_BUILD_GUI=OFF -DVELTRIN_BUILD_TESTS=OFF -DVELTRIN_BUILD_BENCH=OFF -DVELTRIN_BUILD_FUZZ=ON \
  -DVELTRIN_FUZZ_COVERAGE=ON >/dev/null
cmake --build "$build" -j2 --target "${harnesses[@]/#/fuzz_}" >/dev/null

profiles="$build/profiles"
low=()
printf '%-18s %8s %8s  %s\n' harness lines covered "per file"
for h in "${harnesses[@]}"; do
  [ -n "${parsers[$h]:-}" ] || { echo "coverage: no parser files listed for $h" >&2; exit 1; }
  rm -rf "${profiles:?}/$h"
  mkdir -p "$profiles/$h"
  # Every input once; the profile is written when the process exits.
  find "$root/fuzz/corpus/$h" -type f -print0 |
    LLVM_PROFILE_FILE="$profiles/$h/%p-%m.profraw" QT_QPA_PLATFORM=offscreen \
      xargs -0 -n 200 "$build/fuzz/fuzz_$h" -rss_limit_mb=2048 >"$profiles/$h.log" 2>&1 ||
    { echo "coverage: fuzz_$h failed on its corpus (see $profiles/$h.log)" >&2; exit 1; }
  llvm-profdata merge -sparse "$profiles/$h"/*.profraw -o "$profiles/$h.profdata"
  read -r -a files <<<"${parsers[$h]}"
  if [ "${VELTRIN_FUZZ_COVERAGE_SHOW:-0}" = 1 ]; then
    llvm-cov show "$build/fuzz/fuzz_$h" -instr-profile="$profiles/$h.profdata" -show-line-counts-or-regions \
      "${files[@]/#/$root/}" | grep -E '^ +[0-9]+\| +0\|' || true
  fi
  summary="$(llvm-cov export "$build/fuzz/fuzz_$h" -instr-profile="$profiles/$h.profdata" -summary-only \
    "${files[@]/#/$root/}" | python3 -c '
import json, os, sys
root = sys.argv[1]
wanted = set(sys.argv[2:])
data = json.load(sys.stdin)["data"][0]
total = covered = 0
parts = []
for f in data["files"]:
    if os.path.relpath(f["filename"], root) not in wanted:
        continue
    lines = f["summary"]["lines"]
    total += lines["count"]
    covered += lines["covered"]
    parts.append("%s %.1f%%" % (os.path.relpath(f["filename"], root), lines["percent"]))
print(total, covered, "%.1f" % (100.0 * covered / total if total else 0), "; ".join(parts))
' "$root" "${files[@]}")"
  read -r total covered percent detail <<<"$summary"
  printf '%-18s %8s %7s%%  %s\n' "$h" "$total" "$percent" "$detail"
  if python3 -c "import sys; sys.exit(0 if float('$percent') < float('$minimum') else 1)"; then low+=("$h"); fi
done
if ((${#low[@]})); then
  echo "coverage: below ${minimum}% in ${low[*]}" >&2
  exit 1
fi
