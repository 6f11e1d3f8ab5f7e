#!/usr/bin/env bash
# Starts Moravox from a build folder when a console (any of its three USB
# identities) is plugged in, otherwise Moravox-demo, which runs against the
# virtual console. Usage: run-app.sh BUILD_DIR [application arguments]
set -euo pipefail
build="${1:?usage: run-app.sh BUILD_DIR}"
shift

# Keep in step with source/core/firmware/ConsoleIds.h.
vendor=00001209
products="0000000A 0000000B 0000000C"

console_present() {
  local uevent id product
  for uevent in /sys/class/hidraw/*/device/uevent; do
    [ -r "$uevent" ] || continue
    id="$(grep -i '^HID_ID=' "$uevent" | cut -d= -f2 | tr '[:lower:]' '[:upper:]')" || continue
    for product in $products; do
      [[ "$id" == *":$vendor:$product" ]] && return 0
    done
  done
  return 1
}

find_app() {
  local name="$1" found
  found="$(find "$build" -type f -perm -u+x -path "*${name}_artefacts*" -name "$name" 2>/dev/null | head -n 1)"
  [ -n "$found" ] || { echo "run-app.sh: $name is not built in $build" >&2; return 1; }
  echo "$found"
}

if console_present; then
  exec "$(find_app Moravox)" "$@"
fi
echo "run-app.sh: no console found; starting the demo with the virtual console" \
     "(kept in \${XDG_DATA_HOME:-~/.local/share}/Tarvik/Moravox-demo)" >&2
exec "$(find_app Moravox-demo)" "$@"
