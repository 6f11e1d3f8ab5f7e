#!/usr/bin/env bash
# Builds everything with a sanitizer and runs the whole suite under it. Not
# part of CI: the builds take long and the suite runs several times slower.
#   run-sanitizers.sh address|thread [ctest arguments ...]
# address: AddressSanitizer with leak checks and UndefinedBehaviorSanitizer,
# in build-asan/; thread: ThreadSanitizer, in build-tsan/. Any report fails
# the test it came from.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-}"; shift || true
case "$kind" in
  address) build="$root/build-asan" ;;
  thread) build="$root/build-tsan" ;;
  *) echo "usage: $0 address|thread [ctest arguments ...]" >&2; exit 2 ;;
esac

flock "${MORAVOX_BUILD_LOCK:-/tmp/moravox-build.lock}" bash -c \
  "cmake -S '$root' -B '$build' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORAVOX_SANITIZE=$kind >/dev/null && cmake --build '$build' -j$(nproc)"

. "$root/scripts/private-display.sh"

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
cd "$build"
ctest --output-on-failure -j2 --timeout 1800 "$@"
