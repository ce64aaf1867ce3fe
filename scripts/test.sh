#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test, then runs the
# non-GUI tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the non-GUI suites
# that start threads once more under ThreadSanitizer. Each stage prints how long it took.
# VELTRIN_SKIP_SANITIZERS=1 leaves out both sanitizer runs, VELTRIN_SKIP_TSAN=1 only the last one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --no-build

script_start=$SECONDS
stage_start=$SECONDS
stage_done() {
  echo "stage $1: $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

BUILD_DIR=build scripts/build.sh -DVELTRIN_WERROR=ON
stage_done "main build"
# The long network-fault cases (a trickling line, a stall, a vanished peer, a hundred rejoins) wait
# on the clock rather than the processor; they run one at a time afterwards.
ctest --test-dir build --output-on-failure -j2 --timeout 600 -LE faults-long
stage_done "main tests"
ctest --test-dir build --output-on-failure --timeout 900 -L faults-long
stage_done "long network faults"
scripts/package-test.sh
stage_done "package"
# Every fuzz harness from its committed corpus, 20 s each.
scripts/fuzz-ci.sh
stage_done "fuzzing"

if [ "${VELTRIN_SKIP_SANITIZERS:-0}" != "1" ]; then
  BUILD_DIR=build-asan TARGET=veltrin_unit_tests scripts/build.sh -DVELTRIN_WERROR=ON -DVELTRIN_SANITIZE=ON \
    -DVELTRIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  stage_done "ASan build"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 900 -L unit
  stage_done "ASan tests"
  # The real client, built with the same sanitizers, against the hostile-server suite.
  scripts/hostile-asan.sh
  stage_done "hostile ASan"
fi

if [ "${VELTRIN_SKIP_SANITIZERS:-0}" != "1" ] && [ "${VELTRIN_SKIP_TSAN:-0}" != "1" ]; then
  # Debug: the suites spend their time waiting on sockets and devices, not computing, so an
  # optimised build would only lengthen the compile.
  BUILD_DIR=build-tsan TARGET=veltrin_tsan_tests scripts/build.sh -DVELTRIN_WERROR=ON -DVELTRIN_TSAN=ON \
    -DVELTRIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  stage_done "TSan build"
  # Reports go to files rather than stderr: the tests run the reference server as a child process
  # and read its stderr themselves, so a race in the server would otherwise pass unseen. Any report
  # file fails the stage, whichever process wrote it.
  reports="$PWD/build-tsan/tsan-reports"
  rm -rf "$reports" && mkdir -p "$reports"
  tsan_failed=0
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp log_path=$reports/report second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j2 --timeout 900 -L tsan || tsan_failed=1
  if compgen -G "$reports/report.*" >/dev/null; then
    cat "$reports"/report.*
    echo "ThreadSanitizer reports: $(ls "$reports" | wc -l) process(es), see above" >&2
    tsan_failed=1
  fi
  stage_done "TSan tests"
  if [ "$tsan_failed" != 0 ]; then exit 1; fi
fi
echo "all stages: $((SECONDS - script_start)) s"
