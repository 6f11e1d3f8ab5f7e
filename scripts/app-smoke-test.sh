#!/usr/bin/env bash
# Starts the application on the current X display, waits for its main window,
# checks its size and saves a screenshot, then closes it.
set -euo pipefail
app="$1"; out="$2"
mkdir -p "$out"
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

"$app" &
pid=$!
win=""
for _ in $(seq 1 100); do
  win=$(xwininfo -root -tree 2>/dev/null | awk '/"Moravox"|" "/ && /[0-9]+x[0-9]+/ {print $1; exit}') || true
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the application exited early"; exit 1; }
  sleep 0.1
done
[ -n "$win" ] || { echo "no main window appeared"; kill "$pid"; exit 1; }
sleep 1
geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
echo "main window $win: $geometry"
if command -v import >/dev/null 2>&1 && import -version 2>/dev/null | grep -q ImageMagick; then
  import -window "$win" "$out/app-main-window.png" || true
else
  xwd -id "$win" -out "$out/app-main-window.xwd" && ffmpeg -loglevel error -y -i "$out/app-main-window.xwd" "$out/app-main-window.png" || true
fi
kill "$pid"; wait "$pid" 2>/dev/null || true
# Content 320 x 790 inside a 1-pixel border and the 26-pixel title bar.
[ "$geometry" = "322x818" ] || { echo "expected a 322x818 window (content 320x790), got $geometry"; exit 1; }
echo "app smoke test passed"
