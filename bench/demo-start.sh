#!/usr/bin/env bash
# The teacher's start in the demo classroom, each run a fresh client process (offscreen): from the
# program's start to the welcome area shown, and to the first demo board shown in the classroom
# (joined, the room's boards listed and the active one on the canvas), as the client's screenshot
# runs log them. Prints the medians of RUNS runs. Usage: bench/demo-start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
client="$build/src/app/veltrin"
server="$build/server/classroom-server"
content="$build/generated-resources/demo"
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen VELTRIN_LOG_STDERR=1

cp -r "$content" "$work/demo"
coproc SERVER { exec "$server" --listen 127.0.0.1:0 --rooms "$work/demo/demo.rooms" --no-control 2>/dev/null; }
server_pid=$SERVER_PID
port=""
while read -r line <&"${SERVER[0]}"; do
  case "$line" in
    listening*) port=${line##*:} ;;
    ready) break ;;
  esac
done
[ -n "$port" ] || { echo "demo-start: the server did not start" >&2; exit 1; }

welcome=() board=()
for n in $(seq "$runs"); do
  home="$work/home-$n"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  run() { env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" "$client" "$@" 2>&1; }
  shown=$(run --screenshot "$work/w.png" | sed -n 's/.*screenshot: window shown after \([0-9]*\) ms.*/\1/p')
  ready=$(VELTRIN_SCREENSHOT_SETTLE_MS=0 run --screenshot "$work/c.png" "vcc8join://127.0.0.1:$port/teacher/teacher/1001" |
    sed -n 's/.*screenshot: classroom ready after \([0-9]*\) ms.*/\1/p')
  [ -n "$shown" ] && [ -n "$ready" ] || { echo "demo-start: run $n measured nothing" >&2; exit 1; }
  welcome+=("$shown"); board+=("$ready")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "demo start, median of $runs: welcome area $(median "${welcome[@]}") ms," \
     "first demo board $(median "${board[@]}") ms (runs: ${welcome[*]} / ${board[*]})"
