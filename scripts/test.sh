#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
# Tests that open windows run on a private Xvfb display when none is set (CI).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MORAVOX_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build"

. "$root/scripts/private-display.sh"

cd "$build"
ctest --output-on-failure -j2 --timeout 900
