#!/usr/bin/env bash
# Overview and playback benchmark.
#   Overview: one pass over a generated 14-channel recording (MINUTES, default
#     10) against `cat FILE > /dev/null` on the same file, in the same cache
#     state (the file is read once first, so both run from the page cache),
#     each RUNS times (default 3), in one run of this script; the best of each.
#   Playback: CPU as a share of one core while a stereo recording plays in
#     real time (PLAY_SECONDS, default 20) through the read-ahead buffer, and
#     the resident memory while a one-hour recording (PLAY_MINUTES, default 60)
#     is rendered from start to end.
#
# Usage: run-overview-bench.sh [BUILD_DIR] [WORK_DIR]
# WORK_DIR needs about 1.3 GB per 10 minutes of 14 channels, plus 1 GB for the
# hour of stereo; it is removed afterwards unless KEEP=1.
# BUILD_LOCK=FILE: builds take this lock, so no build on a shared machine runs beside them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$(mktemp -d /tmp/moravox-overview-bench.XXXXXX)}"
minutes="${MINUTES:-10}"
runs="${RUNS:-3}"
play_seconds="${PLAY_SECONDS:-20}"
play_minutes="${PLAY_MINUTES:-60}"

cmake -S "$root" -B "$build" >/dev/null
lock=(); if [ -n "${BUILD_LOCK:-}" ]; then lock=(flock "$BUILD_LOCK"); fi
"${lock[@]}" cmake --build "$build" -j2 --target card-fixture overview-bench >/dev/null

fixture="$build/tools/card-fixture/card-fixture"
bench="$build/bench/overview/overview-bench"
cleanup() { if [ "${KEEP:-0}" != "1" ]; then rm -rf "$work"; fi; }
trap cleanup EXIT
mkdir -p "$work"
export XDG_CONFIG_HOME="$work/config"

best() { sort -g | head -n 1; }

card="$work/card14"
"$fixture" recording "$card" --channels 14 --seconds $((minutes * 60)) --markers 48000,96000 >/dev/null
file="$(find "$card" -iname '*.wav' | head -n 1)"
size=$(stat -c %s "$file")
cat "$file" > /dev/null # both start from the page cache

cat_times=(); overview_times=(); overview_cpu=()
for _ in $(seq "$runs"); do
  start=$(date +%s.%N); cat "$file" > /dev/null; end=$(date +%s.%N)
  cat_times+=("$(echo "$end - $start" | bc -l)")
  line="$("$bench" overview "$card")"
  overview_times+=("$(sed -E 's/.*overview_wall_s=([0-9.e-]+).*/\1/' <<<"$line")")
  overview_cpu+=("$(sed -E 's/.*overview_cpu_s=([0-9.e-]+).*/\1/' <<<"$line")")
done
cat_best=$(printf '%s\n' "${cat_times[@]}" | best)
overview_best=$(printf '%s\n' "${overview_times[@]}" | best)
echo "14 channels, $minutes min, $((size / 1048576)) MiB, page cache warm, best of $runs"
printf '  cat FILE > /dev/null   %8.3f s   (runs: %s)\n' "$cat_best" "${cat_times[*]}"
printf '  overview (one pass)    %8.3f s   (runs: %s; CPU %s s)\n' "$overview_best" "${overview_times[*]}" "${overview_cpu[*]}"
printf '  ratio overview / cat   %8.2f   (goal: at most 1.2)\n' "$(echo "$overview_best / $cat_best" | bc -l)"

play_card="$work/card2"
"$fixture" recording "$play_card" --channels 2 --seconds $((play_minutes * 60)) >/dev/null
echo "stereo, $play_minutes min: playing $play_seconds s in real time, then rendering it all"
"$bench" play "$play_card" --seconds "$play_seconds" | sed 's/^/  /'
