#!/usr/bin/env bash
# The main job: builds the client and the reference classroom server and opens a lesson in
# progress as the teacher: room 1001 starts with the demo's boards (a whiteboard, slide 1 of the
# lesson, a quiz) and library, and a scripted attendee (veltrin-attendee, account "pat") greets the
# teacher, raises its hand and asks a spoken question, again every minute. With a display everything
# runs until the teacher's window closes. Without one all runs under Xvfb: the script takes
# screenshots of the welcome area, of the classroom and of a student's window watching the
# teacher's shared screen (on a second Xvfb), and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
client=build/src/app/veltrin
server=build/server/classroom-server
attendee=build/tools/attendee/veltrin-attendee
content=build/generated-resources/demo
[ -f "$content/demo.rooms" ] || { echo "demo: no demo content in $content" >&2; exit 1; }

# Everything this run starts is stopped by its PID when the script ends.
pids=()
run_dir=$(mktemp -d)
server_log="$run_dir/server.log"
attendee_log="$run_dir/attendee.log"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$run_dir"
}
trap cleanup EXIT

# A fresh copy of the content: the server serves (and deletes) the library's files in place.
cp -r "$content" "$run_dir/demo"
# The demo classroom: the server prints its port first.
coproc SERVER { exec "$server" --listen 127.0.0.1:0 --rooms "$run_dir/demo/demo.rooms" 2>"$server_log"; }
pids+=("$SERVER_PID")
port=""
while read -r line <&"${SERVER[0]}"; do
  case "$line" in
    listening*) port=${line##*:} ;;
    ready) break ;;
  esac
done
[ -n "$port" ] || { echo "demo: the classroom server did not start" >&2; cat "$server_log" >&2; exit 1; }
link="vcc8join://127.0.0.1:$port/teacher/teacher/1001"
echo "demo: classroom server on 127.0.0.1:$port; join link $link" >&2

# The scripted attendee waits in the room for the teacher.
VELTRIN_LOG_STDERR=1 "$attendee" --voice "$run_dir/demo/attendee/question.vblk" \
  "vcc8join://127.0.0.1:$port/pat/pat-demo/1001" 2>"$attendee_log" &
pids+=("$!")

if [ -n "${DISPLAY:-}" ]; then
  "$client" "$link" &
  teacher=$!
  pids+=("$teacher")
  wait "$teacher" || true
  exit 0
fi

mkdir -p out
disp=90
while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.1; done

# Each run keeps its settings and single-instance socket away from the user's own.
home=$(mktemp -d)
# No sound card here: the clients' microphones and speakers are paced file-backed devices (built
# with the tests), their files in the run's home.
if [ -f build/alsa/paced.conf ]; then
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$PWD/build/alsa/paced.conf" VELTRIN_ALSA_DIR="$home/alsa"
  mkdir -p "$VELTRIN_ALSA_DIR"
fi
run_client() {
  env DISPLAY=":$disp" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    "$client" "$@"
}
welcome="$PWD/out/veltrin-welcome.png"
classroom="$PWD/out/veltrin-classroom.png"
run_client --screenshot "$welcome"
# A silent student in the room too, from a home of its own, so the classroom has more company.
student_home=$(mktemp -d)
env QT_QPA_PLATFORM=offscreen HOME="$student_home" XDG_CONFIG_HOME="$student_home/config" \
  XDG_RUNTIME_DIR="$student_home" "$client" "vcc8join://127.0.0.1:$port/student1/student1/1001" >/dev/null 2>&1 &
student=$!
pids+=("$student")
# The picture waits for the join and the boards, then for the attendee's first pass: its greeting
# comes about 3.5 s and its hand 4 s after the teacher arrives, and the hand stays up for 20 s.
VELTRIN_SCREENSHOT_SETTLE_MS=6000 run_client --screenshot "$classroom" "$link"
kill "$student" 2>/dev/null || true
wait "$student" 2>/dev/null || true

# Screen sharing: the teacher shares this screen and a student watches it on a second X server.
shared="$PWD/out/veltrin-shared-screen.png"
disp2=$((disp + 1))
while [ -e "/tmp/.X11-unix/X$disp2" ] || [ -e "/tmp/.X$disp2-lock" ]; do disp2=$((disp2 + 1)); done
Xvfb ":$disp2" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$disp2" ] && break; sleep 0.1; done
sharer_home=$(mktemp -d)
viewer_home=$(mktemp -d)
viewer_log="$viewer_home/log"
env DISPLAY=":$disp" HOME="$sharer_home" XDG_CONFIG_HOME="$sharer_home/config" XDG_RUNTIME_DIR="$sharer_home" \
  VELTRIN_AUTOMATION=0 VELTRIN_AUTOMATION_SHARE=1 "$client" "$link" >/dev/null 2>&1 &
sharer=$!
pids+=("$sharer")
env DISPLAY=":$disp2" HOME="$viewer_home" XDG_CONFIG_HOME="$viewer_home/config" XDG_RUNTIME_DIR="$viewer_home" \
  VELTRIN_AUTOMATION=0 VELTRIN_LOG_STDERR=1 "$client" "vcc8join://127.0.0.1:$port/student1/student1/1001" >/dev/null 2>"$viewer_log" &
viewer=$!
pids+=("$viewer")
for _ in $(seq 150); do grep -q "shared screen shown" "$viewer_log" && break; sleep 0.2; done
sleep 1
xwd -root -silent -display ":$disp2" | convert xwd:- "$shared" || echo "demo: no picture of the shared screen" >&2
kill "$sharer" "$viewer" 2>/dev/null || true
wait "$sharer" "$viewer" 2>/dev/null || true
rm -rf "$home" "$student_home" "$sharer_home" "$viewer_home"
echo "$welcome"
echo "$classroom"
echo "$shared"
