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

# What each harness is for: the files whose lines count, each whole or, after an @, only its
# functions whose (mangled) names match a regular expression, where a file holds more than the
# parser (writers, sockets, other records).
declare -A parsers=(
  [frame_reader]="src/wire/Primitives.cpp@readCommandNoCreate|readPayload src/wire/Streams.cpp@InputStream8readSlow|MemoryInputStreamC2ESt4span|MemoryInputStream4fill"
  [record_readers]="src/wire/AccountData.cpp src/wire/AppShareRecords.cpp src/wire/ClientRecord.cpp src/wire/ClientStatusPack.cpp src/wire/ClientSystemRecord.cpp src/wire/LogOnRecords.cpp src/wire/PaintObjectHeader.cpp src/wire/PingPacket.cpp src/wire/RecorderConfiguration.cpp src/wire/RoomHeader.cpp src/wire/TextMessage.cpp src/wire/UserItem.cpp src/wire/Utf.cpp src/wire/Handshake.cpp@read|check|LogOnUser|upper|compareIgnoringCase|ConvertVersionDate src/wire/ServerHandshake.cpp@read"
  [decompress]="src/wire/Compression.cpp"
  [board_stream]="src/wire/BoardStream.cpp"
  [board_snapshot]="src/whiteboard/boards/BoardSnapshot.cpp@readFromStream|takeHead|takeBackground|decodeBackground|colorFromBytes|fileBytes"
  [paint_object]="src/whiteboard/TPaintObject.cpp src/whiteboard/PaintCodec.cpp"
  [share_frame]="src/screenshare/codec/SharePicture.cpp"
  [video_frames]="src/video/H264Decoder.cpp src/wire/VideoRecords.cpp@FramePayload|12TFramePacket(14readFromStream|NS_5codec6Reader)"
  [recording_reader]="src/playback/RecordingReader.cpp"
  [download_names]="src/library/DownloadNames.cpp@reduceDownloadName|numberedName|utf8Cut|extensionStart|fitName|isControl src/wire/FileInfo.cpp@9TFileInfo"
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

for tool in clang++ llvm-profdata llvm-cov; do
  command -v "$tool" >/dev/null || { echo "coverage: $tool is missing (Debian packages clang and llvm)" >&2; exit 1; }
done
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
  total=0
  covered=0
  detail=""
  for entry in ${parsers[$h]}; do
    file="${entry%%@*}"
    regex="."
    [[ "$entry" == *@* ]] && regex="${entry#*@}"
    shown="$profiles/$h-show"
    rm -rf "$shown"
    llvm-cov show "$build/fuzz/fuzz_$h" -instr-profile="$profiles/$h.profdata" -name-regex="$regex" \
      -format=text -output-dir="$shown"
    # The index's columns: file, regions (3), functions (3), lines, missed lines, ...
    read -r lines missed < <(awk -v f="$file" '$1 == f { print $8, $9 }' "$shown/index.txt")
    lines="${lines:-0}"
    missed="${missed:-0}"
    total=$((total + lines))
    covered=$((covered + lines - missed))
    label="$file"
    [ "$regex" = "." ] || label="$file (parser functions)"
    detail+="${detail:+; }$label $(awk -v l="$lines" -v m="$missed" 'BEGIN { printf "%.1f%%", l ? 100 * (l - m) / l : 0 }')"
    if [ "${VELTRIN_FUZZ_COVERAGE_SHOW:-0}" = 1 ]; then
      find "$shown/coverage" -path "*/$file.txt" -exec grep -E '^ +[0-9]+\| +0\|' {} + | sed "s|^|$file:|" || true
    fi
  done
  percent="$(awk -v t="$total" -v c="$covered" 'BEGIN { printf "%.1f", t ? 100 * c / t : 0 }')"
  printf '%-18s %8s %7s%%  %s\n' "$h" "$total" "$percent" "$detail"
  if python3 -c "import sys; sys.exit(0 if float('$percent') < float('$minimum') else 1)"; then low+=("$h"); fi
done
if ((${#low[@]})); then
  echo "coverage: below ${minimum}% in ${low[*]}" >&2
  exit 1
fi
