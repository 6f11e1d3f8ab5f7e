#!/usr/bin/env bash
# Runs a Windows program under wine in the build tree's own wine prefix (made
# on first use), so tests never touch the user's ~/.wine. The emulator of the
# cross build: CTest and the build's generators run programs through this.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${MORAVOX_WINEPREFIX:?the wine prefix to use}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
ready="$WINEPREFIX/.moravox-ready"
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  # Two programs starting at once would both make the prefix. Wine's null
  # display driver: the programs' hidden windows (JUCE's message window
  # among them) exist without an X display.
  ( flock 9
    if [ ! -f "$ready" ]; then
      wine wineboot -i >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      wineserver -w
      touch "$ready"
    fi ) 9>"$WINEPREFIX.lock"
fi
# Wine's server and the services it starts outlive the program and keep the
# output they inherited open: whoever reads it (CTest) would wait for them.
# The program writes to a file instead, shown when it ends.
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
status=0
wine "$@" </dev/null >"$output" 2>&1 || status=$?
cat "$output"
exit $status
