#!/usr/bin/env bash
# Builds and runs the effects meter benchmark: the message thread's CPU with the
# effects window open on moving meters. Usage: run-effects-bench.sh [BUILD_DIR]
# Uses $DISPLAY when set, otherwise a private Xvfb through xvfb-run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target moravox_effects_bench
bench="$build/bench/effects/moravox_effects_bench"
if [ -n "${DISPLAY:-}" ]; then
    exec "$bench"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bench"
