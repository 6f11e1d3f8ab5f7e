#!/usr/bin/env bash
# Installs what the build needs, builds both forms (Linux, and Windows
# cross-built with its tests run under wine) and runs every test of each.
# Tests that open windows run on a private Xvfb display when none is set (CI).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MORAVOX_BUILD_DIR:-$root/build}"
windows_build="${MORAVOX_WINDOWS_BUILD_DIR:-$root/build-windows}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build"
"$root/scripts/build-windows.sh" "$windows_build"

. "$root/scripts/private-display.sh"

status=0
echo "== The Linux form"
(cd "$build" && ctest --output-on-failure -j2 --timeout 900) || status=1
echo "== The Windows form, under wine"
(cd "$windows_build" && ctest --output-on-failure -j2 --timeout 900) || status=1
exit $status
