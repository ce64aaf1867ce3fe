#!/usr/bin/env bash
# The hostile-server suite against a client built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The client is built into build-asan with the options of the sanitizer stage of scripts/test.sh (so
# the two share that folder); the suite itself is the one built in build/, pointed at that client
# with VELTRIN_CLIENT. A sanitizer report ends the client at once, which fails its row.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
BUILD_DIR=build-asan TARGET=veltrin scripts/build.sh -DVELTRIN_WERROR=ON -DVELTRIN_SANITIZE=ON \
  -DVELTRIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
BUILD_DIR=build TARGET=veltrin_hostile_tests scripts/build.sh
echo "hostile ASan build: $((SECONDS - start)) s"
start=$SECONDS
# Leaks at exit are the unit run's business; here a report must come while the row runs. The web
# engine's own library frees some of its objects with a sized delete of a base type, which the
# sanitizer's interceptor reports when a page closes (the classroom's teardown after a lost
# connection); that check stays on in the unit run, where only our code allocates.
VELTRIN_CLIENT="$PWD/build-asan/src/app/veltrin" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build --output-on-failure -j2 --timeout 600 -R '^Hostile/' "$@"
echo "hostile ASan tests: $((SECONDS - start)) s"
