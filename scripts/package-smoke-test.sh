#!/usr/bin/env bash
# Installs the .deb with apt on this machine, starts the installed application
# from its desktop entry under a private Xvfb display, checks that its window
# appears, and removes the package again. Needs root; not part of CI, since it
# changes the machine.
#   package-smoke-test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: package-smoke-test.sh BUILD_DIR}" && pwd)"
"$(dirname "$0")/check-deb.sh" "$build" >/dev/null
deb="$(ls "$build"/moravox_*.deb)"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >/dev/null
trap 'apt-get remove -y -q moravox >/dev/null 2>&1 || true' EXIT

command -v xdotool >/dev/null || apt-get install -y -q xdotool >/dev/null
fifo="$(mktemp -u)"; mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"; rm -f "$fifo"
export DISPLAY=":$number"

exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/moravox.desktop)"
home="$(mktemp -d)"
HOME="$home" XDG_CONFIG_HOME="$home/.config" $exec_line &
app=$!
# The main window, not an alert: it is at least 600 pixels tall.
found=""
for _ in $(seq 1 300); do
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true); do
    height="$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
    [ "${height:-0}" -ge 600 ] && found="$w"
  done
  [ -n "$found" ] && break
  sleep 0.1
done
kill "$app" 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
rm -rf "$home"
if [ -z "$found" ]; then echo "the installed application showed no window"; exit 1; fi
echo "installed application started from its desktop entry: window $found"
