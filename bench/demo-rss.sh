#!/usr/bin/env bash
# The teacher's memory in the living demo: server, scripted attendee and the teacher's client
# (offscreen, speakers on the paced file devices when built) run for MINUTES minutes; the client's
# resident set is read after one minute and at the end. Memory must stay flat while the attendee's
# passes (chat, hands, voice) go on. Usage: bench/demo-rss.sh [BUILD_DIR] [MINUTES]
set -euo pipefail
build="${1:-build}"
minutes="${2:-10}"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/generated-resources/demo" "$work/demo"
coproc SERVER { exec "$build/server/classroom-server" --listen 127.0.0.1:0 --rooms "$work/demo/demo.rooms" 2>/dev/null; }
pids+=("$SERVER_PID")
port=""
while read -r line <&"${SERVER[0]}"; do
  case "$line" in
    listening*) port=${line##*:} ;;
    ready) break ;;
  esac
done
[ -n "$port" ] || { echo "demo-rss: the server did not start" >&2; exit 1; }
"$build/tools/attendee/veltrin-attendee" --voice "$work/demo/attendee/question.vblk" \
  "vcc8join://127.0.0.1:$port/pat/pat-demo/1001" 2>/dev/null &
pids+=("$!")
mkdir -p "$work/home/runtime" "$work/alsa" && chmod 700 "$work/home/runtime"
if [ -f "$build/alsa/paced.conf" ]; then
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$PWD/$build/alsa/paced.conf" VELTRIN_ALSA_DIR="$work/alsa"
fi
env QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_RUNTIME_DIR="$work/home/runtime" "$build/src/app/veltrin" "vcc8join://127.0.0.1:$port/teacher/teacher/1001" \
  >/dev/null 2>&1 &
teacher=$!
pids+=("$teacher")
rss() { awk '/^VmRSS/ {print $2}' "/proc/$teacher/status"; }
sleep 60
first=$(rss)
sleep $(((minutes - 1) * 60))
last=$(rss)
echo "teacher RSS: $first KiB after 1 minute, $last KiB after $minutes minutes," \
     "ratio $(awk -v a="$last" -v b="$first" 'BEGIN {printf "%.3f", a / b}')"
