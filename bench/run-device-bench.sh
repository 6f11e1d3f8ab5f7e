#!/usr/bin/env bash
# Builds and runs the device-link benchmark. Usage: run-device-bench.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target moravox_device_bench
exec "$build/bench/device/moravox_device_bench"
