#!/usr/bin/env bash
# Builds and runs the soundboard benchmark: uploads of 30 s and 3 min 44.1 kHz
# stereo MP3 files (memory should not grow with the length) and a 64-pad show
# saved and loaded. Usage: run-soundboard-bench.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target moravox_soundboard_bench
bench="$build/bench/soundboard/moravox_soundboard_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Private settings and sound cache, so the user's are never touched.
export XDG_CONFIG_HOME="$work/config"

for seconds in 30 180; do
  sox -n -r 44100 -c 2 -b 16 "$work/tone$seconds.wav" synth "$seconds" sine 220-880 sine 330 vol 0.5
  lame --quiet -b 192 "$work/tone$seconds.wav" "$work/tone$seconds.mp3"
  echo "== upload of a ${seconds} s 44.1 kHz stereo MP3"
  "$bench" upload "$work/tone$seconds.mp3"
done

echo "== show of 64 pads, 3 s stereo each"
"$bench" show 64 3
