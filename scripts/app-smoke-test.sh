#!/usr/bin/env bash
# Starts the application on the current X display, waits for its main window,
# checks its size and saves a screenshot, then closes it. The main window is
# 322 x 818: content 320 x 790 inside a 1-pixel border and the 26-pixel title bar.
set -euo pipefail
app="$1"; out="$2"
mkdir -p "$out"
export XDG_CONFIG_HOME="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    # SIGTERM is a quit: the settings are written as it ends, so the folder
    # goes only once the application has.
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT

"$app" &
pid=$!

# A window of class "Moravox", our process id, on screen (the effects window
# exists from the start but stays unmapped), of the given size.
find_window() {
  local id size="$1"
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("Moravox" "Moravox"\)/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" || continue
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" \
       && xwininfo -id "$id" | awk -v want="$size" '/Width:/ {w=$2} /Height:/ {h=$2} END {exit !(w "x" h == want)}'; then
      echo "$id"; return 0
    fi
  done
  return 1
}

wait_for_window() {
  local id
  for _ in $(seq 1 150); do
    id=$(find_window "$1") && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "the application exited early" >&2; return 1; }
    sleep 0.1
  done
  return 1
}

# A fresh settings folder is a first run: the language selector (300 x 440,
# native title bar) comes first; OK keeps the default, English.
dialog=$(wait_for_window 300x440) || { echo "no language selector appeared"; exit 1; }
sleep 0.5
xwd -id "$dialog" -out "$out/app-language-selector.xwd" && ffmpeg -loglevel error -y -i "$out/app-language-selector.xwd" "$out/app-language-selector.png" || true
xdotool mousemove --window "$dialog" 150 402 click 1

win=$(wait_for_window 322x818) || { echo "no 322x818 main window (content 320x790) appeared after the language selector"; exit 1; }
sleep 1
echo "main window $win: 322x818"
xwd -id "$win" -out "$out/app-main-window.xwd" && ffmpeg -loglevel error -y -i "$out/app-main-window.xwd" "$out/app-main-window.png" || true
echo "app smoke test passed"
