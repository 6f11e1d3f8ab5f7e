#!/usr/bin/env bash
# What the application costs while nobody touches it, as a share of one core
# per thread: the application with no console, and the demo (virtual console
# on the cable) sitting on the soundboard page with the effects window closed.
# Usage: run-idle-bench.sh [BUILD_DIR] [SECONDS]   (default build/, 60 s)
# Uses $DISPLAY when set, otherwise a private Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-60}"
app="$build/source/Moravox_artefacts/RelWithDebInfo/Moravox"
demo="$build/tools/virtual-console/Moravox-demo_artefacts/RelWithDebInfo/Moravox-demo"
floor="$build/bench/idle/moravox_idle_floor"
sampler="$root/bench/idle/cpu-sample.py"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target Moravox Moravox-demo moravox_idle_floor >/dev/null

. "$root/scripts/private-display.sh"

scratch="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"; stop_private_display; }
trap cleanup EXIT

# A settings file that is past the first run, so no language selector waits.
settings_home() {
  local home="$scratch/$1"
  mkdir -p "$home/Tarvik"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="First Run" val="0"/>\n</PROPERTIES>\n' \
    >"$home/Tarvik/MORAVOX.settings"
  echo "$home"
}

measure() {
  local label="$1"; shift
  XDG_CONFIG_HOME="$(settings_home "$label")" XDG_DATA_HOME="$scratch/$label-data" "$@" >"$scratch/$label.log" 2>&1 &
  pid=$!
  python3 "$sampler" "$pid" "$seconds" --warmup 15 --label "$label"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

measure "an empty JUCE window (the framework's floor)" "$floor"
measure "no console (Moravox)" "$app"
measure "demo console, soundboard page" "$demo" --virtual "$scratch/console"
