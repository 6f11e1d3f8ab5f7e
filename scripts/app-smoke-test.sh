#!/usr/bin/env bash
# Starts the application on the current X display, waits for its main window,
# checks its size and saves a screenshot, then closes it.
set -euo pipefail
app="$1"; out="$2"
mkdir -p "$out"
export XDG_CONFIG_HOME="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT

"$app" &
pid=$!

# The main window: class "Moravox", our process id, on screen (the effects
# window exists from the start but stays unmapped).
find_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("Moravox" "Moravox"\)/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" || continue
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$"; then
      echo "$id"; return 0
    fi
  done
  return 1
}

win=""
for _ in $(seq 1 150); do
  win=$(find_window) && break
  kill -0 "$pid" 2>/dev/null || { echo "the application exited early"; exit 1; }
  sleep 0.1
done
[ -n "$win" ] || { echo "no main window appeared"; exit 1; }
sleep 1
geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
echo "main window $win: $geometry"
xwd -id "$win" -out "$out/app-main-window.xwd" && ffmpeg -loglevel error -y -i "$out/app-main-window.xwd" "$out/app-main-window.png" || true

# Content 320 x 790 inside a 1-pixel border and the 26-pixel title bar.
[ "$geometry" = "322x818" ] || { echo "expected a 322x818 window (content 320x790), got $geometry"; exit 1; }
echo "app smoke test passed"
