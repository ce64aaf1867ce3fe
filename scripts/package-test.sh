#!/usr/bin/env bash
# Builds the client's Debian package, unpacks it into a scratch root and starts the unpacked
# program with --screenshot: it must take its resources from beside itself, not from the build
# tree. Usage: scripts/package-test.sh (BUILD_DIR as for build.sh; the build must be done).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$BUILD_DIR" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libqt6widgets6 libportaudio2 libspeex1 qt6-qpa-plugins; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/veltrin usr/share/applications/veltrin.desktop usr/share/mime/packages/veltrin-recording.xml \
         usr/share/icons/hicolor/scalable/apps/veltrin.svg; do
  [ -f "$root/$f" ] || fail "missing $f"
done
[ ! -e "$root/usr/bin/classroom-server" ] || fail "the development server is in the package"
[ -n "$(ls -A "$root/usr/share/veltrin/resources/icons" 2>/dev/null)" ] || fail "no icons installed"

mkdir -p "$scratch/home"
log=$(HOME="$scratch/home" QT_QPA_PLATFORM=offscreen VELTRIN_LOG_DEBUG=1 \
      timeout 60 "$root/usr/bin/veltrin" --screenshot "$scratch/shot.png" 2>&1) || { echo "$log"; fail "the installed client failed"; }
grep -q "resources: $root/usr/share/veltrin/resources" <<<"$log" || { echo "$log"; fail "resources not taken from the package"; }
[ -s "$scratch/shot.png" ] || fail "no screenshot"
echo "package test: the unpacked client started from $root and took its resources from there"
